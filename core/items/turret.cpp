/*
 * Runs a guard gun as a five-state machine: 0 rests at home, 1 opens, 2 tracks victims, 3 patrols
 * and 4 folds back. The activation event moves it between states, and process hands the aiming to
 * track or search, which both turn the head through turnToward and shoot through fire. The timer
 * also sets the opening fraction from getCurFrame, which picks the model frames and the bounds.
 * The head follows orient while the tripod stays at homeOrient. An operator can take over the aim
 * through the manual aim methods, which set orient and call fire directly.
 */
#include "core/items/turret.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero_controls.h"
#include "core/character/trigger.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CTurret, CWeapon, 2)

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kPitchUp = -0.523599f; // -30 degrees
constexpr float kPitchDown = 1.22173f; // 70 degrees
constexpr float kZoneMargin = 15.0f;
// Larger than any real angle in radians, so it marks that no target has been found.
constexpr float kNoAngle = 999.0f;

bool inside(const CBoundingBox3D& box, const CVector& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}

// The frame of a model at a fraction of its frames.
float frameAt(const CKeyFramedModelInstance& model, float fraction) {
    const CKeyFramedModel* m = model.modelPtr;
    const int frames = m ? m->frameCount : 1;
    // Eleven frames at fraction 0.5 give frame 5. A missing model counts as one frame and gives 0.
    return static_cast<float>(frames - 1) * std::clamp(fraction, 0.0f, 1.0f);
}

CBoundingBox3D boxAtFrame(const CKeyFramedModel* m, float frame) {
    // Cuts off the fraction, so frame 5.7 uses the box of frame 5.
    const int f = static_cast<int>(frame);
    if (m->frameBoxList && f >= 0 && f < m->frameCount) return m->frameBoxList[f];
    return m->boundingBox;
}
} // namespace

CTurret::CTurret() {
    model.setModelName("gturret_head.kfm");
    tripodModel.setModelName("gturret_tripod.kfm");
}

CTurret::~CTurret() {
    killSfx(loopSfx);
    killSfx(animSfx);
}

CTrigger* CTurret::guardZone() const {
    CVantorActor* zone = guardZoneTriggerPtr.get();
    // The type is checked before the cast, since the reference can name any actor.
    return isActorOfTypeHash(zone, CTrigger::actorType.hash) ? static_cast<CTrigger*>(zone) : nullptr;
}

void CTurret::setup() {
    tripodModel.preCache();
    CWeapon::setup();
    const CKeyFramedModel* head = model.modelPtr;
    if (head && head->vertexCount > 0 && head->frameCount > 0 && head->vertexList) {
        // Frames lie one after another in the vertex list: with 3 frames of 100 vertices, the
        // last, fully open one starts at vertex 200.
        const int32_t(*last)[3] =
            head->vertexList + static_cast<size_t>(head->frameCount - 1) * head->vertexCount;
        int best = 0;
        // Takes the vertex farthest forward, with height counting a fifth: y 50, z 95 scores 105
        // and beats y 0, z 100.
        for (int i = 1; i < head->vertexCount; ++i)
            if (last[i][1] * 0.2f + last[i][2] > last[best][1] * 0.2f + last[best][2]) best = i;
        // Vertices are stored in 1/256 units, so 512 becomes 2.0.
        muzzlePoint = CVector(last[best][0], last[best][1], last[best][2]) * (1.0f / 256.0f);
    } else {
        // A head without vertices keeps the weapon base's muzzle point.
        muzzlePoint = CWeapon::getMuzzlePoint();
    }
    shotCounter = 0;
    loopSfx = 0;
    animSfx = 0;
}

float CTurret::getCurFrame() {
    switch (state) {
    case 0:
        return 0.0f;
    case 1:
        return chargeTime == 0.0f ? 0.0f : 1.0f - timer / chargeTime;
    case 2:
    case 3:
        return 1.0f;
    case 4:
        return powerDownTime == 0.0f ? 0.0f : timer / powerDownTime;
    default:
        // Kept fatal: a state outside the five is a broken file or program.
        FATAL("CTurret::getCurFrame - invalid state");
    }
}

void CTurret::restartAnimSound() {
    killSfx(animSfx);
    animSfx = gunSound(this, "turret-ani?.wav");
}

