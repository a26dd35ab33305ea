// The hero's action button: the searches that find what the button would do now, carrying the found
// action out, the interactions it leaves pending, the use of the selected item and the automatic aim.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/character/hero_items.h"
#include "core/event/event_list.h"
#include "core/event/rule_list.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/destination.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "core/items/pickups.h"
#include "core/items/vehicle.h"
#include "core/set/set.h"
#include "engine/toolkit/edittool.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kSearchBox = 10.0f;      // every search looks this far on each axis
constexpr float kTalkReach = 5.0f;       // horizontal
constexpr float kTalkHeight = 4.0f;      // vertical
constexpr float kTalkCone = 0.349066f;   // 20 degrees either side of the heading
constexpr float kWideCone = 1.0472f;     // 60 degrees either side
constexpr float kDoorReach = 4.0f;       // horizontal, to the handle point
constexpr float kDoorHeight = 5.0f;      // vertical
constexpr float kPushReach = 1.2f;       // to the box's near face
constexpr float kPushCone = 0.610865f;   // 35 degrees
constexpr float kTurretSeatReach = 5.0f; // horizontal, hero to the seat
constexpr float kNoAimTarget = 9999.9f;
constexpr float kNoSearchYet = 1e30f;

template <class T> T* as(CVantorActor* actor) {
    // asActorOfType checks the type by hash, so an actor of another type comes out as null and
    // callers must test the result.
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// Angle of a hero-space point off straight ahead (+z), in [-pi, pi].
float offAxis(const CVector& local) {
    return std::atan2(local.x, local.z);
}

float horizontal(const CVector& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The limits are inclusive and form a cube: with a half size of 10, an offset of (10, 10, 10)
// passes though it is about 17.3 away.
int withinBox(const CVector& a, const CVector& b, float half) {
    return std::fabs(a.x - b.x) <= half && std::fabs(a.y - b.y) <= half && std::fabs(a.z - b.z) <= half;
}

// With no current set the result is null, and callers must test it before their loop.
const SSetActorList* listOrNull(SSetActorList CVantorSet::*list) {
    return gSet ? &(gSet->*list) : nullptr;
}

// The items a hero stows that mean the ravine has been searched.
int isRavineSupply(const char* name) {
    return !std::strcmp(name, "63Ravinammo01") || !std::strcmp(name, "63Ravinammo02") ||
           !std::strcmp(name, "63Ravinfood01");
}
} // namespace

// The order of the tests is the priority: the first search that succeeds ends it, however near a
// later kind might be. A result of 1 does not prove that an action was recorded, because
// findObjectToPush returns 1 without calling recordAction.
int CHero::findHeroAction(int flag) {
    clearHeroAction();
    actionSearchTimer = 0.0f;
    if (canDoHeroAction(eHeroActionActorSpecific) && findActorSpecificAction()) return 1;
    if (canDoHeroAction(eHeroActionTalkToCharacter) && findCharacterToTalkTo()) return 1;
    // Pick-ups are searched twice: everything except body parts here, and body parts last, so that
    // one lying at a door does not take the button from the door.
    if (canDoHeroAction(eHeroActionPickUp) && findObjectToPickUp("!CBodyPart")) return 1;
    if (canDoHeroAction(eHeroActionOpenDoor) && findDoorToOpen(flag)) return 1;
    if (canDoHeroAction(eHeroActionPullLever) && findLeverToPull()) return 1;
    if (canDoHeroAction(eHeroActionPushObject) && findObjectToPush()) return 1;
    if (canDoHeroAction(eHeroActionAimTurret) && findTurretToAim()) return 1;
    if (canDoHeroAction(eHeroActionPickUp)) return findObjectToPickUp("CBodyPart");
    return 0;
}

namespace {
int recordAction(CHero& hero, int type, CVantorActor* actor) {
    hero.heroActionType = type;
    hero.heroActionTarget = actor;
    hero.heroActionActor = actor;
    hero.actionSearchTimer = 0.0f;
    return 1;
}
} // namespace

// Asks each actor of the set for its distance to a probe point and keeps the nearest that offers
// an action.
int CHero::findActorSpecificAction() {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    const CBoundingBox3D box = getLocalBox();
    // The probe lies 1.5 ahead of the hero at the middle height of its box: with min.y 0 and max.y
    // 6 it is the local point (0, 3, 1.5).
    const CVector probe = localToWorld(CVector(0.0f, (box.min.y + box.max.y) * 0.5f, 1.5f));
    CVantorActor* best = nullptr;
    CVantorActor* bestTarget = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < list->count; ++i) {
        CVantorActor* actor = list->actors[i];
        if (!actor) continue;
        CVantorActor* target = actor;
        const float distance = actor->getActionDistance(this, probe, &target);
        // A negative distance means no action here. The first candidate is taken at any distance,
        // and a later one must be strictly nearer, so the earlier of equals stays.
        if (distance < 0.0f || (best && distance >= bestDistance)) continue;
        if (CWeapon* weapon = as<CWeapon>(actor); weapon && weapon->isSettling()) continue;
        best = actor;
        bestTarget = target;
        bestDistance = distance;
    }
    if (!best) return 0;
    recordAction(*this, eHeroActionActorSpecific, best);
    // Has to follow recordAction, which sets heroActionActor to the same actor as
    // heroActionTarget.
    heroActionActor = bestTarget;
    return 1;
}

