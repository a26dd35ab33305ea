// Where CRook's hands hold things: weapons by kind, a crate in both arms, lights, sticks and props; the
// hand releases that keep the worn weapon consistent, the reach test and two signal completions.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/math/quaternion.h"
#include "core/seams/item_seams.h"
#include "shape/edittool.h"

#include <cmath>
#include <strings.h>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kLineAmmoBag = 2630;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

CXForm xf(const CVector& p, const CVector& angles) {
    CXForm out;
    xformFromAngles(out, p, angles);
    return out;
}

struct SKindPose {
    int kind;
    CVector posA, anglesA, posB, anglesB;
    int blendState; // -1: one pose
};

const SKindPose kKindPoses[] = {
    {1,
     {0.53949f, -0.23585f, -0.41237f},
     {0.1916f, 2.2981f, 0.96962f},
     {0.40292f, 0.09501f, 0.26139f},
     {-0.41443f, 0.93426f, 1.83791f},
     kLayerCoatPocket},
    {2,
     {0.41254f, -0.09579f, -0.23319f},
     {0.18301f, 2.24986f, 1.66375f},
     {0.48385f, 0.07298f, 0.07315f},
     {-0.288645f, 1.34731f, 1.72744f},
     kLayerCoatPocket},
    {4,
     {0.33426f, -0.18522f, -0.40942f},
     {0.19217f, 2.30755f, 1.6361f},
     {0.38116f, 0.06921f, -0.22539f},
     {-0.46444f, 1.15525f, 1.77515f},
     kLayerCoatPocket},
    {7,
     {0.41478f, -0.16167f, -0.4899f},
     {-0.09008f, -0.24292f, 0.64905f},
     {0.3037f, 0.06498f, -0.27345f},
     {0.30057f, -0.13305f, 0.64525f},
     kLayerEmpty},
    {3, {0.23834f, -0.06568f, 0.03351f}, {-0.74373f, 0.69349f, -0.80835f}, {}, {}, -1},
    {5, {0.17933f, -0.06116f, 0.07866f}, {-0.00124f, 1.57504f, 1.58617f}, {}, {}, -1},
    {6, {0.2f, -0.03f, -0.3f}, {0.0f, 0.0f, 1.8f}, {}, {}, -1},
    {8, {0.22f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, {}, {}, -1},
    {13, {0.23f, -0.1f, -0.4f}, {0.0f, kPi / 2, kPi / 2}, {}, {}, -1},
};

struct SPropPose {
    const char* model;
    CVector position, angles;
};

const SPropPose kPropPoses[] = {
    {"SHOVEL.KFM", {0.25f, -0.1f, 0.0f}, {0.0f, 1.5f, 0.18f}},
    {"WOOD_BOWL.KFM", {0.2f, -0.08f, 0.0f}, {0.0f, -2.1f, -1.75f}},
    {"JOURNAL.KFM", {0.2f, -0.16f, 0.0f}, {0.0f, 0.0f, 3.2f}},
};

} // namespace

CXForm CRook::getCarryObjToBodyXForm(int hand) {
    CVantorActor* held = hand >= 0 && hand < kCharacterHands ? hands[hand].actor.get() : nullptr;
    return computeCarryXForm(held, hand);
}

