/*
 * Answers for a playable character how its controls, pending interactions, grabs and
 * invulnerability affect the rest of the game, and stores that state. Item work goes through
 * heroItems() to an object lent at start-up, so no item kind is known here. Interactions exclude
 * one another: canDoHeroAction refuses while a pending reference is set. archive branches on the
 * block's version to read older layouts. The queries at the end walk the shared heroes list, whose
 * slots may be null.
 */
#include "core/character/hero.h"

#include "core/character/basic_enemy.h"
#include "core/character/hero_items.h"

#include "core/actor/hero_inventory.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/base/lent_service.h"
#include "core/model/motion.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CHero, CCharacter, kHeroVersion)

namespace {
constexpr int kOldKeyNames = 32;
constexpr int kKeyNameSize = 32;
constexpr float kNoSearchYet = 1e30f; // the action search timer after clearHeroAction

// constinit sets this up before any dynamic initialisation, so an early call of heroItems()
// already finds the do-nothing set.
constinit CLentWithDefault<CHeroItems> gHeroItems;

int hasMotionState(CCharacter& c, const char* state) {
    return c.hasModel() && c.modelInstance.getMotionList() &&
           c.modelInstance.getMotionList()->findState(state, 0) >= 0;
}

const char* currentMotionName(CCharacter& c) {
    if (!c.modelInstance.getMotionList()) return "(none)";
    return c.modelInstance.getCurrentMotion()->name;
}

// An owner index read from a hero block picks one of five owners; anything else would index past them.
void checkOwner(int value, const char* property) {
    if (value < 0 || value >= kInventoryOwners)
        FATAL("CHero::archive - %s %d is not an owner 0..4", property, value);
}

void inventoryBlock(CInventory& inventory) {
    if (propertyMode() == ePropSave)
        heroItems().saveInventory(inventory, propertyOutStream());
    else if (propertyMode() == ePropLoad)
        heroItems().loadInventory(inventory, propertyInStream());
}
} // namespace

CHeroItems& heroItems() {
    return gHeroItems.inUse();
}

void setHeroItems(CHeroItems* lent) {
    gHeroItems.lend(lent);
}

// A hero's inventories go with it; their items are the heroes' to clear.
CInventory::~CInventory() {
    // Runs for each inventory of a hero after the body of ~CHero, when the hero is already partly
    // destroyed, so clearInventory must not make virtual calls through the inventory's hero link.
    // A lent set must still be alive at this point.
    heroItems().clearInventory(*this);
}

CInventory* heroInventory(CVantorActor* hero) {
    auto* h = static_cast<CHero*>(asActorOfType(hero, CHero::actorType.hash));
    return h ? &h->inventories[0] : nullptr;
}

CInventory* localInventory() {
    CHero* hero = localHero();
    return hero ? &hero->inventories[0] : nullptr;
}

CHero* asHero(CVantorActor* actor) {
    return static_cast<CHero*>(asActorOfType(actor, CHero::actorType.hash));
}

CHero::CHero() {
    // The links are set first because resetInventory below already hands the first inventory to
    // the lent items.
    for (CInventory& inventory : inventories)
        inventory.hero = this;
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 1e6f;
    activityRadius = 1e6f;
    stepHeight = 1.6f;
    collisionTop = 6.0f;
    turnRate = 12.566371f;
    healthBarMode = 1;
    burnable = 0;
    // Inside a constructor this virtual call resolves to CHero::resetInventory; a subclass
    // override does not run here.
    resetInventory();
}

CHero::~CHero() {
    for (CHero*& slot : heroes)
        if (slot == this) slot = nullptr;
}

void CHero::setup() {
    CCharacter::setup();
    invulnerableTime = 0.0f;
    heroItems().setupInventoryItems(inventories[0]);
    clearHeroAction();
}

int CHero::isMoving() {
    const int death = getDeathState();
    if (death > 1) return 0;
    // A dying hero counts as moving and a dead one does not, whatever the controls say.
    if (death == 1) return 1;
    const SPlayerControls& c = controls;
    if (c.forward || c.back || c.fire || c.useItem || c.light || c.draw || c.reserved || c.spare) return 1;
    // Small axis values are ignored: a turn of 0.05 on the ground, with no key held, leaves the
    // hero not moving.
    if (std::fabs(c.strafe) > 0.1f || std::fabs(c.turn) > 0.1f || std::fabs(c.pitch) > 0.1f) return 1;
    return onGround ? 0 : 1;
}

int CHero::isPointInside(const CVector& localPoint, float margin) {
    // Answering 0 lets a blow pass through the hero. intersectSegment repeats this condition, and
    // the two must stay in step.
    if (gGameState->godMode || invulnerableTime != 0.0f) return 0;
    return CVantorActor::isPointInside(localPoint, margin);
}

int CHero::intersectSegment(const CVector& a, const CVector& b, CVector* outHit) {
    if (gGameState->godMode || invulnerableTime != 0.0f) return 0;
    return CVantorActor::intersectSegment(a, b, outHit);
}

