// CRook's upper body on top of the body motion: turn steps, the layer action, the flashlight arm and
// light, reach adjustments toward what the hands handle, the goggle head pitch and the turret grip; the
// worn weapon at its holster and the crate grip offset.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/camera/light_buffer.h"
#include "core/game/game.h"
#include "core/heroes/rook.h"
#include "core/items/lever.h"
#include "core/math/quaternion.h"
#include "core/model/keyframed_model.h"
#include "core/puzzle/crypt_vessel.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kArmLength = 2.7f;

CVector gLeverEnd{0, 0, 0};      // the last lever reached for
CVector gPutDownCentre{0, 0, 0}; // the put-down box centre
float gLastGripOffset = 0.0f;    // the grip offset of the last crate picked up

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// The root of a turn gets 0.8 of the weight, the bone below it 0.7, deeper bones all of it.
float docSpineWeight(int, int, float weight, int steps, const CDeformableModelInstance*) {
    if (steps == 0) return weight * 0.8f;
    if (steps == 1) return weight * 0.7f;
    return weight;
}

CQuaternion identity() {
    CQuaternion q;
    quatSetIdentity(q);
    return q;
}

// a then b.
CQuaternion then(const CQuaternion& a, const CQuaternion& b) {
    return quatMultiply(a, b);
}

void slerpBone(CDeformableModelInstance& model, int bone, const CQuaternion& target, float t) {
    model.boneRotations[bone] = quatSlerp(model.boneRotations[bone], target, t);
    model.pointsLOD = -1;
}

} // namespace

CVector CRook::getHandsMidpoint() const {
    if (gRookBones.lHand < 0 || gRookBones.rHand < 0 || !modelInstance.modelPtr) return CVector(0, 0, 0);
    return (modelInstance.getBonePosition(gRookBones.lHand) +
            modelInstance.getBonePosition(gRookBones.rHand)) *
           0.5f;
}

void CRook::poseUpperBody() {
    float w = stateWeight(kRookStand);
    if (turnStepBlend < 0.15f)
        w *= turnStepBlend / 0.15f;
    else if (turnStepBlend > 0.85f)
        w *= (1.0f - turnStepBlend) / 0.15f;
    modelInstance.applyMotion();
    if (w > 0.0f && turnStepMotion >= 0) {
        static SPose saved, snapshot;
        modelInstance.savePose(saved);
        modelInstance.applyMotionFrame(turnStepMotion, turnStepBlend * 40.0f, -1);
        const CVector head = quatToAngles(modelInstance.boneRotations[gRookBones.head]);
        modelInstance.rotateBones(quatFromAngleY(-head.y), 1.0f, -1, constantBoneWeight);
        modelInstance.savePose(snapshot);
        modelInstance.restorePose(saved);
        modelInstance.blendPose(snapshot, w, -1, constantBoneWeight);
    }
    makeDrawDecision();
    updateFlashlight(gGame.frameTime);
    reachAdjustment();
    if (gGame.headView) {
        const float p = gunDrawn && weapon.get() ? leftArmAim.v[2] : 0.0f;
        modelInstance.blendRotation(quatFromAngles(CVector(p, 0, 0)), 1.0f, gRookBones.head,
                                    constantBoneWeight);
    }
    if (turretViewBlend > 0.0f) {
        const int motion = modelInstance.getMotionList()->findMotion("draw_holsters2aimPistols", 1);
        modelInstance.blendMotionFrame(motion, modelInstance.getFrameAtMarker(motion, 1.0f), turretViewBlend,
                                       gRookBones.spine2, constantBoneWeight);
    }
}