int CHero::findCharacterToTalkTo() {
    const SSetActorList* list = listOrNull(&CVantorSet::characters);
    if (!list) return 0;
    CCharacter* best = nullptr;
    // Starting at the reach makes one comparison serve as limit and as nearest so far; a character
    // at exactly 5.0 is left out.
    float bestDistance = kTalkReach;
    for (int i = 0; i < list->count; ++i) {
        CCharacter* other = asCharacter(list->actors[i]);
        if (!other || other == this || !other->talkToMeEvent[0]) continue;
        const CVector d = other->position - position;
        if (std::fabs(d.y) > kTalkHeight) continue;
        const float distance = horizontal(d);
        if (distance >= bestDistance) continue;
        // The wrap matters near the half turn: with a heading of 3.1 and a direction of -3.1 the
        // raw difference is -6.2, but the real one is about 0.08, inside the cone.
        if (std::fabs(wrapAngle(std::atan2(d.x, d.z) - orient.y)) > kTalkCone) continue;
        best = other;
        bestDistance = distance;
    }
    return best ? recordAction(*this, eHeroActionTalkToCharacter, best) : 0;
}

// The class expression lets findHeroAction split the search. canPickUp makes the final choice: it
// gets the best distance by address, and the last actor it accepts is the one recorded.
int CHero::findObjectToPickUp(const char* classExpression) {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    CVantorActor* found = nullptr;
    float bestDistance = kNoSearchYet;
    for (int i = 0; i < list->count; ++i) {
        CVantorActor* actor = list->actors[i];
        if (!actor || actor == this || !withinBox(actor->position, position, kSearchBox)) continue;
        if (actor->getCarrier()) continue;
        const int kind = actor->canBePickedUpBy(this);
        if (!kind || !isActorOfClassName(actor, classExpression)) continue;
        if (canPickUp(actor, kind, &bestDistance)) found = actor;
    }
    return found ? recordAction(*this, eHeroActionPickUp, found) : 0;
}

