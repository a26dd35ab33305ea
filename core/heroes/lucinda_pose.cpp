// CLucinda's upper body over the body motion: the draw, the aimed arm (gun or crossbow), the head, the
// raised light arm, and the arm clearance that pulls her hands in from walls.
#include "core/actor/weapon.h"
#include "core/heroes/lucinda.h"
#include "core/items/box_actor.h"
#include "core/items/gun.h"
#include "core/math/quaternion.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>

namespace {

// Lays her upper body over the pose the body motion has left in modelInstance. poseUpperBody adds
// layers in order, from the draw through the aimed weapon and head to the light arm, each scaled
// by blend values kept on CLucinda. keepHandsClear then draws the arms towards the standing pose,
// using weights that fitArmToWall finds by asking isArmBlocked about trial poses. Bone and motion
// indexes come from gLucindaBones, so set-up must have run first.
constexpr float kPi = 3.14159265358979f;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// Spreads a turn along the chain so it builds up with the steps: a weight of 0.5 gives 0.1 at step
// 0, 0.3 at step 2 and the full 0.5 from step 4.
float spineChainWeight(int, int, float weight, int steps, const CDeformableModelInstance*) {
    static const float kShare[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    return steps < 4 ? weight * kShare[steps] : weight;
}

float gunArmWeight(int, int, float weight, int steps, const CDeformableModelInstance*) {
    return steps == 0 ? weight * 0.9f : steps == 1 ? weight * 0.95f : weight;
}

float gLightFactor = 1.0f; // the light arm's factor for the weight function below (one pose at a time)

// The factor touches the first two steps only: with weight 1 and factor 0.5 they get 0.35 and 0.5,
// and later steps get 1.
float lightArmWeight(int, int, float weight, int steps, const CDeformableModelInstance*) {
    return steps == 0 ? weight * 0.7f * gLightFactor : steps == 1 ? weight * gLightFactor : weight;
}

// The first motion of motion state 0 (stand).
int standMotion(const CMotionList* list) {
    for (int i = 0; i < list->motionCount; ++i)
        if (list->motions[i].state == 0) return i;
    // With no motion for state 0, the first motion in the list serves instead.
    return 0;
}

} // namespace

void CLucinda::poseUpperBody() {
    const SLucindaBones& b = gLucindaBones;
    CDeformableModelInstance& m = modelInstance;
    // The draw motion reaches full weight at drawBlend 0.2. Past 0.82 it gives way as far as she
    // is not aiming: at drawBlend 1 it keeps weight 1 with aimBlend 1 and drops to 0 with aimBlend
    // 0.
    float w = std::min(1.0f, drawBlend / 0.2f);
    if (drawBlend > 0.82f) w *= 1.0f - (1.0f - aimBlend) * (drawBlend - 0.82f) / 0.18f;
    m.boneRotations[b.rHand] =
        quatSlerp(m.boneRotations[b.rHand], m.boneRotations[b.rForeArm], std::min(1.0f, drawBlend / 0.64f));
    if (w > 0.001f) {
        // Maps the draw to a place in the motion: 0.2 gives 0, 0.6 gives 0.5, and from 0.82 on it
        // holds at 0.775 while the aim takes over.
        const float marker = std::clamp((std::min(drawBlend, 0.82f) - 0.2f) / 0.8f, 0.0f, 1.0f);
        m.blendMotionFrame(b.drawMotion, m.getFrameAtMarker(b.drawMotion, marker), w, b.rUpperArm,
                           constantBoneWeight);
    }
    const CQuaternion aim = quatFromAngles(CVector(aimPitch, aimHeading, 0.0f));
    CWeapon* weapon = currentWeapon();
    if (drawBlend >= 0.82f) {
        // Recoil sets a floor for the weight, so a shot shows even while the aim is blended low.
        const float a = std::max((drawBlend - 0.82f) / 0.18f * aimBlend, fireRecoil);
        // Any weapon that is not a CGun is posed with the crossbow motion, from the spine up.
        if (weapon && !as<CGun>(weapon)) {
            const int shoot = b.crossbowShootMotion;
            const float marker = fireRecoil > 0.0f ? 1.0f - fireRecoil : 0.0f;
            m.blendMotionFrame(shoot, m.getFrameAtMarker(shoot, marker), 0.9f * a, b.spine2,
                               constantBoneWeight);
            const CQuaternion turn = quatMultiply(quatFromAngles(gLucindaConstants.crossbowCorrection), aim);
            m.blendRotation(turn, a, b.spine, spineChainWeight);
            if (fireRecoil > 0.0f) m.applyMotionFrame(shoot, m.getFrameAtMarker(shoot, fireRecoil), b.spine2);
        } else if (weapon) {
            const CQuaternion turn =
                quatMultiply(quatMultiply(quatFromAngleZ(-kPi / 2), quatFromAngleY(-kPi / 2)), aim);
            m.blendRotation(turn, a, b.rUpperArm, gunArmWeight);
            // Recoil 1 shows the shoot motion at 0.1 and recoil 0.5 at 0.55, so the motion runs
            // forward as the recoil falls.
            if (fireRecoil > 0.0f)
                m.applyMotionFrame(b.shootMotion, m.getFrameAtMarker(b.shootMotion, 1.0f - 0.9f * fireRecoil),
                                   b.rForeArm);
        }
    }
    // The head follows the aim only from 70 degrees one way to 45 the other in pitch, and 100
    // degrees to either side.
    const CVector headTurn(std::clamp(aimPitch, -1.2217f, kPi / 4), std::clamp(aimHeading, -1.7453f, 1.7453f),
                           0.0f);
    m.blendRotation(quatMultiply(m.boneRotations[b.head], quatFromAngles(headTurn)), headBlend * aimBlend,
                    b.head, constantBoneWeight);

    CLightActor* light = as<CLightActor>(hands[0].actor.get());
    const float lowest = light && (light->lightType == 2 || light->lightType == 3) ? -kPi / 3 : -1.563f;
    const float highest = 1.563f;
    // Set before the blend below, since lightArmWeight reads it. The higher the pitch, the less
    // the first two steps turn: for type 1 a pitch of 0 gives 0.5 * 1.3 = 0.65, and low pitches
    // are capped at 1.
    gLightFactor = std::min(1.0f, (1.0f - (lightPitch - lowest) / (highest - lowest)) * 1.3f);
    m.blendRotation(quatMultiply(quatFromAngleX(lightPitch), quatFromAngleY(kPi / 2)), lightArmBlend,
                    b.lClavicle, lightArmWeight);
}

int CLucinda::isArmBlocked(int hand, float weight) {
    const SLucindaBones& b = gLucindaBones;
    CDeformableModelInstance& m = modelInstance;
    const int clavicle = hand == 0 ? b.lClavicle : b.rClavicle;
    const int handBone = hand == 0 ? b.lHand : b.rHand;
    // A single buffer serves every call, so one trial must be restored before another begins.
    static SPose saved;
    m.savePose(saved);
    m.blendMotionFrame(standMotion(m.getMotionList()), 0.0f, weight, clavicle, constantBoneWeight);
    m.buildBoneMatrices();
    CVantorActor* held = hands[hand].actor.get();
    // An empty hand is tested 0.5 beyond the hand bone, a carried object by its box's length in z.
    float reach = 0.5f;
    if (held) {
        const CBoundingBox3D box = held->getLocalBox();
        reach = box.max.z - box.min.z;
    }
    const CVector tip =
        localToWorld(transformPoint(CVector(hand == 0 ? -reach : reach, 0, 0), m.boneMatrices[handBone]));
    const CVector shoulder = localToWorld(m.getBonePosition(clavicle) + CVector(0, 0, -0.3f));
    // The trial pose is undone before the ray test, so the caller's pose keeps no trace of it.
    m.restorePose(saved);
    gSet->resetRaytraceState();
    // Only the set itself can block the arm, not actors. The second reset keeps this from carrying
    // over to later ray tests.
    gSet->ignoreAllActors();
    const int blocked = gSet->isSegmentBlocked(shoulder, tip);
    gSet->resetRaytraceState();
    return blocked;
}

float CLucinda::fitArmToWall(int hand, float current, float dt) {
    float low = current;
    float high = std::min(1.0f, current + dt / 0.05f);
    if (!isArmBlocked(hand, low) || high <= low) return low;
    // low stays blocked while high moves down to weights found clear; seven halvings narrow a span
    // of 0.2 to about 0.0016.
    for (int step = 0; step < 7; ++step) {
        const float middle = (low + high) * 0.5f;
        if (isArmBlocked(hand, middle))
            low = middle;
        else
            high = middle;
    }
    return high;
}

void CLucinda::keepHandsClear(float dt) {
    // Both clearances first relax, taking half a second from 1 to 0, and the fit below raises them
    // again where a wall still needs it.
    leftArmClearance = std::max(0.0f, leftArmClearance - dt / 0.5f);
    rightArmClearance = std::max(0.0f, rightArmClearance - dt / 0.5f);
    if (!gSet || !modelInstance.getMotionList()) return;
    // While she is busy no walls are tested, so the clearances just fade, but they are still
    // blended in below.
    if (!busy) {
        leftArmClearance = fitArmToWall(0, leftArmClearance, dt);
        rightArmClearance = fitArmToWall(1, rightArmClearance, dt);
    }
    const int stand = standMotion(modelInstance.getMotionList());
    // Uses the same frame and bones as the trial in isArmBlocked; changing one without the other
    // would make the fitted weights wrong.
    modelInstance.blendMotionFrame(stand, 0.0f, leftArmClearance, gLucindaBones.lClavicle,
                                   constantBoneWeight);
    modelInstance.blendMotionFrame(stand, 0.0f, rightArmClearance, gLucindaBones.rClavicle,
                                   constantBoneWeight);
}
