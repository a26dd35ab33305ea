// CDrifter's upper-body posing: the body motion and turn steps, then the current layer action blended into
// the bones below "Bip01 Spine1" (the tommy gun's recoil while he fires it, his hands at the holsters, both
// pistols aimed, the spine with his right arm's aim, the crate grip), the reaches toward what his hands
// handle, the goggle head pitch and the turret grip.
#include "core/base/fatal.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the current layer action into bone rotations on top of the whole-body pose. The index and
// blend are set by the weapon and pick-up code; here they become a motion frame and a weight, and
// the arm aims are then added as rotations. The steps build on the rotations left by those before
// them, so the order in poseUpperBody matters. updateHero may run the whole pass twice in one
// update, when the left pistol has been aimed in between.
constexpr int kAimTommy = 9;
constexpr int kTommyRecoil = 10;

} // namespace

void CDrifter::poseUpperBody() {
    if (!modelInstance.getMotionList()) return;
    mainHeroPoseBodyAndTurnStep(*this, gDrifterClass, turnStepBlend, turnStepMotion);
    makeDrawDecision();
    reachAdjustment();
    mainHeroPoseHeadAndTurret(*this, gDrifterClass, gunDrawn && weapon.get() ? leftArmAim.v[2] : 0.0f,
                              turretViewBlend);
}

void CDrifter::updateTurnStep(float dt) {
    mainHeroUpdateTurnStep(*this, gDrifterClass,
                           {standTwist, turnStepBlend, turnStepTime, twistWaitTime, turnStepMotion}, dt);
}

void CDrifter::poseArmAim(int arm) {
    mainHeroPoseArmAim(*this, gDrifterClass, arm, arm == 0 ? leftArmAim : rightArmAim, gunRaise);
}

void CDrifter::reachAdjustment() {
    mainHeroReachAdjustment(*this, gDrifterClass, carryCentre, carryBoxMin, carryBoxMax);
}

void CDrifter::makeDrawDecision() {
    if (layerActionIndex < 0 || layerActionIndex >= kDrifterLayerActions)
        FATAL("CDrifter::makeDrawDecision - draw motion out of range!");
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = 1.0f;
    // An action that starts from the empty state fades in with the blend and one that ends there
    // fades out: at t = 0.25 the weights are 0.25 and 0.75.
    if (action.fromState == kDLayerEmpty) w = t;
    if (action.toState == kDLayerEmpty) w *= 1.0f - t;
    // Dying, hurt and grabbed motions take the arms over by their share; should they add up past
    // 1, the floor below keeps w from going negative.
    w *= 1.0f - (stateWeight(kDrifterDying2) + stateWeight(kDrifterDying1) + stateWeight(kDrifterHurt) +
                 stateWeight(kDrifterGrabbed));
    w = std::max(w, 0.0f);
    if (layerActionIndex == kDrifterHoldCrate) {
        const float m = modelInstance.getMarkerPosition();
        const int state = currentState();
        float k = 1.0f;
        // The grip comes in over the last quarter of the lift, so marker 0.875 gives 0.5; putting
        // down mirrors this over the first quarter, where 0.125 gives 0.5.
        if (state == kRookLiftCrate || state == kRookCrateOffShelf) k = (m - 0.75f) * 4.0f;
        if (state == kRookPutCrateDown || state == kRookPlaceCrate) k = (0.25f - m) * 4.0f;
        w *= std::clamp(k, 0.0f, 1.0f);
    }
    if (!(w > 0.0001f)) return;
    w = std::min(w, 1.0f);
    CMotionList* motions = modelInstance.getMotionList();
    int motion = motions->findMotion(action.motionName, 1);
    float frame = modelInstance.getFrameAtMarker(motion, t);
    // handleFireButton sets shotFired after the pose in updateHero, so a shot shows its recoil in
    // the next update.
    if (layerActionIndex == kAimTommy && t >= 1.0f && shotFired) {
        // Firing: the recoil motion at a random moment of its swing.
        motion = motions->findMotion(layerActions[kTommyRecoil].motionName, 1);
        frame = modelInstance.getFrameAtMarker(motion, randomFloat(0.0f, 1.0f));
    }
    modelInstance.blendMotionFrame(motion, frame, w, gDrifterBones.spine1, constantBoneWeight);
    const SRookBones& b = gDrifterBones;
    const BoneWeightFunction spineRule = gDrifterClass.spineWeight;
    const int index = layerActionIndex;
    if (index == 0) {
        for (const auto& [hand, forearm] : {std::pair{b.lHand, b.lForeArm}, std::pair{b.rHand, b.rForeArm}}) {
            modelInstance.boneRotations[hand] =
                quatSlerp(modelInstance.boneRotations[hand], modelInstance.boneRotations[forearm], t);
            modelInstance.pointsLOD = -1;
        }
    }
    const float outOfPocket = (1.0f - layerWeight(kDLayerCoatPocket)) * w;
    if (index == 1) {
        // Both pistols: the spine bends by the mean of the arms' pitch, then each arm takes its own aim.
        const float p = (leftArmAim.v[2] + rightArmAim.v[2]) * 0.5f;
        float a = 0.0f;
        // Pitch between about -0.349 and 0.2618 gives no bend; beyond that the share grows,
        // reaching 0.3 at p = -0.698 and 0.6 at -1.047.
        if (p < 0.0f) a = (p + 0.349f) / (-1.047f + 0.349f) * 0.6f;
        if (p > 0.0f) a = (p - 0.2618f) / (1.2217f - 0.2618f) * 0.6f;
        a *= outOfPocket;
        if (a > 0.0f) {
            modelInstance.rotateBones(quatFromAngleX(p), a, b.spine1, spineRule);
            // The upper arms turn back by the same angle and share, so the bend of the spine does
            // not add to the arms' own aim.
            modelInstance.rotateBones(quatFromAngleX(-p), a, b.lUpperArm, spineRule);
            modelInstance.rotateBones(quatFromAngleX(-p), a, b.rUpperArm, spineRule);
        }
        modelInstance.rotateBones(quatFromAngleY(leftArmAim.v[3]), outOfPocket, b.spine1, spineRule);
        poseArmAim(0);
        poseArmAim(1);
        modelInstance.boneRotations[b.lHand] = modelInstance.boneRotations[b.lForeArm];
        modelInstance.boneRotations[b.rHand] = modelInstance.boneRotations[b.rForeArm];
    }
    if (index == 3 || index == 4 || index == 6 || index == 7 || index == 8 || index == 9) {
        modelInstance.rotateBones(quatFromAngleX(rightArmAim.v[2]), outOfPocket, b.spine1, spineRule);
        modelInstance.rotateBones(quatFromAngleY(rightArmAim.v[3]), outOfPocket, b.spine1, spineRule);
    }
    if (index == kDrifterHoldCrate) {
        // Wider crates open the arms further: a box reaching 2.7 to the side gives 45 degrees for
        // each arm.
        const float spread = std::atan(carryBoxMax.x / 2.7f);
        modelInstance.rotateBones(quatFromAngleY(spread), 1.0f, b.rUpperArm, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleY(-spread), 1.0f, b.lUpperArm, constantBoneWeight);
    }
}