// Finds the nearest door in state 0 whose open point is ahead of the hero. getMoveType is asked
// last and may refuse; a refused door leaves bestDistance alone, so a farther door can still be
// chosen.
int CHero::findDoorToOpen(int flag) {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    CDoor* best = nullptr;
    int bestMoveType = 0;
    float bestDistance = kDoorReach;
    for (int i = 0; i < list->count; ++i) {
        CVantorActor* actor = list->actors[i];
        if (!actor || !withinBox(actor->position, position, kSearchBox)) continue;
        CDoor* door = as<CDoor>(actor);
        if (!door || door->doorState != 0) continue;
        const CVector local = worldToLocal(door->openPoint);
        if (local.z <= 0.0f || std::fabs(offAxis(local)) > kWideCone || std::fabs(local.y) > kDoorHeight)
            continue;
        const float distance = horizontal(local);
        if (distance >= bestDistance) continue;
        const int moveType = door->getMoveType(this, flag);
        if (!moveType) continue;
        best = door;
        bestMoveType = moveType;
        bestDistance = distance;
    }
    if (!best) return 0;
    recordAction(*this, eHeroActionOpenDoor, best);
    // Kept for doHeroActionOf, where 1 opens the door at once and other values go through the key
    // check.
    heroActionDest.moveType = bestMoveType;
    return 1;
}

int CHero::findLeverToPull() {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    CLever* best = nullptr;
    float bestAngle = 0.0f;
    for (int i = 0; i < list->count; ++i) {
        CLever* lever = as<CLever>(list->actors[i]);
        if (!lever) continue;
        const CVector local = worldToLocal(lever->position);
        // The cone below still cuts corners off this window: local x=2, z=1 lies inside it, but
        // its angle of about 1.107 exceeds kWideCone.
        if (std::fabs(local.y) > 5.0f || local.z < 0.0f || local.z > 3.0f || std::fabs(local.x) > 3.0f)
            continue;
        const float angle = std::fabs(offAxis(local));
        if (angle > kWideCone || !lever->isSideAllowed(position)) continue;
        if (best && angle < bestAngle) continue; // the later of equals wins
        best = lever;
        bestAngle = angle;
    }
    return best ? recordAction(*this, eHeroActionPullLever, best) : 0;
}

// Takes the first box in list order that fits, not the nearest. Boxes that already have a pusher
// are skipped.
int CHero::findObjectToPush() {
    if (isCarrying()) return 0;
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i) {
        CBoxActor* box = as<CBoxActor>(list->actors[i]);
        if (!box || !box->canBePushed || box->pushedByActor.get()) continue;
        const CBoundingBox3D bounds = box->getLocalBox();
        const CVector half = (bounds.max - bounds.min) * 0.5f;
        const CVector local = worldToLocal(box->localToWorld((bounds.min + bounds.max) * 0.5f));
        // Subtracting the half diagonal of the footprint makes the turn of the box irrelevant. A 2
        // by 2 box has 1.414: with its centre 2.5 ahead, 1.086 remains and it is in reach. A box
        // behind passes here too, and the cone test refuses it.
        if (local.z - horizontal(half) > kPushReach) continue;
        if (local.y < 1.0f || local.y > 5.0f) continue;
        if (std::fabs(wrapAngle(offAxis(local))) > kPushCone) continue;
        // The search also runs every half second without the action button (to know what is at hand):
        // only a held button takes the box. Taken then, the update let go of it at once, without the
        // button, and the sliding sound started again at each search.
        if (!controls.fire) return 1;
        // Hero and box point at each other, and the sound handle stays on the box; stopPushing
        // undoes all three.
        pushedObject = box;
        box->pushedByActor = this;
        box->pushSfxHandle = box->playSfxFollow(box->pushSound);
        actionSearchTimer = 0.0f;
        return 1;
    }
    return 0;
}

