// CRook's upper body on top of the body motion: turn steps, the layer action, the flashlight arm and
// light, reach adjustments toward what the hands handle, the goggle head pitch and the turret grip; the
// worn weapon at its holster and the crate grip offset.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/camera/light_buffer.h"
#include "core/heroes/main_hero_common.h"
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

// Builds the upper body in layers over the motion of the whole body. poseUpperBody runs the stages
// in a fixed order, each changing the bone rotations the earlier ones left: body and turn step,
// layer action, flashlight arm, reach, then head and turret. The layer action is chosen by
// layerActionIndex and timed by layerBlend, while the aim pitch in leftArmAim feeds several
// stages. The flashlight stage also derives the light's transform from the finished hand, which
// the drawing code reads later.
constexpr float kPi = 3.14159265358979f;
constexpr float kArmLength = 2.7f;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

CQuaternion identity() {
    return mainHeroIdentity();
}

CQuaternion then(const CQuaternion& a, const CQuaternion& b) {
    return mainHeroThen(a, b);
}

void slerpBone(CDeformableModelInstance& model, int bone, const CQuaternion& target, float t) {
    mainHeroSlerpBone(model, bone, target, t);
}

} // namespace

CVector CRook::getHandsMidpoint() const {
    return mainHeroHandsMidpoint(*this, gRookClass);
}

void CRook::poseUpperBody() {
    mainHeroPoseBodyAndTurnStep(*this, gRookClass, turnStepBlend, turnStepMotion);
    makeDrawDecision();
    updateFlashlight(gGameState->frameTime);
    reachAdjustment();
    // The head gets the aim pitch only with a drawn gun and a worn weapon; otherwise it gets 0.
    mainHeroPoseHeadAndTurret(*this, gRookClass, gunDrawn && weapon.get() ? leftArmAim.v[2] : 0.0f,
                              turretViewBlend);
}

void CRook::updateTurnStep(float dt) {
    mainHeroUpdateTurnStep(*this, gRookClass, {standTwist, turnStepBlend, turnStepTime, twistWaitTime, turnStepMotion},
                           dt);
}

// Blends one frame of the current layer action over the body at weight w, then adds the aim or
// crate corrections that belong to that action. An index outside the table is fatal, since it
// would read past layerActions.
void CRook::makeDrawDecision() {
    if (layerActionIndex < 0 || layerActionIndex >= kRookLayerActions)
        FATAL("CRook::makeDrawDecision - draw motion out of range!");
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = 1.0f;
    // An action that starts from the empty layer fades in and one that ends there fades out: at t
    // = 0.25 the weights are 0.25 and 0.75, and an action doing both gets 0.1875.
    if (action.fromState == kLayerEmpty) w = t;
    if (action.toState == kLayerEmpty) w *= 1.0f - t;
    // Dying, hurt and grabbed motions take the arms back in proportion to their own weight. Their
    // sum can pass 1 during a blend, hence the floor at 0 below.
    w *= 1.0f - (stateWeight(kRookDying1) + stateWeight(kRookDying2) + stateWeight(kRookHurt) +
                 stateWeight(kRookGrabbed));
    w = std::max(w, 0.0f);
    if (layerActionIndex == 9) {
        const float m = modelInstance.getMarkerPosition();
        const int state = currentState();
        float k = 1.0f;
        // The arms close on the crate in the last quarter of the lift: marker 0.75 gives 0, 0.875
        // gives 0.5 and 1.0 gives 1. Putting down mirrors this in the first quarter, from 1 at
        // marker 0 to 0 at 0.25.
        if (state == kRookLiftCrate || state == kRookCrateOffShelf) k = (m - 0.75f) * 4.0f;
        if (state == kRookPutCrateDown || state == kRookPlaceCrate) k = (0.25f - m) * 4.0f;
        w *= std::clamp(k, 0.0f, 1.0f);
    }
    if (!(w > 0.0001f)) return;
    w = std::min(w, 1.0f);
    const SRookBones& b = gRookBones;
    const int index = layerActionIndex;
    // While an action is still moving it generally starts at the spine. Once it is complete, the
    // listed actions keep just one arm, so the torso returns to the body motion.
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
        // The spine helps only with steep aim. Pitch -0.698 gives (-0.349 / -0.698) * 0.6 = 0.3,
        // and -1.047 gives 0.6. Between -0.349 and 0.2618 the result is zero or negative and the a
        // > 0 test skips the bend.
        if (p < 0.0f) a = (p + 0.349f) / (-1.047f + 0.349f) * 0.6f;
        if (p > 0.0f) a = (p - 0.2618f) / (1.2217f - 0.2618f) * 0.6f;
        a *= (1.0f - layerWeight(kLayerHolster)) * w * (1.0f - layerWeight(kLayerReload));
        if (a > 0.0f) {
            modelInstance.rotateBones(quatFromAngleX(p), a, b.spine1, gRookClass.spineWeight);
            // The opposite turn at the same weight offsets the spine's bend at the upper arm, so
            // the pitch is not counted twice when poseArmAim aims the arm.
            modelInstance.rotateBones(quatFromAngleX(-p), a, b.lUpperArm, gRookClass.spineWeight);
        }
        modelInstance.rotateBones(quatFromAngleY(leftArmAim.v[3]),
                                  (1.0f - layerWeight(kLayerCoatPocket)) * w *
                                      (1.0f - layerWeight(kLayerReload)),
                                  b.spine1, gRookClass.spineWeight);
        poseArmAim(0);
        // Copied after poseArmAim, so that the hand lines up with the forearm as aimed.
        modelInstance.boneRotations[b.lHand] = modelInstance.boneRotations[b.lForeArm];
    }
    if (index == 12 || index == 13) {
        const float weight = (1.0f - layerWeight(kLayerCoatPocket)) * w;
        modelInstance.rotateBones(quatFromAngleX(rightArmAim.v[2]), weight, b.spine1, gRookClass.spineWeight);
        modelInstance.rotateBones(quatFromAngleY(rightArmAim.v[3]), weight, b.spine1, gRookClass.spineWeight);
    }
    if (index == 9) {
        // Opens the arms to the crate's half width: a carryBoxMax.x of 2.7 gives atan(1), 45
        // degrees to each side, and a width of 0 leaves them as they are.
        const float a = std::atan(carryBoxMax.x / kArmLength);
        modelInstance.rotateBones(quatFromAngleY(a), 1.0f, b.rUpperArm, constantBoneWeight);
        modelInstance.rotateBones(quatFromAngleY(-a), 1.0f, b.lUpperArm, constantBoneWeight);
    }
}