void CRook::updateTurnStep(float dt) {
    const float s = stateWeight(kRookStand);
    if (s == 0.0f || turnStepBlend >= 1.0f) {
        standTwist = turnStepTime = twistWaitTime = turnStepBlend = 0.0f;
        turnStepMotion = -1;
        return;
    }
    if (s < 1.0f) {
        const float decay = (1.0f - s) * dt * 10.0f;
        standTwist = std::fabs(standTwist) <= decay ? 0.0f : standTwist - std::copysign(decay, standTwist);
    }
    const int oldMotion = turnStepMotion;
    turnStepMotion = standTwist < 0.0f ? gRookBones.turnRightMotion : gRookBones.turnLeftMotion;
    twistWaitTime = turnStepBlend > 0.2f ? twistWaitTime + dt : 0.0f;
    if (turnStepTime <= 0.0f && (turnStepBlend >= 0.5f || twistWaitTime > 1.0f))
        turnStepTime = (1.0f - turnStepBlend) * 1.6f;
    if (turnStepTime > 0.0f) {
        // The fraction is of what is left, so the step lasts exactly its time.
        const float fraction = dt >= turnStepTime ? 1.0f : dt / turnStepTime;
        const float before = turnStepBlend;
        const float share = fraction * (1.0f - before);
        turnStepBlend = before + share;
        if (before < 1.0f) standTwist -= standTwist * share / (1.0f - before);
        turnStepTime -= dt;
        if (fraction >= 1.0f || turnStepBlend >= 1.0f) {
            standTwist = turnStepTime = twistWaitTime = 0.0f;
            turnStepBlend = 1.0f;
        }
        return;
    }
    turnStepBlend =
        oldMotion >= 0 && turnStepMotion != oldMotion ? 0.0f : std::min(std::fabs(standTwist) / kPi, 1.0f);
    if (turnStepBlend > 0.001f && oldMotion >= 0) turnStepMotion = oldMotion;
}

void CRook::makeDrawDecision() {
    if (layerActionIndex < 0 || layerActionIndex >= kRookLayerActions)
        FATAL("CRook::makeDrawDecision - draw motion out of range!");
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = 1.0f;
    if (action.fromState == kLayerEmpty) w = t;
    if (action.toState == kLayerEmpty) w *= 1.0f - t;
    w *= 1.0f - (stateWeight(kRookDying1) + stateWeight(kRookDying2) + stateWeight(kRookHurt) +
                 stateWeight(kRookGrabbed));
    w = std::max(w, 0.0f);
    if (layerActionIndex == 9) {
        const float m = modelInstance.getMarkerPosition();
        const int state = currentState();
        float k = 1.0f;
        if (state == kRookLiftCrate || state == kRookCrateOffShelf) k = (m - 0.75f) * 4.0f;
        if (state == kRookPutCrateDown || state == kRookPlaceCrate) k = (0.25f - m) * 4.0f;
        w *= std::clamp(k, 0.0f, 1.0f);
    }
    if (!(w > 0.0001f)) return;
    w = std::min(w, 1.0f);
    const SRookBones& b = gRookBones;
    const int index = layerActionIndex;
    int root = b.spine1;
    if (index == 1 && t == 1.0f) root = b.lUpperArm;
    if ((index == 3 || index == 4 || index == 5 || index == 6 || index == 8 || index == 7) && t == 1.0f)
        root = b.rUpperArm;
    if (index == 7 && t < 1.0f) root = currentState() == kRookStand ? -1 : b.spine1;
    const int motion = modelInstance.getMotionList()->findMotion(action.motionName, 1);
    modelInstance.blendMotionFrame(motion, modelInstance.getFrameAtMarker(motion, t),
                                   w * (1.0f - stateWeight(kRookPickUpGround)), root, constantBoneWeight);
    if (index == 0) slerpBone(modelInstance, b.lHand, modelInstance.boneRotations[b.lForeArm], t);
    if (index == 1 || index == 14) {
        const float p = leftArmAim.v[2];
        float a = 0.0f;
        if (p < 0.0f) a = (p + 0.349f) / (-1.047f + 0.349f) * 0.6f;
        if (p > 0.0f) a = (p - 0.2618f) / (1.2217f - 0.2618f) * 0.6f;
        a *= (1.0f - layerWeight(kLayerHolster)) * w * (1.0f - layerWeight(kLayerReload));
        if (a > 0.0f) {
            modelInstance.rotateBones(quatFromAngleX(p), a, b.spine1, docSpineWeight);
            modelInstance.rotateBones(quatFromAngleX(-p), a, b.lUpperArm, docSpineWeight);
        }
        modelInstance.rotateBones(quatFromAngleY(leftArmAim.v[3]),
                                  (1.0f - layerWeight(kLayerCoatPocket)) * w *
                                      (1.0f - layerWeight(kLayerReload)),
                                  b.spine1, docSpineWeight);
        poseArmAim(0);
        modelInstance.boneRotations[b.lHand] = modelInstance.boneRotations[b.lForeArm];
    }
    if (index == 12 || index == 13) {
        const float weight = (1.0f - layerWeight(kLayerCoatPocket)) * w;
        modelInstance.rotateBones(quatFromAngleX(rightArmAim.v[2]), weight, b.spine1, docSpineWeight);
        modelInstance.rotateBones(quatFromAngleY(rightArmAim.v[3]), weight, b.spine1, docSpineWeight);
    }
    if (index == 9) {
        const float a = std::atan(carryBoxMax.x / kArmLength);
        modelInstance.rotateBones(quatFromAngleY(a), 1.0f, b.rUpperArm, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleY(-a), 1.0f, b.lUpperArm, constantBoneWeight);
    }
}