int CHero::findTurretToAim() {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    if (!list) return 0;
    for (int i = 0; i < list->count; ++i) {
        CVantorActor* turret = list->actors[i];
        if (!turret || turret == this) continue;
        const CVector d = turret->position - position;
        if (std::fabs(d.y) > kSearchBox || horizontal(d) > kSearchBox) continue;
        if (std::fabs(wrapAngle(std::atan2(d.x, d.z) - orient.y)) > kWideCone) continue;
        // Positive z is in front of the turret, so the hero has to stand level with it or behind
        // it.
        if (turret->worldToLocal(position).z > 0.0f) continue;
        SManualAimInfo info;
        turret->getManualAimInfo(&info);
        if (!info.aimable || info.aimOperator) continue;
        // The seat lies on the turret's own z axis and turns with it: a seatZ of -3 puts it 3
        // behind the turret's origin.
        if (horizontal(turret->localToWorld(CVector(0.0f, 0.0f, info.seatZ)) - position) > kTurretSeatReach)
            continue;
        return recordAction(*this, eHeroActionAimTurret, turret);
    }
    return 0;
}

// Not part of findHeroAction's order: useCurrentItem calls it for the selected item. The item
// becomes the action's target, and the destination travels separately in heroActionDest, for
// doHeroActionOf to move the one to the other.
int CHero::findPlaceForObject() {
    const SSetActorList* list = listOrNull(&CVantorSet::setActors);
    CInventory& inventory = inventories[0];
    CVantorActor* item = inventory.currentItem[inventory.owner];
    if (!list || !item) return 0;
    for (int i = 0; i < list->count; ++i) {
        CActorDestination* destination = as<CActorDestination>(list->actors[i]);
        if (!destination || !destination->accepts(item)) continue;
        const CVector local = worldToLocal(destination->position);
        if (local.y < 1.0f || local.y > 6.0f || local.z < 0.5f || local.z > 3.0f || std::fabs(local.x) > 3.0f)
            continue;
        if (std::fabs(offAxis(local)) > kWideCone) continue;
        recordAction(*this, eHeroActionPlaceObject, item);
        heroActionDest.actor = destination;
        return 1;
    }
    return 0;
}

// Drops a pending action when one of its actors was deleted after it was recorded, and returns
// true so that the caller stops. doHeroActionOf asks this before it reads the target.
bool CHero::giveUpFreedAction() {
    // The place is only this action's when it is a placing.
    const bool placeFreed = heroActionType == eHeroActionPlaceObject && heroActionDest.actor.wasFreed();
    if (!heroActionTarget.wasFreed() && !heroActionActor.wasFreed() && !placeFreed) return false;
    clearHeroAction();
    return true;
}

