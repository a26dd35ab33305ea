// The inventory a hero uses, for the callers that name a hero (scripts, events, the player controls and the
// cheat codes), and the counts and hand-backs they need.
#pragma once

class CInventory;
class CVantorActor;

// The hero's first inventory; null for an actor that is not a CHero.
CInventory* heroInventory(CVantorActor* hero);
// The local hero's first inventory; null without a local hero.
CInventory* localInventory();
// Weapons and other items of the current owner.
int inventoryWeaponCount(CInventory* inventory);
int inventoryItemCount(CInventory* inventory);
// Takes the item out; unless it is destroyed it is placed at the hero and handed back to the mission.
void removeItemFromHero(CVantorActor* hero, CVantorActor* item, int destroy);
// The cheat's skeleton key (a CKeyActor "Skeleton_key" fitting every lock): 0 when the local hero
// already has one or there is no local hero.
int giveSkeletonKey();
