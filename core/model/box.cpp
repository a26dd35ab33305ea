/*
 * Simulates a rigid box by its contact points. setup or setupN fills the points in box space and
 * hands over to place, which derives mass, inertia and world positions; simulate then cuts time
 * into short pieces for step. Forces and torques are kept in box space, and those raised by
 * contacts wait in the box until the next step integrates them. save and load carry the state as
 * text, with load going through setup so that derived values are rebuilt.
 */
#include "core/model/box.h"

#include "core/base/fatal.h"
#include "core/model/keyframed_model.h"
#include "core/path/world_grid.h"
#include "support/stream/stream.h"

#include <cmath>

namespace {

CVector cross(const CVector& a, const CVector& b) {
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A body flat along two axes would have no inertia about the third; it gets this much (per unit mass).
constexpr float kFlatInertia = 1e-4f;

} // namespace

void CBox::setup(const CVector& at, const CVector& turn, const CVector& extent, float weight) {
    size = extent;
    // The first four corners are the lower ones and the last four the upper ones.
    static const float kSigns[8][3] = {{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1},
                                       {1, 1, 1},  {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1}};
    scrapeCount = kMaxScrapePoints;
    for (int i = 0; i < kMaxScrapePoints; ++i)
        scrapes[i].local = CVector(kSigns[i][0] * extent.x * 0.5f, kSigns[i][1] * extent.y * 0.5f,
                                   kSigns[i][2] * extent.z * 0.5f);
    place(at, turn, weight);
}

void CBox::setupN(const CVector& at, const CVector& turn, int count, const CVector* points, float weight) {
    if (count >= 9) FATAL("CBox::setupN - Too many scrape points");
    // The bounds start inside out, so the first point replaces both; this holds for coordinates
    // between -999 and 999.
    CVector lo(999, 999, 999), hi(-999, -999, -999);
    scrapeCount = count < 0 ? 0 : count;
    for (int i = 0; i < scrapeCount; ++i) {
        const CVector& p = points[i];
        lo = CVector(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = CVector(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        scrapes[i].local = p;
    }
    size = hi - lo;
    place(at, turn, weight);
}

void CBox::place(const CVector& at, const CVector& turn, float weight) {
    position = at;
    angles = turn;
    orientation.fromEulerAngles(angles);
    // Multiplying by 0.03125 divides the weight by the gravity of 32 that step uses: weight 64
    // gives mass 2, which is pulled down with 64 again. save multiplies by 32 to get the weight
    // back.
    mass = weight * 0.03125f;
    const float x2 = size.x * size.x, y2 = size.y * size.y, z2 = size.z * size.z;
    // The inertia of a solid cuboid: mass 12 and size 2, 1, 1 give 2, 5 and 5. The test below is
    // written as a negation so that it catches NaN as well as 0, since step divides by these
    // values.
    inertia[0] = mass / 12 * (y2 + z2);
    inertia[1] = mass / 12 * (x2 + z2);
    inertia[2] = mass / 12 * (x2 + y2);
    for (float& i : inertia)
        if (!(i > 0)) i = mass > 0 ? mass * kFlatInertia : kFlatInertia;
    velocity = localVelocity = localAcceleration = force = CVector(0, 0, 0);
    angularVelocity = angularAcceleration = torque = CVector(0, 0, 0);
    for (int i = 0; i < scrapeCount; ++i)
        scrapes[i].world = orientation.transform(scrapes[i].local) + position;
    active = 1;
}

// A null pointer leaves that velocity as it was. The linear one is in world space, and its
// box-space twin has to be kept in line with it.
void CBox::setVelocities(const CVector* linear, const CVector* angular) {
    if (linear) {
        velocity = *linear;
        localVelocity = orientation.transformTransposed(velocity);
    }
    if (angular) angularVelocity = *angular;
}

// For 0.03 s the halving goes through 0.015 to 0.0075, which makes four steps. If one of them puts
// the box to sleep, the rest return at once.
void CBox::simulate(float dt) {
    if (dt > 0.0125f) {
        simulate(dt * 0.5f);
        simulate(dt * 0.5f);
        return;
    }
    step(dt);
}

void CBox::step(float dt) {
    if (!active) return;
    // 1. The floor under the centre.
    CVector normal(0, 0, 0);
    // The ray runs from 1 above the centre to 100 below it, 101 in length, hence the factor. With
    // the centre at y 10 and a hit at t 0.05, the floor is 11 - 5.05 = 5.95.
    const float t =
        gWorldGrid.castSegment(CVector(position.x, position.y + 1, position.z),
                               CVector(position.x, position.y - 100, position.z), &normal, nullptr);
    floorY = t > 0 && t < 1 ? (position.y + 1) + t * -101.0f : kBoxNoFloor;
    for (int i = 0; i < scrapeCount; ++i)
        scrapes[i].prevWorld = scrapes[i].world;
    // 3-9. Integration.
    force += orientation.transformTransposed(CVector(0, -mass * 32, 0));
    // The force here holds gravity and what the previous step's contacts added. It is cleared once
    // used, so that the contacts found below collect for the next step.
    localAcceleration = force * (1.0f / mass);
    angularAcceleration = CVector(torque.x / inertia[0], torque.y / inertia[1], torque.z / inertia[2]);
    force = torque = CVector(0, 0, 0);
    velocity += orientation.transform(localAcceleration) * dt;
    localVelocity = orientation.transformTransposed(velocity);
    angularVelocity += angularAcceleration * dt;
    const float spin = angularVelocity.length();
    // Scaling the whole vector limits the speed of the spin but keeps its axis.
    if (spin > kBoxMaxSpin) angularVelocity = angularVelocity * (kBoxMaxSpin / spin);
    position += velocity * dt;
    CMatrix turn;
    turn.fromEulerAngles(angularVelocity * dt);
    orientation = orientation.multiply(turn);
    angles = orientation.toEulerAngles();
    for (int i = 0; i < scrapeCount; ++i)
        scrapes[i].world = orientation.transform(scrapes[i].local) + position;
    // 10. Contacts.
    int contact[kMaxScrapePoints];
    int contacts = 0;
    // A point touches in one of two ways: its motion over this step crosses the world grid, or it
    // has ended up below the floor. A point that moved 0.01 or less is not cast.
    for (int i = 0; i < scrapeCount; ++i) {
        SScrape& s = scrapes[i];
        if (s.world.y >= floorY) {
            if ((s.world - s.prevWorld).length() > 0.01f) {
                s.fraction = gWorldGrid.castSegment(s.prevWorld, s.world, &s.normal, nullptr);
                if (s.fraction > 0 && s.fraction < 1) contact[contacts++] = i;
            }
        } else {
            // A sunken point is treated as if it had dropped straight down from 0.5 above the
            // floor. With the floor at 0 and the point at -0.5, the fraction is 0.5 and the push
            // back 0.505 upwards, leaving the point just clear at 0.005. The divisor stays below
            // -0.5, so it is never 0.
            s.prevWorld = CVector(s.world.x, floorY + 0.5f, s.world.z);
            s.fraction = (floorY - s.prevWorld.y) / (s.world.y - s.prevWorld.y);
            s.normal = CVector(0, 1, 0);
            contact[contacts++] = i;
        }
    }
    auto pushBack = [](const SScrape& s, float k) {
        return (s.world - s.prevWorld) * ((1 - s.fraction) * k);
    };
    // Mirrors the velocity about the surface, scales it by keep and returns the force that makes
    // the change within dt. Falling at 4 onto level ground with keep 0.5 gives a target of 2
    // upwards, so a force of 6 * mass / dt. The velocity itself changes when the next step
    // integrates that force.
    auto bounce = [&](const SScrape& s, float keep) {
        const CVector n = orientation.transformTransposed(s.normal);
        const CVector target = (localVelocity - n * (2 * dot(localVelocity, n))) * keep;
        const CVector f = (target - localVelocity) * (mass / dt);
        force += f;
        angularVelocity = CVector(0, 0, 0);
        return f;
    };
    // An upward force equal to the weight. It enters only the torques, so the box tips about the
    // points that hold it up.
    const CVector g = orientation.transformTransposed(CVector(0, mass * 32, 0));
    if (contacts == 1) {
        const SScrape& c = scrapes[contact[0]];
        position -= pushBack(c, 1.01f);
        const CVector f = bounce(c, 0.5f);
        torque += cross(c.local, f) * 0.1f;
        torque += cross(c.local, g);
    } else if (contacts == 2) {
        const SScrape& a = scrapes[contact[0]];
        const SScrape& b = scrapes[contact[1]];
        const CVector pa = pushBack(a, -1.01f), pb = pushBack(b, -1.01f);
        // The point that went deeper decides both the push and the bounce, while the turning force
        // acts at both points.
        const bool useA = pa.length() > pb.length();
        position += useA ? pa : pb;
        const CVector f = bounce(useA ? a : b, 0.25f);
        torque += cross(a.local, f) * 0.1f + cross(b.local, f) * 0.1f;
        torque += cross(a.local, g * 0.5f) + cross(b.local, g * 0.5f);
    } else if (contacts >= 3) {
        // With three or more contacts no torque is added and bounce stops the spin, so the box
        // settles flat. If no push is longer than 0, the first contact is used for the bounce.
        int chosen = -1;
        float longest = 0;
        CVector push(0, 0, 0);
        for (int k = 0; k < contacts; ++k) {
            const CVector p = pushBack(scrapes[contact[k]], -1.01f);
            if (p.length() > longest) {
                longest = p.length();
                chosen = contact[k];
                push = p;
            }
        }
        position += push;
        bounce(scrapes[chosen < 0 ? contact[0] : chosen], 0.2f);
    }
    // 14. Sleep.
    if (contacts > 0 && localVelocity.length() < 1.0f) {
        int resting = 0;
        for (int i = 0; i < scrapeCount; ++i)
            if (std::fabs(scrapes[i].world.y - floorY) <= 0.1f) ++resting;
        if (resting >= scrapeCount / 2) active = 0;
    }
}

void CBox::save(COutStream* stream, const char* prefix) {
    printStream(stream, "%sboxVersion\n%s%d\n", prefix, prefix, 1);
    printStream(stream, "%sboxStateInfo\n", prefix);
    printStream(stream, "%s%f,%f,%f\n", prefix, position.x, position.y, position.z);
    // The angles go out as x, z, y, and load reads them in that same order. The world velocity is
    // not written, because load works it out from the local one and the orientation.
    printStream(stream, "%s%f,%f,%f\n", prefix, angles.x, angles.z, angles.y);
    printStream(stream, "%s%f,%f,%f\n", prefix, size.x, size.y, size.z);
    printStream(stream, "%s%f\n", prefix, mass * 32.0f);
    printStream(stream, "%s%f,%f,%f\n", prefix, localVelocity.x, localVelocity.y, localVelocity.z);
    printStream(stream, "%s%f,%f,%f\n", prefix, angularVelocity.x, angularVelocity.y, angularVelocity.z);
    printStream(stream, "%s%d\n", prefix, active);
}

int CBox::load(CInStream* stream) {
    int version = 0;
    CVector at, turn, extent, local, spin;
    float weight = 0;
    int awake = 0;
    skipLines(stream, 1);
    if (scanStream(stream, " %d\n", &version) != 1) return 0;
    skipLines(stream, 1);
    if (scanStream(stream, " %f,%f,%f\n", &at.x, &at.y, &at.z) != 3 ||
        scanStream(stream, " %f,%f,%f\n", &turn.x, &turn.z, &turn.y) != 3 ||
        scanStream(stream, " %f,%f,%f\n", &extent.x, &extent.y, &extent.z) != 3 ||
        scanStream(stream, " %f\n", &weight) != 1)
        return 0;
    // setup zeroes the motion and wakes the box, so the saved velocities and the active flag have
    // to be put in after it.
    setup(at, turn, extent, weight);
    if (scanStream(stream, " %f,%f,%f\n", &local.x, &local.y, &local.z) != 3 ||
        scanStream(stream, " %f,%f,%f\n", &spin.x, &spin.y, &spin.z) != 3 ||
        scanStream(stream, " %d\n", &awake) != 1)
        return 0;
    localVelocity = local;
    angularVelocity = spin;
    active = awake;
    velocity = orientation.transform(localVelocity);
    return 1;
}

bool CBox::isSimulable() const {
    auto finite = [](const CVector& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    // A NaN mass already fails the comparison with 0; the finite test is there for an infinite
    // one.
    return mass > 0.0f && std::isfinite(mass) && finite(position) && finite(angles) && finite(size) &&
           finite(velocity) && finite(angularVelocity);
}