namespace {

// The pending action carried out (the hero classes carry out pick-ups and pushes themselves), then cleared.
void doHeroActionOf(CHero& hero) {
    if (hero.giveUpFreedAction()) return;
    CVantorActor* target = hero.heroActionTarget;
    switch (hero.heroActionType) {
    case eHeroActionActorSpecific:
        if (!target) {
            CEditorTools::showError("CHero::doHeroAction - type=eHeroActionActorSpecific, but actor == NULL");
            break;
        }
        // A nonzero answer uses up the press, so the held button does not set off something else
        // as well.
        if (target->processActionButton()) hero.controls.fire = 0;
        break;
    case eHeroActionTalkToCharacter:
        if (CCharacter* other = asCharacter(target))
            gEventList.runScript(other->talkToMeEvent);
        else
            CEditorTools::showError("CHero::doHeroAction - type=eHeroActionTalkToCharacter, but actor is "
                                    "NULL or isn't a character");
        break;
    case eHeroActionOpenDoor: {
        CDoor* door = as<CDoor>(target);
        if (!door) {
            CEditorTools::showError(
                "CHero::doHeroAction - type=eHeroActionOpenDoor, but actor is NULL or isn't a door");
            break;
        }
        // The door's own rules come first: when one is true and runs, the normal opening and the
        // key check are skipped.
        if (door->openRules.runFirstTrueRule()) break;
        if (hero.heroActionDest.moveType == 1) {
            door->triggerOpenEvent();
        } else {
            // openDoorWithKey works on doorToOpen and clears it, so it has to be set before the
            // call.
            hero.doorToOpen = door;
            hero.openDoorWithKey();
        }
        break;
    }
    case eHeroActionPlaceObject:
        if (!target)
            CEditorTools::showError("CHero::doHeroAction - type=eHeroActionPlaceObject, but actor is NULL");
        else if (!hero.heroActionDest.actor)
            CEditorTools::showError(
                "CHero::doHeroAction - type=eHeroActionPlaceObject, but destActor is NULL");
        else
            target->setPositionAndOrient(hero.heroActionDest.actor->position,
                                         hero.heroActionDest.actor->orient);
        break;
    case eHeroActionPullLever: {
        gConsole->printf("CHero::doHeroAction - pull lever\n");
        hero.controls.fire = 0;
        CLever* lever = as<CLever>(target);
        if (!lever) {
            CEditorTools::showError(
                "CHero::doHeroAction - type=eHeroActionPullLever, but actor is NULL or isn't a lever");
            break;
        }
        if (lever->rules.runFirstTrueRule()) break;
        hero.leverToPull = lever;
        hero.toggleLeverNow();
        break;
    }
    case eHeroActionAimTurret:
        if (!target) {
            CEditorTools::showError("CHero::doHeroAction - type=eHeroActionAimTurret, but actor == NULL");
            break;
        }
        // The turret can refuse. operatedTurret is set once it agrees, since releaseTurret calls
        // stopManualAim on whatever is stored there.
        if (target->startManualAim(&hero)) hero.operatedTurret = target;
        break;
    default: // pick-ups and pushes are carried out by the hero classes
        break;
    }
    // Each case that breaks comes here, error cases included, so a bad action is not reported
    // again on the next call.
    hero.clearHeroAction();
}

// The heroes' side of what a hero asks of the classes: its inventory's body and its pending action, lent
// at start-up.
class CHeroItemsOfHeroes final : public CHeroItems {
  public:
    void clearInventory(CInventory& inventory) override { inventory.clear(); }
    void resetInventory(CInventory& inventory) override { inventory.reset(); }
    void setupInventoryItems(CInventory& inventory) override { inventory.setupItems(); }
    void removeInventoryKeys(CInventory& inventory, int mask) override { inventory.removeKeys(mask); }
    void saveInventory(CInventory& inventory, COutStream* stream) override { inventory.save(stream); }
    void loadInventory(CInventory& inventory, CInStream* stream) override { inventory.load(stream); }
    void doHeroAction(CHero& hero) override { doHeroActionOf(hero); }
};

// constinit makes the object ready before any dynamic initializer runs, including the one below
// that hands out its address.
constinit CHeroItemsOfHeroes gHeroItemsOfHeroes;
// The comma expression is there for its side effect, the call of setHeroItems during
// initialization; nothing reads the bool.
[[maybe_unused]] const bool gHeroItemsLent = (setHeroItems(&gHeroItemsOfHeroes), true);

} // namespace

// Opens the pending door if a key in the first inventory fits, or plays its locked sound. useKey
// also accepts a key mask of 0, so such a door opens without a key. doorToOpen is cleared in both
// cases, and a later try must set it again.
void CHero::openDoorWithKey() {
    if (CDoor* door = as<CDoor>(doorToOpen.get())) {
        if (inventories[0].useKey(door->keyMask, 1))
            door->triggerOpenEvent();
        else
            door->playLockedSound();
    }
    doorToOpen = nullptr;
}

// Toggles the pending lever once: leverToPull is cleared afterwards, so a second call finds none
// and returns 0.
int CHero::toggleLeverNow() {
    gConsole->printf("CHero::toggleLeverNow\n");
    gConsole->printf("  current motion is %s\n",
                     modelInstance.getMotionList() ? modelInstance.getCurrentMotion()->name : "(none)");
    CLever* lever = as<CLever>(leverToPull.get());
    if (!lever) {
        gConsole->printf("  but no lever set!\n");
        return 0;
    }
    gConsole->printf("  toggling lever %s\n", lever->name);
    lever->toggle();
    leverToPull = nullptr;
    return 1;
}

