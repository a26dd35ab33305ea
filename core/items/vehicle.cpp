/*
 * Drives a car by the clock rather than by physics: each frame samples the course at the old and
 * the new lap time, and the difference of the two points gives the velocity from which tire roll,
 * skidding and sound motion follow. The same pass then tests the set's characters against the
 * body's box in car space. Setup has to load the course and place the tires before the first
 * frame. The loops over the tires rely on the limit that archive puts on their count.
 */
#include "core/items/vehicle.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/light/light_volume.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CVehicle, CVantorActor, 3)

namespace {

// Added to the course height after the velocity is taken, so the lift does not count as motion.
constexpr float kBodyRaise = 3.7f;
constexpr float kQuarterTurn = 1.5708f;
constexpr float kRunOverDamage = 999.0f;
constexpr int kRunOverDamageKind = 4;
constexpr float kHornReach = 30.0f;
constexpr float kSkidSpeed = 0.2f;

struct STireDefault {
    CVector place;
    const char* model;
};
constexpr STireDefault kTireDefaults[kMaxVehicleTires] = {
    {{-2.5f, -2.5f, 5.0f}, "32ltire.kfm"},
    {{2.5f, -2.5f, 5.0f}, "32rtire.kfm"},
    {{-2.5f, -2.5f, -4.5f}, "32ltire.kfm"},
    {{2.5f, -2.5f, -4.5f}, "32rtire.kfm"},
};

// Constant initialisation puts the null in place before start-up code runs, so a test lent from
// another file's initialiser is not overwritten afterwards.
constinit VehicleRiderTest gRidesVehicle = nullptr;

} // namespace

void lendVehicleRiders(VehicleRiderTest rides) {
    gRidesVehicle = rides;
}

int ridesVehicle(CVantorActor* character, CVehicle* vehicle) {
    return gRidesVehicle && gRidesVehicle(character, vehicle);
}

CVehicle::CVehicle() {
    model.setModelName("32ford.kfm");
    for (int i = 0; i < kMaxVehicleTires; ++i) {
        tires[i].static_bpos = kTireDefaults[i].place;
        tires[i].model.setModelName(kTireDefaults[i].model);
    }
}

void CVehicle::setup() {
    CVantorActor::setup();
    model.preCache();
    for (int i = 0; i < tireCount; ++i)
        tires[i].model.preCache();
    velocity = localVelocity = CVector(0, 0, 0);
    // Drawing uses position, not static_bpos, so a place read by archive takes effect here. The
    // loop covers the tires beyond tireCount as well.
    for (CTire& t : tires) {
        t.position = t.static_bpos;
        t.spin = t.orientation = CVector(0, 0, 0);
    }
    course.load(courseName);
    if (!(totalTime > 0.0f))
        gConsole->printf("CVehicle::setup - %s: lap time %g holds the car at its course start\n", name,
                         static_cast<double>(totalTime));
    hornHandle = engineHandle = skidHandle = 0;
    soundVelocity = CVector(0, 0, 0);
}

int CVehicle::soundPlaying(SfxHandle handle) {
    return handle && gSound.isSfxPlaying(handle);
}

SfxHandle CVehicle::playCarSound(const char* sfx) {
    pushSfxOptions();
    setNextSfxPos(position.x, position.y, position.z);
    setNextSfxVel(soundVelocity.x, soundVelocity.y, soundVelocity.z);
    const SfxHandle handle = playSfxFollow(sfx);
    popSfxOptions(0);
    return handle;
}