void CRook::poseArmAim(int arm) {
    const SRookBones& b = gRookBones;
    const SArmAim& aim = arm == 0 ? leftArmAim : rightArmAim;
    const int upper = arm == 0 ? b.lUpperArm : b.rUpperArm;
    const int fore = arm == 0 ? b.lForeArm : b.rForeArm;
    const float t = layerBlend;
    const float v = (1.0f - (1.0f - aim.v[5]) * t) * t;
    if (!(v > 0.0f)) return;
    const SLayerAction& action = layerActions[layerActionIndex];
    const int motion = modelInstance.getMotionList()->findMotion(action.motionName, 1);
    modelInstance.blendMotionFrame(motion, modelInstance.getFrameAtMarker(motion, t), v, upper,
                                   constantBoneWeight);
    const CQuaternion a = then(quatFromAngleY(aim.v[3]), quatFromAngleX(aim.v[2]));
    const float sign = arm == 0 ? 1.0f : -1.0f;
    const CQuaternion upperForward =
        quatSlerp(identity(), then(quatFromAngleY(sign * kPi / 2), quatFromAngleZ(sign * kPi / 2)), 0.95f);
    const CQuaternion foreForward =
        quatSlerp(identity(), then(quatFromAngleX(-kPi / 4), quatFromAngleZ(sign * kPi / 2)), 0.95f);
    slerpBone(modelInstance, upper, then(upperForward, a), v);
    modelInstance.blendRotation(then(foreForward, a), v, fore, constantBoneWeight);
    if (gunRaise > 0.0001f)
        slerpBone(modelInstance, upper, then(modelInstance.boneRotations[upper], quatFromAngleX(kPi / 4)),
                  gunRaise);
}

void CRook::updateFlashlight(float frameTime) {
    const float rate = 2.0f * frameTime;
    flashlightRaise = std::clamp(flashlightOn ? flashlightRaise + rate : flashlightRaise - rate, 0.0f, 1.0f);
    if (flashlightRaise == 0.0f) return;
    const SRookBones& b = gRookBones;
    const float r = flashlightRaise;
    const CQuaternion follow = then(standTwist > 0.0f ? quatFromAngleY(standTwist) : identity(),
                                    quatFromAngleX(leftArmAim.v[2] * 0.5f));
    const CQuaternion upper =
        then(quatSlerp(identity(), then(quatFromAngleY(-kPi / 3), quatFromAngleZ(-kPi / 4)), r), follow);
    slerpBone(modelInstance, b.rUpperArm, upper, r);
    slerpBone(modelInstance, b.rForeArm,
              then(then(quatFromAngleX(-kPi / 6), quatFromAngleY(-kPi / 2)), follow), r);
    modelInstance.blendRotation(then(quatFromAngleY(-kPi / 2), follow), r, b.rHand, constantBoneWeight);

    modelInstance.buildBoneMatrices();
    updateOrientation();
    CXForm hand;
    xformFromAngles(hand, CVector(0.25f, -0.13f, 0.0f), CVector(0.0f, kPi / 2, 0.0f));
    flashlightXForm = multiplyXForm(multiplyXForm(hand, modelInstance.boneMatrices[b.rHand]), heroXForm());
    flashlightOrient = xformToAngles(flashlightXForm);
    flashlightPos = transformPoint(CVector(0.1f, -1.0f, 0.6f), flashlightXForm);

    CVantorLight& light = gFlashlightLight;
    light.setSpread(flashlightRaise);
    light.on = 1;
    light.position = flashlightPos;
    light.orientation.fromEulerAngles(flashlightOrient);
    light.farDistance = 16.0f;
    light.fieldOfView = 32.0f;
    if (gSet) gSet->addDynamicLight(&light);
}