// Only states 0, 2 and 3 look at the activation event: an opening that has begun runs to its end,
// and a turret folding back must reach state 0 before it can wake again. CWeapon::process is not
// called, so the fire delay is counted down here.
void CTurret::process(float dt) {
    // -1 means no laser this frame; tracking then sets red and patrolling green.
    laserColour[0] = -1;
    const auto condition = [&] { return gEventList.testCondition(activateEvent) != 0; };
    switch (state) {
    case 0:
        orient = homeOrient;
        updateOrientation();
        if (condition()) {
            state = 1;
            timer = chargeTime;
            restartAnimSound();
        } else {
            timer = 0.0f;
        }
        break;
    case 1:
        timer -= dt;
        if (timer <= 0.0f) {
            timer = 0.0f;
            state = 2;
            // Clears any old delay, so the first target found can be shot at once.
            fireDelay = 0.0f;
        }
        break;
    case 2:
        laserColour[0] = 255, laserColour[1] = 0, laserColour[2] = 0;
        if (condition()) {
            track(dt);
            timer = 0.0f;
        } else {
            state = 3;
            timer = patrolTime;
        }
        break;
    case 3:
        laserColour[0] = 0, laserColour[1] = 255, laserColour[2] = 0;
        if (condition()) {
            timer = 0.0f;
            state = 2;
            fireDelay = 0.0f;
        } else {
            timer -= dt;
            if (timer > 0.0f) {
                search(dt);
            } else {
                state = 4;
                timer = powerDownTime;
                restartAnimSound();
            }
        }
        break;
    case 4:
        timer -= dt;
        if (timer > 0.0f) {
            // The turn's fraction 2 dt / (timer + dt) passes 1 in the last frames: held at 1, home is
            // reached without overshooting it.
            const float t = std::min(1.0f, 2.0f * dt / (timer + dt));
            orient = quatToAngles(quatSlerp(quatFromAngles(orient), quatFromAngles(homeOrient), t));
        } else {
            state = 0;
            timer = 0.0f;
            // Sets home exactly, leaving no remainder from the interpolation.
            orient = homeOrient;
        }
        updateOrientation();
        break;
    default:
        // Kept fatal: a state outside the five is a broken file or program.
        FATAL("CTurret::process - invalid state");
    }
    if (laserColour[0] >= 0) drawLaserSight();
    // Neither timer is held at 0: only their signs are read.
    burstTimer -= dt;
    fireDelay -= dt;
    // Either a recent shot or the burst time keeps the loop sounding. shotCounter may fall below 0
    // while burstTimer holds it; fire sets it back to 2.
    if (shotCounter > 0 || burstTimer > 0.0f) {
        --shotCounter;
        const float f = randomFloat(0.9f, 1.1111f);
        // Fails when the loop has no live voice, which is also how the first one gets started.
        if (!setSfxFreq(loopSfx, f)) {
            char sfx[64];
            std::snprintf(sfx, sizeof sfx, "turret-loop.wav * %f", f);
            loopSfx = gunSoundFollow(this, sfx);
        }
    } else if (loopSfx && getSfxPlaybackPos(loopSfx, kSfxPosFraction) >= 0.0) {
        killSfx(loopSfx);
        loopSfx = 0;
        gunSound(this, "turret-tail.wav");
    }
}

// Picks the moving victim in the guard zone that needs the least turn, turns toward it and shoots;
// with none, it falls back to search. Candidates pass a cheap test on their position first and an
// exact one on their aim point after.
void CTurret::track(float dt) {
    CTrigger* zone = guardZone();
    if (!zone) {
        // Kept on purpose: printed every tracking frame.
        gConsole->printf("%s has no guard trigger!\n", name);
        return;
    }
    const CBoundingBox3D zoneLocal = zone->getLocalBox();
    // Starts inside out, so the first corner replaces both ends.
    CBoundingBox3D grown{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    // The bits of i choose the corner: 5, binary 101, takes max x, min y and max z.
    for (int i = 0; i < 8; ++i) {
        const CVector c = zone->localToWorld({i & 1 ? zoneLocal.max.x : zoneLocal.min.x,
                                              i & 2 ? zoneLocal.max.y : zoneLocal.min.y,
                                              i & 4 ? zoneLocal.max.z : zoneLocal.min.z});
        grown.min =
            CVector(std::min(grown.min.x, c.x), std::min(grown.min.y, c.y), std::min(grown.min.z, c.z));
        grown.max =
            CVector(std::max(grown.max.x, c.x), std::max(grown.max.y, c.y), std::max(grown.max.z, c.z));
    }
    // The margin admits actors whose position lies just outside the zone while their aim point may
    // be inside.
    grown.min = grown.min - CVector(kZoneMargin, kZoneMargin, kZoneMargin);
    grown.max = grown.max + CVector(kZoneMargin, kZoneMargin, kZoneMargin);

    CVector best(kNoAngle, kNoAngle, kNoAngle);
    CVector bestPoint(0, 0, 0);
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* a = list.actors[i];
        if (!a || a == this || !isActorOfClassName(a, allowedVictimTypes)) continue;
        if (!inside(grown, a->position) || !a->isMoving()) continue;
        CVector points[kMaxTargetPoints];
        CVector aim;
        if (a->getTargetPoints(points) > 0) {
            aim = points[0];
        } else {
            const CBoundingBox3D box = a->getLocalBox();
            aim = a->localToWorld((box.min + box.max) * 0.5f);
        }
        // Tested in the zone's own space, because the world box around a turned zone is larger
        // than the zone.
        if (!inside(zoneLocal, zone->worldToLocal(aim))) continue;
        // Measured from where the head points now, so the shortest angle vector is the smallest
        // turn.
        const CVector angles = directionToAngles(worldToLocalDir(aim - position));
        if (angles.x < kPitchUp || angles.x > kPitchDown) continue;
        if (angles.length() < best.length()) {
            best = angles;
            bestPoint = aim;
        }
    }
    if (best.y < 99.0f) {
        turnToward(bestPoint, dt);
        // Does not wait for the turn to finish: shots leave along the current aim while the head
        // is still swinging.
        if (fireDelay <= 0.0f) fire();
        // Renewed on each frame with a target; search keeps firing until it runs out, one second
        // after the last.
        burstTimer = 1.0f;
    } else {
        search(dt);
    }
}