void CVehicle::process(float dt) {
    // A lap time of none would divide by zero: the car holds at its course start.
    const bool holds = !(totalTime > 0.0f);
    const float keys = static_cast<float>(course.keyCount);
    // Turns lap seconds into course keys: with 20 keys and a lap of 100 s, 25 s is key 5.
    const auto courseTime = [&](float t) { return holds ? 0.0f : keys * t / totalTime; };
    CVector previous = position, angles = orient;
    // The old point is sampled again instead of using position, which still carries last frame's
    // kBodyRaise; mixing the two would give a false vertical speed. The angles read here are
    // dropped.
    course.getFrame(courseTime(curTime), &previous, &angles);
    if (holds) {
        curTime = 0.0f;
    } else {
        curTime += dt;
        // The floor removes whole laps at once, so a long step is covered: 250 s with a 100 s lap
        // becomes 50 s.
        if (curTime > totalTime) curTime -= totalTime * std::floor(curTime / totalTime);
    }
    course.getFrame(courseTime(curTime), &position, &orient);

    velocity = dt > 0.0f ? (position - previous) * (1.0f / dt) : CVector(0, 0, 0);
    const float speed = velocity.length();
    soundVelocity = velocity * 2.0f;
    for (int i = 0; i < tireCount; ++i)
        tires[i].spin.x = wrapAngle(tires[i].spin.x + speed * tires[i].radius);

    position.y += kBodyRaise;
    // The course's pitch is dropped and its heading turned a quarter to suit the body; the bank
    // stays as sampled.
    orient.x = 0.0f;
    orient.y += kQuarterTurn;
    updateOrientation();
    // Car space is the body's, turned across the course: a car driving straight ahead does not skid.
    localVelocity = worldToLocalDir(velocity);

    if (gSet) {
        const CBoundingBox3D box = getLocalBox();
        const SSetActorList& chars = gSet->characters;
        for (int i = 0; i < chars.count && i < kMaxSetActors; ++i) {
            CVantorActor* c = chars.actors[i];
            if (!c || !isActorOfTypeHash(c, CCharacter::actorType.hash)) continue;
            if (ridesVehicle(c, this)) continue;
            SCollisionInfo info;
            info.rayType = 0;
            if (c->getCollisionInfo(&info) != eCollisionCylinder) continue;
            if (position.y + box.max.y < c->position.y ||
                position.y + box.min.y > c->position.y + info.cylinderTop)
                continue;
            // In car space ahead is +z and the cylinder counts as a square of half side r. With
            // box.max.z 6 and r 1, a character at z 6.5 is hit (5.5 <= 6), one at z 20 gets the
            // horn (19 < 36) and one at z 40 nothing. Those beside or behind the box are skipped.
            const CVector p = worldToLocal(c->position);
            const float r = info.cylinderRadius;
            if (p.x + r < box.min.x || p.x - r > box.max.x || p.z + r < box.min.z) continue;
            if (p.z - r <= box.max.z) {
                SDamageInfo damage;
                damage.amount = kRunOverDamage;
                damage.kind = kRunOverDamageKind;
                static_cast<CCharacter*>(c)->takeHit(&damage);
            } else if (p.z - r < box.max.z + kHornReach && !soundPlaying(hornHandle)) {
                hornHandle = playCarSound("model-t-horn?.wav");
            }
        }
    }
    // The engine sound is started anew when the last one has ended, which also starts it on the
    // first frame after setup cleared the handle.
    if (!soundPlaying(engineHandle)) engineHandle = playCarSound("ext-modelt-fast_??.wav");
    setSfxFreq(engineHandle, 1.0f);
    if (std::fabs(localVelocity.x) > kSkidSpeed && !soundPlaying(skidHandle))
        skidHandle = playCarSound("skid_??.wav");
}

int CVehicle::render() {
    const bool shadow = gRenderer->isShadowMode();
    pushTransform();
    const CBoundingBox3D box = getLocalBox();
    const int visible = box.isVisible(false) ? 1 : 0;
    if (visible) {
        if (shadow && !gGameState->headView) {
            box.draw();
        } else {
            model.draw(0.0f, -1);
            for (int i = 0; i < tireCount; ++i) {
                CTire& t = tires[i];
                const float offset[3] = {t.position.x, t.position.y, t.position.z};
                // The outer transform places and turns the wheel, the inner one rolls it about its
                // own centre; each needs its own pop.
                gRenderer->pushTransform(t.orientation.x, t.orientation.y, t.orientation.z, offset);
                gRenderer->pushTransform(t.spin.x, t.spin.y, t.spin.z, nullptr);
                t.model.draw(0.0f, -1);
                gRenderer->popTransform();
                gRenderer->popTransform();
            }
        }
    }
    // Popped before the lamps, whose points localToWorld puts in world space.
    popTransform();
    if (visible && !shadow) {
        drawLightCone(localToWorld({1.14f, 0.164f, 6.0f}), orient, 10.0f, 56.0f);
        drawLightCone(localToWorld({-1.14f, 0.164f, 6.0f}), orient, 10.0f, 56.0f);
    }
    return visible;
}

CBoundingBox3D CVehicle::getLocalBox() {
    if (!model.modelPtr) return {{0, 0, 0}, {0, 0, 0}};
    return model.getModelPtr()->boundingBox;
}

void CVehicle::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propInt(&tireCount, "tireCount");
    if (propertyMode() == ePropLoad) {
        // Every tire's rows are read, so the rows after them read right; only four are kept.
        const int rows = std::max(tireCount, 0);
        for (int i = 0; i < rows; ++i) {
            CTire spare;
            CTire& t = i < kMaxVehicleTires ? tires[i] : spare;
            propKeyFramedModel(&t.model, nullptr);
            propVector(&t.static_bpos, "static_bpos");
            propFloat(&t.radius, "radius");
            propFloat(&t.width, "width");
        }
        // Done after the rows are read: a saved count of 6 reads six rows, keeps the first four
        // and leaves tireCount 4, so later loops stay inside the array.
        if (tireCount < 0 || tireCount > kMaxVehicleTires) {
            gConsole->printf("CVehicle::archive - %s: %d tires limited to 0..%d\n", name, tireCount,
                             kMaxVehicleTires);
            tireCount = std::clamp(tireCount, 0, kMaxVehicleTires);
        }
    } else {
        for (int i = 0; i < tireCount; ++i) {
            propKeyFramedModel(&tires[i].model, nullptr);
            propVector(&tires[i].static_bpos, "static_bpos");
            propFloat(&tires[i].radius, "radius");
            propFloat(&tires[i].width, "width");
        }
    }
    // Older data lacks these rows, and the car keeps the class's defaults, a 100 s lap of
    // chicpath.pth.
    if (v >= 2) {
        propFloat(&curTime, "curTime");
        propFloat(&totalTime, "totalTime");
        propString(courseName, sizeof courseName, "courseName");
    }
    if (v >= 3) {
        propActorRef(&lastMobsterLeft, "lastMobsterLeft");
        propActorRef(&lastMobsterRight, "lastMobsterRight");
    }
}