void CRook::reachAdjustment() {
    const SRookBones& b = gRookBones;
    const int state = currentState();
    const float f = modelInstance.curFrameNumber;
    const CVector arm = modelInstance.getBonePosition(b.rUpperArm);
    auto reachToward = [&](const CVector& target, float weight) {
        const CVector d = target - arm;
        const float heading = std::atan2(d.x, d.z);
        const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        modelInstance.rotateBones(quatFromAngleX(pitch), weight, b.spine1, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleY(heading), weight, b.rUpperArm, constantBoneWeight);
    };
    auto spread = [&](float weight) {
        const float a = std::atan(carryBoxMax.x / kArmLength);
        modelInstance.rotateBones(quatFromAngleY(a), weight, b.rUpperArm, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleY(-a), weight, b.lUpperArm, constantBoneWeight);
    };
    auto tilt = [&](float angle, float weight) {
        modelInstance.rotateBones(quatFromAngleX(angle), weight, b.rUpperArm, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleX(angle), weight, b.lUpperArm, constantBoneWeight);
    };
    auto rise = [&](float f0, float span) { return f < f0 ? f / f0 : 1.0f - (f - f0) / span; };
    switch (state) {
    case kRookPickUpWaist:
        reachToward(carryCentre, std::max(0.0f, rise(13.0f, 13.0f)));
        break;
    case kRookPlaceObject: {
        if (CVantorActor* object = activeInteraction.get()) {
            const CBoundingBox3D box = object->getLocalBox();
            gPutDownCentre = (box.min + box.max) * 0.5f;
        }
        CXForm place;
        xformFromAngles(place, putDownPos, putDownOrient);
        reachToward(worldToLocal(transformPoint(gPutDownCentre, place)), std::max(0.0f, rise(21.0f, 14.0f)));
        break;
    }
    case kRookPullLever: {
        if (CLever* lever = as<CLever>(leverToPull.get())) gLeverEnd = lever->getEndVertexPosition();
        carryCentre = worldToLocal(gLeverEnd);
        const float weight = std::max(0.0f, f < 10.0f    ? f * 0.1f
                                            : f <= 15.0f ? 1.0f
                                                         : 1.0f - (f - 15.0f) / 15.0f);
        const float distance = (carryCentre - arm).length();
        if (distance < kArmLength) {
            const float e = std::acos(distance / kArmLength);
            modelInstance.rotateBones(quatFromAngleY(e), weight, b.rUpperArm, constantBoneWeight);
            modelInstance.rotateBones(quatFromAngleY(-e), weight, b.rForeArm, constantBoneWeight);
        }
        reachToward(carryCentre, weight);
        break;
    }
    case kRookLiftCrate:
        spread(std::min(1.0f, f / 15.0f));
        break;
    case kRookCrateOffShelf: {
        if (CVantorActor* object = objectToPickUp.get()) gLastGripOffset = gripOffset(object);
        const float weight = std::clamp(rise(15.0f, 15.0f), 0.0f, 1.0f);
        const float c = carryCentre.y + carryBoxMax.y - carryBoxMin.y - gLastGripOffset - arm.y;
        tilt(std::atan2(c, kArmLength), weight);
        spread(weight);
        break;
    }
    case kRookPutCrateDown:
        spread(std::clamp(1.0f - (f - 15.0f) / 15.0f, 0.0f, 1.0f));
        break;
    case kRookPlaceCrate: {
        const float weight = std::clamp(rise(15.0f, 15.0f), 0.0f, 1.0f);
        tilt(std::atan2(carryCentre.y - arm.y, kArmLength), weight);
        spread(weight);
        break;
    }
    default:
        break;
    }
}

void CRook::placeWornWeapon(int flag) {
    CVantorActor* worn = weapon.get();
    if (!worn || hands[0].actor == worn || hands[1].actor == worn) return;
    const CXForm placed = multiplyXForm(computeCarryXForm(worn, flag == 0 ? 1 : 0), heroXForm());
    worn->setPositionAndOrient(getXFormTranslation(placed), xformToAngles(placed));
}

float gripOffset(CVantorActor* actor) {
    CKeyFramedModelInstance* model = nullptr;
    if (CBoxActor* box = as<CBoxActor>(actor)) model = &box->model;
    if (CCryptVessel* vessel = as<CCryptVessel>(actor)) model = &vessel->model;
    if (!model || !model->getModelName()[0]) return 0.0f;
    const CKeyFramedModel* m = model->modelPtr;
    if (!m || m->vertexCount < 1) return 0.0f;
    const int32_t(*v)[3] = m->getFrameVertices(0);
    int32_t top = 0, widest = 0, widestX = 0;
    for (int i = 0; i < m->vertexCount; ++i) {
        top = std::max(top, v[i][1]);
        if (v[i][0] > widestX) {
            widestX = v[i][0];
            widest = v[i][1];
        }
    }
    return static_cast<float>(top - widest) / 256.0f;
}
