/*
 * Counts what the current owner holds, and moves single items in and out of a hero's inventory. A
 * removed item goes back to the mission at the hero's position unless it is to be destroyed; a
 * skeleton key is made when none is held.
 */
#include "core/actor/hero_inventory.h"

#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/character/hero.h"
#include "core/items/pickups.h"

#include <cstring>

// A null inventory ends the loop at once and counts as 0.
int inventoryWeaponCount(CInventory* inventory) {
    int n = 0;
    for (int i = 0; inventory && i < inventory->count; ++i)
        if (inventory->owners[i] == inventory->owner &&
            isActorOfTypeHash(inventory->items[i], CWeapon::actorType.hash))
            ++n;
    return n;
}

int inventoryItemCount(CInventory* inventory) {
    int n = 0;
    for (int i = 0; inventory && i < inventory->count; ++i)
        if (inventory->owners[i] == inventory->owner &&
            !isActorOfTypeHash(inventory->items[i], CWeapon::actorType.hash))
            ++n;
    return n;
}

void removeItemFromHero(CVantorActor* hero, CVantorActor* item, int destroy) {
    CInventory* inventory = heroInventory(hero);
    if (!inventory || !item) return;
    inventory->removeItem(item, destroy);
    if (destroy) return;
    item->dropped(nullptr);
    item->position = hero->position;
    item->setIndex = hero->setIndex;
    item->updateOrientation();
    gMissionActors->addActor(item);
}

int giveSkeletonKey() {
    CInventory* inventory = localInventory();
    if (!inventory || inventory->findItemByName("Skeleton_key")) return 0;
    auto* key = static_cast<CKeyActor*>(createActor("CKeyActor"));
    key->setup();
    // All bits are set, so useKey finds a common bit with any lock mask other than 0.
    key->keyMask = -1;
    std::strcpy(key->name, "Skeleton_key");
    inventory->addItem(key, 0);
    return 1;
}