void CHero::kill(int kind, const CVector* direction, float force) {
    // The hit tests above refuse while this is non-zero, so it is ended first to let the dying
    // body be hit again.
    invulnerableTime = 0.0f;
    CCharacter::kill(kind, direction, force);
}

int CHero::isFoe(CVantorActor* actor) {
    // An actor that is not a basic enemy counts as a foe too; only a basic enemy with allegiance 2
    // is left out.
    const CBasicEnemy* enemy = asBasicEnemy(actor);
    return enemy && enemy->allegiance == 2 ? 0 : 1;
}

int CHero::canBeGrabbedWithType(CVantorActor*, int type) {
    if (type != 0) return 1;
    return hasMotionState(*this, "GETGRABBED");
}

int CHero::canBeGrabbed(CVantorActor* by) {
    return canBeGrabbedWithType(by, 0);
}

int CHero::startGettingGrabbed(CVantorActor* by, int type) {
    if (!by) return 0;
    gConsole->printf("CHero::startGettingGrabbed by %s, type %d\n", by->name, type);
    gConsole->printf("  current motion is %s\n", currentMotionName(*this));
    if (type == 0) {
        // The plain state is required even when the front and back ones exist, since canBeGrabbed
        // and stopGettingGrabbed test for it. Other grab types skip this block and are recorded
        // without a motion.
        if (!hasMotionState(*this, "GETGRABBED")) return 0;
        if (hasMotionState(*this, "GETGRABBED_FRONT"))
            modelInstance.setDesiredStateByName(
                worldToLocal(by->position).z > 0 ? "GETGRABBED_FRONT" : "GETGRABBED_BACK", 1);
        else
            modelInstance.setDesiredStateByName("GETGRABBED", 1);
    }
    gConsole->printf("  We are grabbed\n");
    grabbedBy = by;
    grabbedType = type;
    return 1;
}

int CHero::stopGettingGrabbed() {
    if (grabbedBy.get()) {
        gConsole->printf("CHero::stopGettingGrabbed by %s, type %d\n", grabbedBy->name, grabbedType);
        if (createStatus == kActorAlive && hasMotionState(*this, "GETGRABBED")) {
            const int state = modelInstance.getMotionList()->findState("GETGRABBED", 0);
            // With no weight left the grab state has no part in the pose, so the motion now
            // playing is not interrupted.
            if (modelInstance.getStateWeight(state) > 0.0f) modelInstance.setDesiredStateByName("STAND", 0);
        }
    }
    return CCharacter::stopGettingGrabbed();
}

void CHero::resetInventory() {
    heroItems().resetInventory(inventories[0]);
}

void CHero::resetForMission() {
    // The references are only dropped: stopGettingGrabbed does not run, so the reset itself asks
    // for no stand motion.
    doorToOpen = nullptr;
    objectToPickUp = nullptr;
    pushedObject = nullptr;
    leverToPull = nullptr;
    ladderToClimb = nullptr;
    operatedTurret = nullptr;
    activeInteraction = nullptr;
    grabbedBy = nullptr;
    removeKeys(-1);
    // Called while the hands still hold their references; they are cleared just below.
    setWeaponDrawn(0);
    for (SCarryHand& hand : hands)
        hand.actor = nullptr;
}

void CHero::toggleHeadView() {
    gGameState->setHeadView(!gGameState->headView);
}

int CHero::canPickUp(CVantorActor*, int, float*) {
    return 0;
}

void CHero::setInventoryIndex(int index) {
    if (index < 0 || index >= kInventoryOwners) {
        gConsole->printf("setInventoryIndex - %d is not an owner 0..4\n", index);
        return;
    }
    // The owner index is held twice, in the inventory and in the hero, and archive stores both, so
    // they are changed together.
    inventories[0].owner = index;
    HeroInventoryIndex = index;
}

void CHero::removeKeys(int mask) {
    heroItems().removeInventoryKeys(inventories[0], mask);
}

void CHero::clearHeroAction() {
    heroActionType = eHeroActionNone;
    heroActionTarget = nullptr;
    heroActionActor = nullptr;
    // The timer holds the seconds since the last search, so this huge value reads as a search long
    // overdue.
    actionSearchTimer = kNoSearchYet;
}

int CHero::canDoHeroAction(int type) {
    // A pending interaction blocks every type, even the two that are allowed with full hands
    // below.
    if (operatedTurret.get() || doorToOpen.get() || objectToPickUp.get() || pushedObject.get() ||
        leverToPull.get() || ladderToClimb.get() || activeInteraction.get())
        return 0;
    if (type > kMaxHeroActionType) return 0;
    if (type == eHeroActionActorSpecific || type == eHeroActionTalkToCharacter) return 1;
    // With something carried and nothing pending, type 2 (talk) is allowed and type 3 (open door)
    // is refused.
    return isCarrying() ? 0 : 1;
}

void CHero::doHeroAction() {
    heroItems().doHeroAction(*this);
}

