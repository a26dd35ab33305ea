// The main hero's action button: when no weapon is wished the fire control looks for something to do
// (an actor's own action, talking, a pick-up, a door, a lever, a push, a turret) and the hero carries it
// out with his own door, pick-up and lever motions; an inventory item used before a place that takes it is
// set there with his placing motion.
#include "core/base/console.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "engine/toolkit/edittool.h"

namespace {

constexpr float kCrateLiftHeight = 2.5f; // a crate centred higher is taken off a shelf
constexpr float kWaistHeight = 2.0f;     // an object centred higher is taken at the waist
constexpr float kWholePose = 0.999f;
constexpr float kLayerFree = 0.99f;

// Pick-up kinds, as the object answers canBePickedUpBy.
constexpr int kPickRummage = 1;
constexpr int kPickLight = 2;
constexpr int kPickHeld = 3;
constexpr int kPickHeavy = 4;

// The door motions by the side the hero stands on.
constexpr int kDoorMotions[] = {31, 32, 29, 30}; // move types 2, 3, 4 and 5

} // namespace

void CRook::handleActionButton() {
    if (!controls.fire || actionPending != kPendingNone) return;
    if (tryStartToss()) return;
    if (gunDrawn || flashlightRaise > 0.0f) return;
    if (findHeroAction(1))
        doHeroAction();
    else
        controls.fire = 0;
}

int CRook::canDoHeroAction(int type) {
    if (actionPending != kPendingNone || gunDrawn) return 0;
    float onFeet = 0.0f;
    for (int state : {kRookStand, kRookWalk, kRookRun, kRookStrafeLeft, kRookStrafeRight})
        onFeet += stateWeight(state);
    const bool handsFree = layerWeight(kLayerEmpty) >= kLayerFree;
    switch (type) {
    case eHeroActionPickUp:
        if (!handsFree || !(onFeet > kWholePose)) return 0;
        break;
    case eHeroActionOpenDoor:
        if (!(onFeet > kWholePose)) return 0;
        break;
    case eHeroActionPlaceObject:
    case eHeroActionPullLever:
    case eHeroActionPushObject:
    case eHeroActionAimTurret:
    case 10:
    case 11:
        if (!handsFree) return 0;
        break;
    default:
        break;
    }
    return CHero::canDoHeroAction(type);
}

void CRook::doHeroAction() {
    if (giveUpFreedAction()) return;
    CVantorActor* target = heroActionTarget;
    switch (heroActionType) {
    case eHeroActionActorSpecific:
    case eHeroActionTalkToCharacter:
    case eHeroActionAimTurret:
        CHero::doHeroAction(); // clears the pending action itself
        return;
    case eHeroActionOpenDoor: {
        controls.fire = 0;
        auto* door = static_cast<CDoor*>(asActorOfType(target, CDoor::actorType.hash));
        if (!door) {
            CEditorTools::showError(
                "CHero::doHeroAction - type=eHeroActionOpenDoor, but actor is NULL or isn't a door");
            break;
        }
        doorToOpen = door;
        if (door->openRules.runFirstTrueRule()) {
            doorToOpen = nullptr;
            break;
        }
        const int moveType = heroActionDest.moveType;
        if (moveType <= 0) {
            doorToOpen = nullptr;
        } else if (moveType == 1 || moveType > 5) {
            openDoorWithKey();
        } else {
            actionPending = kPendingDoor;
            modelInstance.setDesiredState(kDoorMotions[moveType - 2], 1);
        }
        break;
    }
    case eHeroActionPickUp: {
        if (!target) break;
        objectToPickUp = target;
        const int kind = target->canBePickedUpBy(this);
        const CBoundingBox3D box = target->getLocalBox();
        carryBoxMin = box.min;
        carryBoxMax = box.max;
        carryCentre = worldToLocal(target->localToWorld((box.min + box.max) * 0.5f));
        int motion = -1;
        if (kind == kPickRummage) {
            motion = kRookOpenAmmoBag;
            gConsole->printf("Rummaging %s\n", target->name);
        } else if (kind == kPickHeavy) {
            carryFromFarSide = target->worldToLocal(position).z > 0.0f ? 1 : 0;
            if (carryCentre.y <= kCrateLiftHeight) {
                motion = kRookLiftCrate;
                gConsole->printf("Picking up heavy %s crate\n", target->name);
            } else {
                motion = kRookCrateOffShelf;
                carryCentre = worldToLocal(target->position);
                gConsole->printf("Picking up heavy %s shelf\n", target->name);
            }
        } else if (kind == kPickLight || kind == kPickHeld) {
            if (carryCentre.y <= kWaistHeight) {
                motion = kRookPickUpGround;
                gConsole->printf("Picking up %s off ground\n", target->name);
            } else {
                motion = kRookPickUpWaist;
                gConsole->printf("Picking up %s waist level\n", target->name);
            }
        } else {
            objectToPickUp = nullptr;
            break;
        }
        modelInstance.setDesiredState(motion, 1);
        actionPending = kPendingPickUp;
        break;
    }
    case eHeroActionPullLever: {
        gConsole->printf("CRook::doHeroAction - pull lever\n");
        controls.fire = 0;
        auto* lever = static_cast<CLever*>(asActorOfType(target, CLever::actorType.hash));
        if (!lever) {
            CEditorTools::showError(
                "CRook::doHeroAction - type=eHeroActionPullLever, but actor is NULL or isn't a lever");
            break;
        }
        gConsole->printf("  lever = %s\n", lever->name);
        if (lever->rules.runFirstTrueRule()) break;
        leverToPull = lever;
        modelInstance.setDesiredState(kRookPullLever, 1);
        break;
    }
    case eHeroActionPlaceObject: {
        // The item leaves the inventory for the right hand and the placing motion sets it on the place at
        // the motion's release, as a carried object is placed.
        CVantorActor* place = heroActionDest.actor;
        if (!target) {
            CEditorTools::showError("CHero::doHeroAction - type=eHeroActionPlaceObject, but actor is NULL");
            break;
        }
        if (!place) {
            CEditorTools::showError(
                "CHero::doHeroAction - type=eHeroActionPlaceObject, but destActor is NULL");
            break;
        }
        if (!canDoHeroAction(eHeroActionPlaceObject)) break;
        mainHeroTakeDroppedItem(*this, target);
        putDownPos = place->position;
        putDownOrient = place->orient;
        actionPending = kPendingPlace;
        modelInstance.setDesiredState(kRookPlaceObject, 1);
        break;
    }
    default:
        // A push is started by the search itself, which records no action: the push motion is asked for
        // here, as the push step lets go of the box at once while that motion has no weight.
        if (pushedObject.get()) modelInstance.setDesiredState(kRookPush, 1);
        break;
    }
    clearHeroAction();
}
