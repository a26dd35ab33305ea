// CRook's motion signals: footfalls, the hand closing on an object, the release, the kick that breaks a
// grab, the stash, door and lever moments and the jump impulses. A body action (actionPending) ends at
// its signal; a code that does not match is reported in the toolkit's warning box and kept.
#include "core/actor/damage_info.h"
#include "core/actor/weapon.h"
#include "core/character/character.h"
#include "core/character/enemy.h"
#include "core/gore/gore.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/door.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/toolkit/edittool.h"

namespace {

constexpr float kKickRange = 8.0f;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// The source lines the warnings name.
constexpr int kLinePickUpCode = 2202;
constexpr int kLinePickUpNull = 2208;
constexpr int kLineWeaponCode = 2243;
constexpr int kLineReleaseCode = 2171;
constexpr int kLineStashCode = 2323;
constexpr int kLineDoorCode = 2418;
constexpr int kLineDoorNull = 2424;

} // namespace

void CRook::warnPending(int line) {
    CEditorTools::showWarning("actionPending = %d\nrook line %d", actionPending, line);
}

void CRook::advanceMotion(float dt) {
    mainHeroAdvanceMotion(*this, dt, [this](int signal) { handleSignal(signal); });
}

void CRook::handleSignal(int signal) {
    switch (signal) {
    case 1:
    case 7:
        footfall(signal);
        break;
    case 2:
        pickUpSignal();
        break;
    case 3:
        releaseSignal();
        break;
    case 6:
        kickSignal();
        break;
    case 15:
        if (CVantorActor* grabber = grabbedBy.get(); grabber && worldToLocal(grabber->position).z > 0.0f)
            playSfx("hit-gh[4,7].wav");
        break;
    case 17:
    case 24:
        break;
    case 19:
        takeAmmoBoxContents();
        break;
    case 21:
        // Only a pick-up that asked for it is stashed. One that took its weapon straight into use when the
        // hand closed (signal 2) leaves nothing to stash, and one taken to be held (a lantern) stays in the
        // hand: the motion's stash signal is then no mismatch and warns of nothing.
        if (actionPending == kPendingNone) break;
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
        if (!doorToOpen.get()) CEditorTools::showWarning("doorToOpen == NULL\nrook line %d", kLineDoorNull);
        {
            // The key test of openDoorWithKey: the door opens only with a fitting key.
            CDoor* door = as<CDoor>(doorToOpen.get());
            const int opens = door && inventories[0].useKey(door->keyMask, 0) ? 1 : 0;
            openDoorWithKey();
            if (!opens) modelInstance.setDesiredState(kRookStand, 1);
        }
        break;
    case 23:
        toggleLeverNow();
        break;
    case 666:
        speedVector.y = 10.0f;
        break;
    case 667:
        speedVector.y = 4.0f;
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

void CRook::footfall(int signal) {
    const CVector foot = modelInstance.getBonePosition(signal == 1 ? gRookBones.lFoot : gRookBones.rFoot);
    CVantorActor* ladder = ladderToClimb.get() ? ladderToClimb.get() : ladderToDescend.get();
    if (ladder) {
        playGroundSound(localToWorld(foot), ladder->getGroundType(), 1.0f);
        return;
    }
    if (!onGround) return;
    if (stateWeight(kRookRun) > 0.4f)
        playFootstepAt(foot, 1.7f);
    else if (stateWeight(kRookWalk) > 0.4f || stateWeight(kRookBackUp) > 0.4f)
        playFootstepAt(foot, 1.0f);
}

void CRook::pickUpSignal() {
    if (actionPending == kPendingPickUp)
        actionPending = kPendingNone;
    else
        CEditorTools::showWarning("actionPending = %d\nrook line %d", actionPending, kLinePickUpCode);
    CVantorActor* object = objectToPickUp.get();
    if (!object) {
        CEditorTools::showWarning("Object to pick up is now NULL\nrook line %d", kLinePickUpNull);
        return;
    }
    const int kind = object->canBePickedUpBy(this);
    if (kind == 0) {
        objectToPickUp = nullptr;
        return;
    }
    if (kind == 4) {
        layerActionIndex = 9;
        layerBlend = 0.0f;
    }
    if (kind != 2) {
        pickUpPendingObject(1);
        return;
    }
    if (actionPending != kPendingNone) warnPending(kLineWeaponCode);
    CWeapon* found = as<CWeapon>(object);
    if (!found || found->weaponKind == 0) {
        actionPending = kPendingStash;
        pickUpPendingObject(1);
        return;
    }
    const int kindOfWeapon = found->weaponKind;
    if (actionPending != kPendingNone && kindOfWeapon != 6 && kindOfWeapon != 8 && kindOfWeapon != 13) {
        pickUpPendingObject(1);
        return;
    }
    actionPending = kPendingNone;
    // The press that started the pick-up is used up: a fire control still held must not swing the
    // weapon the hand has only now closed on.
    controls.fire = 0;
    pickUpPendingObject(1);
    stowHeldItem(1);
    inventories[0].nextWeapon(found, 5, 1);
    gunDrawn = 1;
    layerActionIndex = 3;
    layerBlend = 1.0f;
    weapon = found;
}

void CRook::releaseSignal() {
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
    if (layerActionIndex == 9) {
        layerActionIndex = 0;
        layerBlend = 0.0f;
    }
    if (released && weapon == released) weapon = nullptr;
}

void CRook::kickSignal() {
    CVantorActor* grabber = grabbedBy.get();
    if (CEnemy* enemy = as<CEnemy>(grabber)) {
        SDamageInfo damage;
        damage.amount = static_cast<float>(randomInt(10, 15));
        const CVector calf = localToWorld(modelInstance.getBonePosition(gRookBones.rCalf));
        damage.hitPoint = enemy->worldToLocal(calf);
        damage.attacker = this;
        enemy->takeHit(&damage);
        if (damage.amount > 0.0f) {
            gGore.sprayBlood(calf, nullptr, static_cast<int>(damage.amount * 0.2f) + 1, enemy->bloodKind);
            playSfx("kick1.wav");
        }
    }
    // Enemies near the kicking hero (each machine of a network game has its own local hero).
    if (gSet) {
        const SSetActorList& enemies = gSet->enemies;
        for (int i = 0; i < enemies.count; ++i) {
            CVantorActor* other = enemies.actors[i];
            if (!other || (other->position - position).length() > kKickRange) continue;
            CCharacter* character = asCharacter(other);
            if (!character) continue;
            SDamageInfo push;
            push.amount = 5.0f;
            push.attacker = this;
            character->takeHit(&push);
        }
    }
    grabbedBy = nullptr;
}
