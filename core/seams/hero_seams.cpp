/*
 * Supplies a minimal hero and a factory that falls back to it. On each process call the hero
 * updates its battery, looks for an action at intervals and, on fire, carries out the one found. A
 * pick-up passes through the hand into the inventory within that same call, while other actions go
 * to doHeroAction.
 */
#include "core/seams/hero_seams.h"

#include "platform/system.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CStandInHero, CHero, 1)

int32_t gSeamFaceDrawingMode = 0;

namespace {
constexpr float kSearchInterval = 0.5f;
constexpr float kPickUpReach = 2.0f;
} // namespace

CStandInHero::CStandInHero() {
    std::strcpy(modelInstance.savedMotionName, "STAND");
}

int CStandInHero::canPickUp(CVantorActor* actor, int kind, float* bestDistance) {
    if (kind != 2 && kind != 3) return 0;
    const CInventory& inventory = inventories[0];
    for (int i = 0; i < inventory.count; ++i)
        if (inventory.items[i] == actor) return 0; // the stand-in items do not know their carrier
    const float distance = (actor->position - position).length();
    // The caller's best distance is both limit and result: with 1.5 passed in, an object at 1.2 is
    // accepted and lowers it to 1.2, while one at exactly 1.5 is refused.
    if (distance >= kPickUpReach || distance >= *bestDistance) return 0;
    *bestDistance = distance;
    return 1;
}

void CStandInHero::process(float dt) {
    inventories[0].updateBattery(dt);
    actionSearchTimer += dt;
    if (actionSearchTimer > kSearchInterval) findHeroAction(0);
    if (!controls.fire || heroActionType == eHeroActionNone) return;
    if (heroActionType == eHeroActionPickUp) {
        // Taken at once, without a pick-up motion: into the hand, then straight into the inventory.
        CVantorActor* object = heroActionTarget;
        // The target was copied to a local first, so the steps below do not depend on what
        // clearing leaves in heroActionTarget.
        clearHeroAction();
        object->pickedUp(this);
        hands[0].actor = object;
        stowHeldItem(0);
        controls.fire = 0;
        return;
    }
    doHeroAction();
}

CHero* seamCreateHeroOfClass(const char* className) {
    SActorType* type = findActorType(className);
    // A registered type with no create function, or one not derived from CHero, also falls back.
    if (!type || !type->create || !actorTypeIsA(type, CHero::actorType.hash)) {
        platform::debugOutput("[seam] hero class not built: the stand-in hero is made\n");
        className = "CStandInHero";
    }
    return static_cast<CHero*>(asActorOfType(createActor(className), CHero::actorType.hash));
}