// Returns whether the hand really holds the object afterwards. The local copy is needed for that
// comparison, because objectToPickUp is already cleared by then.
int CHero::pickUpPendingObject(int hand) {
    CVantorActor* object = objectToPickUp;
    if (!object) return 0;
    pickupObjectNow(hand, object, 0.1f, nullptr);
    objectToPickUp = nullptr;
    return hands[hand].actor.get() == object;
}

void CHero::stowHeldItem(int hand) {
    CVantorActor* actor = hands[hand].actor;
    if (!actor) return;
    // Has to come before addItem, which may merge the item into a held one and queue it for
    // deletion. The event is set even when the inventory turns out to be full.
    if (isRavineSupply(actor->name)) gEventList.setPersistentEvent("searchedravine", 1);
    // A full inventory refuses the item: it stays in the hand rather than floating with no holder.
    if (inventories[0].addItem(actor, 1)) hands[hand].actor = nullptr;
}

// Health, ammunition and boxes go straight to select. For anything else a drawn weapon stops the
// use, and a destination at hand makes findPlaceForObject record a placing instead, to be carried
// out by doHeroActionOf.
int CHero::useCurrentItem() {
    CInventory& inventory = inventories[0];
    CVantorActor* item = inventory.currentItem[inventory.owner];
    if (!item) return 0;
    const int usedAtOnce = as<CHealthItem>(item) || as<CAmmo>(item) || as<CBoxActor>(item);
    if (!usedAtOnce && (isWeaponDrawn() || findPlaceForObject())) return 0;
    return inventory.select(item);
}

// The box is released only if it still names this hero, so one taken over by another keeps its
// pusher and sound. pushedObject is cleared either way.
void CHero::stopPushing() {
    if (CBoxActor* box = as<CBoxActor>(pushedObject.get()); box && box->pushedByActor.get() == this) {
        box->pushedByActor = nullptr;
        killSfx(box->pushSfxHandle);
    }
    pushedObject = nullptr;
}

void CHero::releaseTurret() {
    if (CVantorActor* turret = operatedTurret) turret->stopManualAim(this);
    operatedTurret = nullptr;
}

// Picks the enemy with the smallest weighted distance, at any range and in any direction; a caller
// that needs a limit must apply it itself. Vehicles, their riders, the dead and the dormant are
// left out.
CVantorActor* CHero::findAimTarget(float* distance) {
    *distance = kNoAimTarget;
    const SSetActorList* list = listOrNull(&CVantorSet::enemies);
    if (!list) return nullptr;
    CVantorActor* best = nullptr;
    float bestWeighted = 0.0f;
    for (int i = 0; i < list->count; ++i) {
        CVantorActor* enemy = list->actors[i];
        if (!enemy || as<CVehicle>(enemy)) continue;
        if (ridesVehicle(enemy, nullptr)) continue; // a mobster in his car
        if (CCharacter* character = asCharacter(enemy); character && character->getDeathState() != 0)
            continue;
        if (enemy->isDormant()) continue;
        // The points themselves are not used here, just their number: an enemy that offers none is
        // no target.
        CVector points[kMaxTargetPoints];
        if (enemy->getTargetPoints(points) == 0) continue;
        const CVector d = enemy->position - position;
        // Height counts double: an enemy 4 ahead and 3 up gives 16 + 36 = 52, so about 7.2 instead
        // of 5, and loses to one 7 ahead on the level. The distance handed back is this weighted
        // one.
        const float weighted = d.x * d.x + 4.0f * d.y * d.y + d.z * d.z;
        if (best && weighted >= bestWeighted) continue;
        best = enemy;
        bestWeighted = weighted;
    }
    if (best) *distance = std::sqrt(bestWeighted);
    return best;
}