// First spends what is left of the burst, shooting with the head held still. After that it sweeps
// between random points of the guard zone, choosing a new one only when the head has reached the
// last.
void CTurret::search(float dt) {
    if (burstTimer > 0.0f) {
        if (fireDelay <= 0.0f) fire();
        return;
    }
    CTrigger* zone = guardZone();
    // A third of the time step gives a third of the tracking speed.
    if (!zone || !turnToward(patrolPoint, dt / 3.0f)) return;
    const CBoundingBox3D box = zone->getLocalBox();
    const CVector old = patrolPoint;
    // Tries up to five times for a point more than 5 units from the old one; the fifth is kept
    // whatever its distance, so a small zone cannot loop forever.
    for (int draw = 0; draw < 5; ++draw) {
        // Stays a tenth of the width away from the edges: for x from 0 to 10 the point falls
        // between 1 and 9, at the height of the zone's lower face.
        const float r1 = randomFloat(0.1f, 0.9f), r2 = randomFloat(0.1f, 0.9f);
        patrolPoint = zone->localToWorld(
            {box.min.x * r1 + (1.0f - r1) * box.max.x, box.min.y, box.min.z * r2 + (1.0f - r2) * box.max.z});
        if ((patrolPoint - old).length() > 5.0f) break;
    }
}

// Turns heading and pitch by at most one step each, the short way round, and answers 1 when both
// steps are under 0.001 radians. At 90 degrees a second and 1/60 s, a step is at most 1.5 degrees.
// A point beyond the pitch limits counts as reached once the head is at the limit, so a patrol
// does not get stuck on it.
int CTurret::turnToward(const CVector& point, float stepTime) {
    CVector angles = directionToAngles(point - position);
    angles.x = std::clamp(angles.x, kPitchUp, kPitchDown);
    // A negative rate would cross the clamp's bounds: it turns nothing.
    const float limit = std::max(0.0f, rotateDegPerSec * kPi / 180.0f * stepTime);
    const float turn = std::clamp(wrapAngle(angles.y - orient.y), -limit, limit);
    const float lift = std::clamp(wrapAngle(angles.x - orient.x), -limit, limit);
    orient.y += turn;
    orient.x += lift;
    updateOrientation();
    return std::fabs(turn) < 0.001f && std::fabs(lift) < 0.001f ? 1 : 0;
}

// Tests neither the delay nor a magazine: track and search check fireDelay before calling, and
// this sets it again for them.
int CTurret::fire() {
    const CVector m = localToWorld(muzzlePoint);
    const CVector d = localToWorldDir({0.0f, 0.0f, laserRange});
    SShotTraceOptions options;
    options.backOffset = 0.0f;
    options.severFactor = 1.0f;
    options.damageType = 101;
    options.refusal = ShotRefusal::kNever;
    runShotTrace(this, m, d, options);
    spawnMuzzleFlash(m - CVector(0.0f, 0.125f, 0.0f), matrix);
    // Keeps the loop sounding for two passes of process, which covers an operator's shots, as they
    // do not set burstTimer.
    shotCounter = 2;
    fireDelay = fireDelayTime;
    return 1;
}

float CTurret::getShotDamage() {
    return randomFloat(10.0f, 15.0f);
}

