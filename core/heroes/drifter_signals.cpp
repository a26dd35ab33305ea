// CDrifter's motion signals: footfalls, the hand closing on an object (every weapon is stashed), the
// release, the kick that frees him from the grabber, the fall cry, the stash, door and lever moments and the
// jump impulses. A code that does not match is reported in the toolkit's warning box and kept.
#include "core/actor/damage_info.h"
#include "core/actor/weapon.h"
#include "core/character/enemy.h"
#include "core/gore/gore.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "core/items/ammo.h"
#include "core/items/door.h"
#include "core/math/random.h"
#include "engine/toolkit/edittool.h"

namespace {

// Carries out what the playing motion asks for at its marked moments. advanceMotion passes signals
// to handleSignal, and the shared actionPending says which action is under way: a pick-up signal
// ends kPendingPickUp and, for a weapon, starts kPendingStash, which signal 21 ends. When the code
// does not match, a warning is shown and the handler still goes on. The as helper gives an actor
// as the wanted type, and its callers here test the result for null.
template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// The source lines the warnings name.
constexpr int kLineReleaseCode = 1882;
constexpr int kLinePickUpCode = 1912;
constexpr int kLinePickUpNull = 1918;
constexpr int kLineWeaponCode = 1948;
constexpr int kLineStashCode = 1980;
constexpr int kLineDoorCode = 2063;
constexpr int kLineDoorNull = 2069;

} // namespace

void CDrifter::warnPending(int line) {
    CEditorTools::showWarning("actionPending = %d\ndrifter line %d", actionPending, line);
}

void CDrifter::advanceMotion(float dt) {
    mainHeroAdvanceMotion(*this, dt, [this](int signal) { handleSignal(signal); });
}

void CDrifter::handleSignal(int signal) {
    switch (signal) {
    case 1:
    case 7:
        // A foot sounds only while one of these gaits has more than 0.4 of the blend, so a walk
        // fading out at 0.3 makes no step.
        if (onGround && (stateWeight(kRookWalk) > 0.4f || stateWeight(kRookRun) > 0.4f ||
                         stateWeight(kRookBackUp) > 0.4f))
            playFootstepAt(
                modelInstance.getBonePosition(signal == 1 ? gDrifterBones.lFoot : gDrifterBones.rFoot),
                stateWeight(kRookRun) > 0.4f ? 1.7f : 1.0f);
        break;
    case 2:
        pickUpSignal();
        break;
    case 3:
        releaseSignal();
        break;
    case 6:
        // The kick frees him: only the grabber is hurt.
        if (CEnemy* enemy = as<CEnemy>(grabbedBy.get())) {
            SDamageInfo damage;
            damage.amount = static_cast<float>(randomInt(10, 15));
            const CVector calf = localToWorld(modelInstance.getBonePosition(gDrifterBones.rCalf));
            damage.hitPoint = enemy->worldToLocal(calf);
            damage.attacker = this;
            enemy->takeHit(&damage);
            // The enemy's takeHit may have changed the amount, so blood and sound wait for what is
            // left; 12 points would give 2 + 1 = 3 to sprayBlood.
            if (damage.amount > 0.0f) {
                gGore.sprayBlood(calf, nullptr, static_cast<int>(damage.amount * 0.2f) + 1, enemy->bloodKind);
                playSfx("kick1.wav");
            }
        }
        // Cleared even if the grabber is no CEnemy, since updateHero withholds his controls while
        // it is set.
        grabbedBy = nullptr;
        break;
    case 17:
        playSfx("fall-1.wav");
        break;
    case 19:
        if (CVantorActor* object = objectToPickUp.get()) {
            if (actionPending != kPendingPickUp) warnPending(kLinePickUpCode);
            if (CAmmoBox* bag = as<CAmmoBox>(object)) bag->giveContents(&inventories[0]);
            actionPending = kPendingStash;
            // Cleared because updateHero withholds the controls as long as an object waits to be
            // picked up.
            objectToPickUp = nullptr;
        }
        break;
    case 21:
        if (hands[1].actor.get() && hands[1].actor == weapon.get()) weapon = nullptr;
        stowHeldItem(1);
        if (actionPending == kPendingStash)
            actionPending = kPendingNone;
        else
            warnPending(kLineStashCode);
        break;
    case 22:
        if (actionPending == kPendingDoor)
            actionPending = kPendingNone;
        else
            warnPending(kLineDoorCode);
        if (!doorToOpen.get())
            CEditorTools::showWarning("doorToOpen == NULL\ndrifter line %d", kLineDoorNull);
        {
            CDoor* door = as<CDoor>(doorToOpen.get());
            // Without a door, or when useKey refuses, opens is 0 and he goes back to standing once
            // openDoorWithKey has run.
            const int opens = door && inventories[0].useKey(door->keyMask, 0) ? 1 : 0;
            openDoorWithKey();
            if (!opens) modelInstance.setDesiredState(kRookStand, 1);
        }
        break;
    case 23:
        toggleLeverNow();
        break;
    case 24:
        break;
    case 666:
        // Set, not added, so an earlier fall speed is lost; with the gravity of 32 in physicsStep,
        // 10 upward is used up after about 0.31 seconds.
        speedVector.y = 10.0f;
        break;
    case 667:
        speedVector.y = 8.0f;
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

void CDrifter::pickUpSignal() {
    // The code is cleared before the object is checked, so an object that has vanished does not
    // leave him stuck in the pick-up.
    if (actionPending == kPendingPickUp)
        actionPending = kPendingNone;
    else
        warnPending(kLinePickUpCode);
    CVantorActor* object = objectToPickUp.get();
    if (!object) {
        CEditorTools::showWarning("Object to pick up is now NULL\ndrifter line %d", kLinePickUpNull);
        return;
    }
    const int kind = object->canBePickedUpBy(this);
    if (kind == 0) {
        objectToPickUp = nullptr;
        return;
    }
    if (kind == 4) {
        layerActionIndex = kDrifterHoldCrate;
        layerBlend = 0.0f;
    }
    if (kind == 2) {
        // Every weapon goes into the inventory on the stash signal; nothing is drawn at once.
        if (actionPending != kPendingNone) warnPending(kLineWeaponCode);
        // updateLayerActions also acts on this code: it brings the hand to the coat pocket and can
        // finish the stash there.
        actionPending = kPendingStash;
    }
    pickUpPendingObject(1);
}

void CDrifter::releaseSignal() {
    // Taken before the hand is emptied below, as the placing still needs it.
    CVantorActor* released = hands[1].actor.get();
    dropWeaponFromRightHand();
    if (actionPending == kPendingPlace) {
        if (released) released->setPositionAndOrient(putDownPos, putDownOrient);
        actionPending = kPendingNone;
    } else if (actionPending == kPendingPutDown) {
        actionPending = kPendingNone;
    } else {
        warnPending(kLineReleaseCode);
    }
    activeInteraction = nullptr;
    if (layerActionIndex == kDrifterHoldCrate) {
        layerActionIndex = 0;
        layerBlend = 0.0f;
    }
    if (released && weapon == released) weapon = nullptr;
}

void CDrifter::dropWeaponFromRightHand() {
    if (weapon.get() && hands[1].actor == weapon.get()) weapon = nullptr;
    releaseHand(1, nullptr);
    modelInstance.setDesiredState(kRookStand, 1);
    pickUpPause = 4.0f;
}
