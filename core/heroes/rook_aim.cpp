// CRook's left-arm aiming (the player's pitch and the best visible target point of an enemy or armed
// trigger) and the gun raise that lifts the pistol arm when a character or a wall stands close in front.
#include "core/actor/weapon.h"
#include "core/heroes/rook.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kArmHeadingMin = -1.3089969f; // -75 degrees
constexpr float kArmHeadingMax = 0.5235988f;  // +30 degrees
constexpr float kArmPitchMin = -1.0471976f;   // -60 degrees
constexpr float kArmPitchMax = 1.2217305f;    // +70 degrees
constexpr float kTargetRange = 30.0f;
constexpr float kNarrowPitch = 0.5235988f; // beyond 10 units
constexpr float kWidePitch = 1.5707964f;   // nearer than 10 units
constexpr float kWideRange = 10.0f;
constexpr float kLockTolerance = 0.01f;
constexpr int kKindRevolver = 0;
constexpr int kKindThrown = 3;
constexpr int kKindFlashlight = 5;
constexpr int kShortStickBit = 4;

// Moves an angle toward a goal by at most step along the shorter way round; the result wrapped.
float turnToward(float angle, float goal, float step) {
    const float delta = std::clamp(wrapAngle(goal - angle), -step, step);
    return wrapAngle(angle + delta);
}

} // namespace

void CRook::autoAimArm(int hand, float dt) {
    if (hand != 0) return;
    float* aim = leftArmAim.v;
    float& wantPitch = aim[0];
    float& wantHeading = aim[1];
    float& pitch = aim[2];
    float& heading = aim[3];
    int kind;
    if (CWeapon* worn = actorAs<CWeapon>(weapon.get())) {
        kind = worn->weaponKind;
    } else {
        heading = wantHeading = 0.0f;
        CVantorActor* held = hands[1].actor.get();
        if (held && (held->classifyShape() & kShortStickBit)) {
            kind = kKindThrown;
        } else {
            pitch = wantPitch = 0.0f;
            return;
        }
    }

    wantPitch = std::clamp(wantPitch + controls.pitch * kPi * 2.0f * dt, kArmPitchMin, kArmPitchMax);
    wantHeading = std::clamp(0.0f, kArmHeadingMin, kArmHeadingMax);
    heading = std::clamp(heading, kArmHeadingMin, kArmHeadingMax);
    int lockState = 0;
    float goalPitch = wantPitch, goalHeading = wantHeading;

    if (kind == kKindThrown || aimMode != 0) {
        heading = 0.0f;
    } else if (gSet) {
        const int bone =
            (kind == kKindRevolver || kind == kKindFlashlight) ? gRookBones.lUpperArm : gRookBones.lHand;
        const CVector originLocal = bone >= 0 ? modelInstance.getBonePosition(bone) : CVector(0, 0, 0);
        const CVector origin = localToWorld(originLocal);
        CMatrix turn;
        turn.fromEulerAngles(CVector(wantPitch, wantHeading, 0.0f));
        const CVector a = turn.transform(CVector(0, 0, 1));
        float best = 1e30f;
        CVector points[kMaxTargetPoints];
        for (int i = 0; i < gSet->targets.count; ++i) {
            CVantorActor* target = gSet->targets.actors[i];
            if (!target || target == this) continue;
            if (CCharacter* character = asCharacter(target)) {
                if (character->getDeathState() != 0 || character->isDormant() != 0) continue;
                if ((character->position - position).length() > kTargetRange) continue;
            }
            const int count = std::min(target->getTargetPoints(points), kMaxTargetPoints);
            for (int k = 0; k < count; ++k) {
                const CVector world = target->localToWorld(points[k]);
                const CVector p = worldToLocal(world) - originLocal;
                if (!(p.z > 0.0f && p.z <= kTargetRange)) continue;
                const CVector angles = directionToAngles(p);
                const float tolerance = p.z < kWideRange ? kWidePitch : kNarrowPitch;
                if (std::fabs(angles.x) > tolerance || angles.y < kArmHeadingMin || angles.y > kArmHeadingMax)
                    continue;
                const float length = p.length();
                const CVector n = p * (1.0f / length);
                const float score = length / kTargetRange + (2.0f - (n.x * a.x + n.y * a.y + n.z * a.z));
                if (score >= best) continue;
                gSet->resetRaytraceState();
                gSet->setRayType(eRayThroughCharacters);
                gSet->ignore(this);
                gSet->ignore(target);
                const int blocked = gSet->isSegmentBlocked(origin, world);
                gSet->resetRaytraceState();
                if (blocked) continue;
                goalHeading = angles.y;
                goalPitch = angles.x;
                lockState = 1;
                best = score;
            }
        }
    }

    // The lock is judged on where the arm stood before this frame's turn, so it holds one frame after the
    // arm arrives.
    const bool onTarget = std::fabs(wrapAngle(goalHeading - heading)) <= kLockTolerance &&
                          std::fabs(wrapAngle(goalPitch - pitch)) <= kLockTolerance;
    const float step = dt * kPi * (kind == kKindRevolver ? 1.5f : 0.5f);
    heading = turnToward(heading, goalHeading, step);
    pitch = turnToward(pitch, goalPitch, step);
    aim[5] = 1.0f;
    if (lockState == 1 && onTarget) lockState = 2;
    std::memcpy(&aim[7], &lockState, sizeof lockState);
}

int CRook::armLockState() const {
    int lockState;
    std::memcpy(&lockState, &leftArmAim.v[7], sizeof lockState);
    return lockState;
}

void CRook::updateGunRaise(float dt, int wanted) {
    if (CWeapon* worn = actorAs<CWeapon>(weapon.get())) {
        if (worn->weaponKind == kKindRevolver || worn->weaponKind == kKindFlashlight) wanted = 1;
    } else {
        wanted = 0;
    }
    float goal = 0.0f;
    if (wanted && gSet) {
        for (int i = 0; i < gSet->characters.count; ++i) {
            CCharacter* other = asCharacter(gSet->characters.actors[i]);
            if (!other || other == this || other->getDeathState() != 0) continue;
            const CVector p = worldToLocal(other->position);
            if (std::fabs(p.x) > 1.5f || std::fabs(p.y) > 4.0f || p.z < 0.0f || p.z > 6.0f) continue;
            SCollisionInfo info;
            if (other->getCollisionInfo(&info) != eCollisionCylinder) continue;
            const float v = 1.0f - (p.z - info.cylinderRadius - 1.5f) * 0.4f;
            goal = std::max({goal, v, 0.0f});
        }
        const CVector forward = localToWorldDir(CVector(0, 0, 3.5f));
        for (int bone : {gRookBones.lClavicle, gRookBones.rClavicle}) {
            if (bone < 0) continue;
            const CVector from = localToWorld(modelInstance.getBonePosition(bone));
            gSet->resetRaytraceState();
            gSet->ignore(this);
            const float t = gSet->traceRay(from, from + forward);
            if (t >= 0.0f && t < 1.0f) goal = std::max(goal, 1.0f - (3.5f * t - 1.5f) / (3.5f - 1.5f));
        }
        gSet->resetRaytraceState();
        goal = std::min(goal, 1.0f);
    }
    if (goal > gunRaise)
        gunRaise = std::min(goal, gunRaise + dt / 0.05f);
    else
        gunRaise = std::max(goal, gunRaise - dt / 0.5f);
}