CXForm CRook::computeCarryXForm(CVantorActor* object, int hand) {
    const SRookBones& b = gRookBones;
    const int handBone = hand == 0 ? b.lHand : b.rHand;
    const CXForm handXForm = boneXForm(handBone);
    const CXForm rightHand = boneXForm(b.rHand);
    if (CWeapon* gun = as<CWeapon>(object)) {
        const int kind = gun->weaponKind;
        if (kind == 12)
            return multiplyXForm(xf({0.25f, -0.13f, 0.0f}, {-0.5f * leftArmAim.v[2], kPi / 2, 0.0f}),
                                 rightHand);
        for (const SKindPose& pose : kKindPoses) {
            if (pose.kind != kind) continue;
            CXForm placement = xf(pose.posA, pose.anglesA);
            if (pose.blendState >= 0)
                placement = interpolateXForm(placement, xf(pose.posB, pose.anglesB),
                                             1.0f - layerWeight(pose.blendState));
            return multiplyXForm(placement, kind == 13 ? rightHand : handXForm);
        }
        const float side = hand == 0 ? -1.0f : 1.0f;
        const CVector offset = hand == 0 ? gRookLeftHandGun : gRookRightHandGun;
        const CXForm placement =
            multiplyXForm(multiplyXForm(xformFromRotationY(side * kPi / 2), xformFromRotationX(kPi / 2)),
                          xf(offset, {0, 0, 0}));
        return multiplyXForm(placement, handXForm);
    }
    if (object && layerActionIndex == 9) {
        const CVector l = getXFormTranslation(boneXForm(b.lHand));
        const CVector r = getXFormTranslation(rightHand);
        const CVector m = (l + r) * 0.5f;
        const CBoundingBox3D box = object->getLocalBox();
        const CVector seat(m.x, m.y - (box.max.y - box.min.y) + gripOffset(object), m.z + 0.333f);
        CXForm result = xformTranslation(seat);
        if (carryFromFarSide == 1) result = multiplyXForm(xformFromRotationY(kPi), result);
        return result;
    }
    CVector centre(0, 0, 0), angles(0, 0, 0);
    if (CLightActor* light = as<CLightActor>(object)) {
        const CBoundingBox3D box = light->getLocalBox();
        centre = (box.min + box.max) * 0.5f;
        if (light->lightType == 2 || light->lightType == 3) {
            centre.y = box.max.y;
        } else if (light->lightType == 1) {
            centre.z = 0.3f * box.max.z + 0.7f * box.min.z;
            const CXForm turn = hand == 0   ? xformFromRotationY(-kPi / 2)
                                : hand == 1 ? xformFromRotationY(kPi / 2)
                                            : xformTranslation({0, 0, 0});
            angles = xformToAngles(multiplyXForm(turn, handXForm));
        } else {
            FATAL("Don't know how to carry light %s", light->name);
        }
    }
    if (object && object->classifyShape() != 0) {
        const CXForm a = xf({0.41478f, -0.16167f, -0.4899f}, {-0.09008f, -0.24292f, 0.64905f});
        const CXForm bb = xf({0.38539f, -0.0122f, -0.49418f}, {0.30057f, -0.13305f, 0.64525f});
        angles =
            xformToAngles(multiplyXForm(interpolateXForm(a, bb, 1.0f - layerWeight(kLayerEmpty)), handXForm));
    }
    if (CBoxActor* prop = as<CBoxActor>(object))
        for (const SPropPose& pose : kPropPoses)
            if (strcasecmp(prop->model.getModelName(), pose.model) == 0)
                angles = xformToAngles(multiplyXForm(xf(pose.position, pose.angles), rightHand));
    const CVector holdLocal = hand == 0   ? CVector(-0.4f, 0, 0)
                              : hand == 1 ? CVector(0.4f, 0, 0)
                                          : CVector(0, 0, 0);
    const CVector hold = transformPoint(holdLocal, handXForm);
    CXForm result = xf(hold, angles);
    const CVector shift = hold - transformPoint(centre, result);
    result.t(0) += shift.x;
    result.t(1) += shift.y;
    result.t(2) += shift.z;
    return result;
}

void CRook::releaseHand(int hand, const CVector* releaseVector) {
    mainHeroReleaseHand(*this, weapon, hand, releaseVector);
}

void CRook::dropHeldActor(CVantorActor* actor) {
    mainHeroDropHeldActor(*this, weapon, actor);
}

int CRook::canPickUp(CVantorActor* actor, int kind, float* bestDistance) {
    if (!actor) return 0;
    const CVector inObject = actor->worldToLocal(position);
    if (kind == 1) {
        if (hands[0].actor.get()) return 0;
        const float length = inObject.length();
        if (length > 0.0f && inObject.z / length > 0.0f) return 0;
    } else if (kind >= 2 && kind <= 4) {
        if (hands[1].actor.get()) return 0;
        if ((kind == 3 || kind == 4) && actor->canBePickedUpBy(this) == 4 && std::fabs(inObject.x) > 1.0f)
            return 0;
        // The approach angle compared with 20.0 radians never refuses.
    } else {
        return 0;
    }
    const CVector reach = localToWorld(CVector(0, 3.0f, 2.0f));
    const CBoundingBox3D box = actor->getLocalBox();
    const CVector target = actor->localToWorld((box.min + box.max) * 0.5f);
    const CVector d = target - reach;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (std::fabs(d.y) > 5.0f || horizontal > 1.5f || horizontal > *bestDistance) return 0;
    *bestDistance = horizontal;
    return 1;
}

void CRook::takeAmmoBoxContents() {
    CVantorActor* object = objectToPickUp.get();
    if (!object) return;
    if (actionPending != kPendingPickUp)
        CEditorTools::showWarning("actionPending = %d\nrook line %d", actionPending, kLineAmmoBag);
    if (CAmmoBox* bag = as<CAmmoBox>(object)) bag->giveContents(&inventories[0]);
    actionPending = kPendingStash;
    objectToPickUp = nullptr;
}

void CRook::dropWeaponFromRightHand() {
    if (weapon.get() && hands[1].actor == weapon.get()) weapon = nullptr;
    releaseHand(1, nullptr);
    modelInstance.setDesiredState(kRookStand, 1);
}