int CTurret::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    const float fraction = getCurFrame();
    if (visible) model.draw(frameAt(model, fraction), -1);
    popTransform();
    if (visible && tripodModel.modelPtr && tripodModel.modelPtr->polyCount > 0) {
        gRenderer->setObjectPosition(position.x, position.y, position.z);
        // The legs get their own transform from homeOrient, so they stay put while the head turns.
        gRenderer->pushTransform(homeOrient.x, homeOrient.y, homeOrient.z, nullptr);
        tripodModel.draw(frameAt(tripodModel, fraction), -1);
        gRenderer->popTransform();
    }
    return visible;
}

// Joins the head's box with the tripod's, both at the current opening fraction, in the space of
// the turning head. The result therefore changes as the head turns, even with the frames
// unchanged.
CBoundingBox3D CTurret::getLocalBox() {
    CBoundingBox3D box = boxAtFrame(model.getModelPtr(), frameAt(model, getCurFrame()));
    const CKeyFramedModel* tripod = tripodModel.modelPtr;
    if (!tripod) return box;
    const CBoundingBox3D legs = boxAtFrame(tripod, frameAt(tripodModel, getCurFrame()));
    CMatrix home;
    home.fromEulerAngles(homeOrient);
    for (int i = 0; i < 8; ++i) {
        const CVector c(i & 1 ? legs.max.x : legs.min.x, i & 2 ? legs.max.y : legs.min.y,
                        i & 4 ? legs.max.z : legs.min.z);
        // From the tripod's home orientation to world directions, then into the head's space; both
        // share one position, so no offset is needed.
        const CVector p = worldToLocalDir(home.transform(c));
        box.min = CVector(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max = CVector(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
    }
    return box;
}

int CTurret::canBePickedUpBy(CVantorActor* actor) {
    return gGameState->gloomwardCheat ? CWeapon::canBePickedUpBy(actor) : 0;
}

// The pitch limits are relative to the current pitch: at 0.2 they are about 1.02 and -0.72.
// Without canManualAim the base's answer stands.
void CTurret::getManualAimInfo(SManualAimInfo* info) {
    CVantorActor::getManualAimInfo(info);
    if (!canManualAim) return;
    info->aimable = 1;
    info->aimOperator = aimOperator;
    info->seatZ = -4.0f;
    info->second = 0.0f;
    // Heading limits, then pitch limits, each pair as floats in the record's int words.
    const float limits[4] = {2.0f * kPi, -2.0f * kPi, kPitchDown - orient.x, kPitchUp - orient.x};
    // Copies the bits; a plain assignment would convert each float to an integer and lose its
    // fraction.
    for (int i = 0; i < 4; ++i)
        std::memcpy(&info->values[i], &limits[i], sizeof(float));
}

int CTurret::startManualAim(CVantorActor* hero) {
    // Holds one operator at a time, and refuses a second start even from the same one.
    if (aimOperator) return 0;
    aimOperator = hero;
    return 1;
}

int CTurret::updateManualAim(const CVector& orientation, const SPlayerControls* controls) {
    if (controls->draw) {
        // The hero's own record: clearing the flag keeps the press from also drawing a weapon.
        const_cast<SPlayerControls*>(controls)->draw = 0;
        // 0 tells the caller that aiming is over; aimOperator is still set until stopManualAim
        // clears it.
        return 0;
    }
    orient = orientation;
    updateOrientation();
    // Kept on purpose: the operator fires every frame the flag is set, whatever the fire delay.
    if (controls->fire) fire();
    return 1;
}

void CTurret::stopManualAim(CVantorActor* hero) {
    // Only the current operator can free the turret, so a late call from another hero changes
    // nothing.
    if (aimOperator == hero) aimOperator = nullptr;
}

void CTurret::archive() {
    // Read before the base archives, so the test at the end uses the version as it stood on entry.
    const int version = loadedVersion;
    CWeapon::archive();
    propEulerOrient(&homeOrient, "homeOrient");
    propInt(&state, "state");
    propString(activateEvent, sizeof activateEvent, "activateEvent");
    propFloat(&chargeTime, "chargeTime");
    propFloat(&patrolTime, "patrolTime");
    propFloat(&powerDownTime, "powerDownTime");
    propFloat(&fireDelayTime, "fireDelayTime");
    propFloat(&timer, "timer");
    propActorRef(&guardZoneTriggerPtr, "guardZoneTriggerPtr");
    propString(allowedVictimTypes, sizeof allowedVictimTypes, "allowedVictimTypes");
    propFloat(&rotateDegPerSec, "rotateDegPerSec");
    // Version 1 data has no such property, and the member then keeps its value.
    if (version > 1) propInt(&canManualAim, "canManualAim");
}