void CRook::poseArmAim(int arm) {
    mainHeroPoseArmAim(*this, gRookClass, arm, arm == 0 ? leftArmAim : rightArmAim, gunRaise);
}

// Moves the raise toward on or off at 2 per second, so a full change takes half a second and a
// frame of 0.1 s moves it by 0.2. The same value weights the arm pose and sets the light's spread.
void CRook::updateFlashlight(float frameTime) {
    const float rate = 2.0f * frameTime;
    flashlightRaise = std::clamp(flashlightOn ? flashlightRaise + rate : flashlightRaise - rate, 0.0f, 1.0f);
    // The exact comparison works because the clamp returns 0.0f itself; a fully lowered light
    // leaves the arm and the set's lights untouched.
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

    // The hand matrix read below must include the arm rotations just made; without this rebuild
    // the light would hang from the earlier pose.
    modelInstance.buildBoneMatrices();
    updateOrientation();
    CXForm hand;
    xformFromAngles(hand, CVector(0.25f, -0.13f, 0.0f), CVector(0.0f, kPi / 2, 0.0f));
    // Goes from the grip offset to the hand bone and then to the world through the hero's
    // transform, so the order of the factors matters.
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
    mainHeroReachAdjustment(*this, gRookClass, carryCentre, carryBoxMin, carryBoxMax);
}

void CRook::placeWornWeapon(int flag) {
    mainHeroPlaceWornWeapon(*this, gRookClass, weapon.get(), flag, leftArmAim.v[2], carryFromFarSide);
}

// Answers the placement flag, or -1 when nothing is to be placed: no worn weapon, or one held in
// the right hand that failed the kind 0 test. render() uses the worn pointer without another check
// whenever the answer is 0 or more.
int CRook::wornWeaponPlacement() const {
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    if (!worn) return -1;
    if (worn->weaponKind == 0 && hands[0].actor != worn) return 1;
    return hands[1].actor != worn ? 0 : -1;
}

// Height from the model's widest point in +x up to its top, taken from frame 0. With a top of 512
// and a widest vertex at height 128 it gives 384 / 256 = 1.5. Actors of other types and models
// without vertices give 0.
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
        // The strict comparison keeps the first of several equally wide vertices.
        if (v[i][0] > widestX) {
            widestX = v[i][0];
            widest = v[i][1];
        }
    }
    return static_cast<float>(top - widest) / 256.0f;
}