void CHero::setHeroTask(int task) {
    AITask = task;
    // Input left from the previous task would go on steering the hero, so the whole record returns
    // to its defaults.
    controls = SPlayerControls{};
}

void CHero::archive() {
    // Each property is read only for the versions that have it, and the order of the calls is part
    // of the layout. A version 12 block, for example, gives the base data, motion and part state,
    // control type, pending objects, task and gas mask, then the first inventory, but no goggles
    // and no owner table.
    const int version = loadedVersion;
    CInventory& first = inventories[0];
    // These blocks hold the plain actor data instead of the character's, so CCharacter::archive
    // must not run on them.
    if (version <= 3) {
        CVantorActor::archive();
        if (version >= 2) propMotionState(&modelInstance, "motion state");
        if (version >= 3) {
            propPartStatus(&modelInstance, "partStatus");
            propActorRef(&grabbedBy, "grabbedBy");
            propFloat(&hitPoints, "hitPoints");
        }
        return;
    }
    CCharacter::archive();
    propMotionState(&modelInstance, "motion state");
    propPartStatus(&modelInstance, "partStatus");
    // From version 8 on, this function leaves the grab fields alone. Older blocks carry no type,
    // so 0 is set.
    if (version < 8) {
        propActorRef(&grabbedBy, "grabbedBy");
        grabbedType = 0;
    }
    if (version >= 5) propInt(&controlType, "controlType");
    if (version >= 7) {
        propActorRef(&objectToPickUp, "objectToPickUp");
        propActorRef(&doorToOpen, "doorToOpen");
        propActorRef(&leverToPull, "leverToPull");
        propActorRef(&ladderToClimb, "ladderToClimb");
        propActorRef(&pushedObject, "pushedObject");
    }
    if (version == 10) {
        // Read into a local and dropped, as are the key names below; the calls remain so that old
        // blocks are still read through.
        int keys = 0;
        propInt(&keys, "keys");
    }
    if (version >= 8 && version <= 10) {
        for (int i = 0; i < kOldKeyNames; ++i) {
            char description[32];
            char dropped[kKeyNameSize] = "";
            std::snprintf(description, sizeof description, "keyNameList[%d]", i);
            propString(dropped, sizeof dropped, description);
        }
    }
    if (version >= 9) propInt(&AITask, "AITask");
    if (version >= 12) propInt(&isWearingGasMask, "isWearingGasMask");
    if (version >= 13) propInt(&isWearingGoggles, "isWearingGoggles");

    // Shared by both layouts below, which place it differently: after the inventories in versions
    // 15 and 16, before the inventory from 17 on.
    const auto ownerTable = [&] {
        propInt(&HeroInventoryIndex, "HeroInventoryIndex");
        checkOwner(HeroInventoryIndex, "HeroInventoryIndex");
        for (int& owner : first.owners) {
            propInt(&owner, "inventoryIndex");
            checkOwner(owner, "inventoryIndex");
        }
    };
    if (version >= 6 && version <= 16) {
        inventoryBlock(first);
        if (version >= 14) {
            inventoryBlock(inventories[1]);
            inventoryBlock(inventories[2]);
        }
        if (version >= 15) ownerTable();
        if (version >= 16) {
            propInt(&first.owner, "InventoryIndex");
            checkOwner(first.owner, "InventoryIndex");
        }
    } else if (version >= 17) {
        // The owner data now comes first, and only the first inventory is stored; versions 14 to
        // 16 held all three.
        ownerTable();
        propInt(&first.owner, "InventoryIndex");
        checkOwner(first.owner, "InventoryIndex");
        inventoryBlock(first);
    }
}

int localHeroDeathState() {
    CHero* hero = localHero();
    return hero ? hero->getDeathState() : 0;
}

CHero* closestHeroToPoint(const CVector& point) {
    CHero* best = nullptr;
    float bestDistance = 0.0f;
    for (CHero* hero : heroes) {
        // ~CHero clears its slots without closing the gap, so a null can stand before a living
        // hero.
        if (!hero) continue;
        const float distance = (hero->position - point).length();
        if (!best || distance < bestDistance) {
            best = hero;
            bestDistance = distance;
        }
    }
    if (!best) FATAL("closestHeroToPoint - no heros!");
    return best;
}

int isHeroNearPoint(const CVector& point, float radius) {
    for (CHero* hero : heroes)
        if (hero && (hero->position - point).length() < radius) return 1;
    return 0;
}

int isHeroInCylinder(const CVector& point, float radius, float halfHeight) {
    for (CHero* hero : heroes) {
        if (!hero) continue;
        CVector d = hero->position - point;
        // The height limit is inclusive and the radius is not: a hero 3 up and 4 aside is inside
        // for halfHeight 3 and radius 5, but outside for radius 4.
        if (std::fabs(d.y) > halfHeight) continue;
        d.y = 0.0f;
        if (d.length() < radius) return 1;
    }
    return 0;
}
