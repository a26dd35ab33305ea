// CDrifter's upper-body posing: the body motion, then the current layer action blended into the bones
// below "Bip01 Spine1", the tommy gun's recoil while he fires it, and his hands at the holsters.
#include "core/base/fatal.h"
#include "core/heroes/drifter.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"

#include <algorithm>

namespace {

constexpr int kAimTommy = 9;
constexpr int kTommyRecoil = 10;

} // namespace

void CDrifter::poseUpperBody() {
    if (!modelInstance.getMotionList()) return;
    modelInstance.applyMotion();
    makeDrawDecision();
}

void CDrifter::makeDrawDecision() {
    if (layerActionIndex < 0 || layerActionIndex >= kDrifterLayerActions)
        FATAL("CDrifter::makeDrawDecision - draw motion out of range!");
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = 1.0f;
    if (action.fromState == kDLayerEmpty) w = t;
    if (action.toState == kDLayerEmpty) w *= 1.0f - t;
    w *= 1.0f - (stateWeight(kDrifterDying2) + stateWeight(kDrifterDying1) + stateWeight(kDrifterHurt) +
                 stateWeight(kDrifterGrabbed));
    w = std::max(w, 0.0f);
    if (layerActionIndex == kDrifterHoldCrate) {
        const float m = modelInstance.getMarkerPosition();
        const int state = currentState();
        float k = 1.0f;
        if (state == kRookLiftCrate || state == kRookCrateOffShelf) k = (m - 0.75f) * 4.0f;
        if (state == kRookPutCrateDown || state == kRookPlaceCrate) k = (0.25f - m) * 4.0f;
        w *= std::clamp(k, 0.0f, 1.0f);
    }
    if (!(w > 0.0001f)) return;
    w = std::min(w, 1.0f);
    CMotionList* motions = modelInstance.getMotionList();
    int motion = motions->findMotion(action.motionName, 1);
    float frame = modelInstance.getFrameAtMarker(motion, t);
    if (layerActionIndex == kAimTommy && t >= 1.0f && shotFired) {
        // Firing: the recoil motion at a random moment of its swing.
        motion = motions->findMotion(layerActions[kTommyRecoil].motionName, 1);
        frame = modelInstance.getFrameAtMarker(motion, randomFloat(0.0f, 1.0f));
    }
    modelInstance.blendMotionFrame(motion, frame, w, gDrifterBones.spine1, constantBoneWeight);
    if (layerActionIndex == 0) {
        const SRookBones& b = gDrifterBones;
        for (const auto& [hand, forearm] : {std::pair{b.lHand, b.lForeArm}, std::pair{b.rHand, b.rForeArm}}) {
            modelInstance.boneRotations[hand] =
                quatSlerp(modelInstance.boneRotations[hand], modelInstance.boneRotations[forearm], t);
            modelInstance.pointsLOD = -1;
        }
    }
}
