// Where CRook's hands hold things: weapons by kind, a crate in both arms, lights, sticks and props; the
// hand releases that keep the worn weapon consistent, the reach test and two signal completions.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/ammo.h"
#include "engine/toolkit/edittool.h"

#include <cmath>

namespace {

// Settles where a held object sits, whether one can be taken and how it leaves the hand. Carry
// transforms and releases go through the shared main hero helpers, which get this hero's class
// data and worn weapon reference. The reach test and the two completions work on the same hands,
// and the completions hand over to the motion signals through actionPending.
constexpr int kLineAmmoBag = 2630;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

} // namespace

CXForm CRook::getCarryObjToBodyXForm(int hand) {
    // A hand index out of range gives a null object instead of reading past the array.
    CVantorActor* held = hand >= 0 && hand < kCharacterHands ? hands[hand].actor.get() : nullptr;
    return computeCarryXForm(held, hand);
}

CXForm CRook::computeCarryXForm(CVantorActor* object, int hand) {
    return mainHeroCarryXForm(*this, gRookClass, object, hand, leftArmAim.v[2], carryFromFarSide);
}

void CRook::releaseHand(int hand, const CVector* releaseVector) {
    mainHeroReleaseHand(*this, weapon, hand, releaseVector);
}

void CRook::dropHeldActor(CVantorActor* actor) {
    mainHeroDropHeldActor(*this, weapon, actor);
}

// bestDistance goes in as the limit and comes out as the new distance on success, so a scan over
// candidates ends with the nearest.
int CRook::canPickUp(CVantorActor* actor, int kind, float* bestDistance) {
    if (!actor) return 0;
    const CVector inObject = actor->worldToLocal(position);
    if (kind == 1) {
        if (hands[0].actor.get()) return 0;
        const float length = inObject.length();
        // Kind 1 is taken only from the object's z <= 0 side; the length check avoids dividing by
        // zero.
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
    // With a best of 0.9, a target 1.2 away is refused; with a best of 5.0 it passes and the best
    // becomes 1.2.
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
    // Signal 21 finds this code, stows the right hand and ends the action.
    actionPending = kPendingStash;
    objectToPickUp = nullptr;
}

void CRook::dropWeaponFromRightHand() {
    // Compared before the release, while the hand still holds the actor.
    if (weapon.get() && hands[1].actor == weapon.get()) weapon = nullptr;
    releaseHand(1, nullptr);
    modelInstance.setDesiredState(kRookStand, 1);
}
