// The hero's inventory: adding with merges, removing, groups and cycles, using items, keys, the battery and
// the inventory block.
#include "core/actor/inventory.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/heroes/rook.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/cross.h"
#include "core/items/crossbow.h"
#include "core/items/dynamite.h"
#include "core/items/flame_thrower.h"
#include "core/items/gun.h"
#include "core/items/hand_lights.h"
#include "core/items/light_gun.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "support/message/message.h"
#include "support/stream/stream.h"
#include "wincore/input_name.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kTwoPi = 6.28318530718f;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

bool isA(const CVantorActor* actor, const SActorType& type) {
    return isActorOfTypeHash(actor, type.hash) != 0;
}

// Appends text to a fixed buffer, cutting at its end.
void append(char* buffer, size_t size, const char* text) {
    // Room for the terminator is kept: in a 16 byte buffer holding 10 characters at most 5 more go
    // in, and a full buffer stays as it is.
    const size_t used = std::strlen(buffer);
    if (used + 1 < size) std::snprintf(buffer + used, size - used, "%s", text);
}

} // namespace

// The group is an index into the class expressions, so the order of the table matters to callers:
// addItem and select pass 5 because it takes any weapon. Numbers outside 0..6 fit nothing, and
// that test must follow the length of the table.
int weaponFitsGroup(const CVantorActor* weapon, int group) {
    static const char* const groups[] = {
        "CGun",
        "CShotgun | CCrossbow | CTommyGun | CElephantGun | CRifle",
        "CFlameThrower | CLightGun",
        "CMelee & !CCross & !CSimpleCross",
        "CDynamite | CFlashlight",
        "CWeapon",
        "CSimpleCross | CCross",
    };
    if (group < 0 || group > 6) return 0;
    return isActorOfClassName(weapon, groups[group]) == 1 ? 1 : 0;
}

// Items the mission owns are just unlinked; others are destroyed. The flag is read on each turn of
// the loop, so it is cleared after it. The battery charge is not touched.
void CInventory::clear() {
    while (count > 0)
        removeItem(items[0], itemsOwnedByMission ? 0 : 1);
    for (int i = 0; i < kInventoryOwners; ++i)
        currentItem[i] = currentWeapon[i] = nullptr;
    itemsOwnedByMission = 0;
    destroyActor(scratchAmmo);
    scratchAmmo = nullptr;
    wornMask = nullptr;
    compassOn = 0;
    spsOn = 0;
}

// clear comes first, so the old scratch ammunition is destroyed before a new one takes its place.
// Each spin gets a random angle from 0 to two pi.
void CInventory::reset() {
    clear();
    for (float& spin : itemSpin)
        spin = static_cast<float>(crtRand()) / kCrtRandMax * kTwoPi;
    scratchAmmo = createActor("CAmmo");
    // The scratch is never placed: its model is bound when it first mirrors a weapon (syncAmmo), so a hero
    // needs no ammunition model before it holds a gun.
    lastAmmoCount = 0;
}

// Takes the actor over and returns 1, or returns 0 for a full inventory, the one refusal. After a
// 1 the actor may already be merged into a held entry and queued for deletion, so the caller must
// not go on using it. The order is change of carrier, announcement, merging, and then an entry of
// its own.
int CInventory::addItem(CVantorActor* actor, int announce) {
    if (count >= kMaxInventoryItems) return 0;
    if (actor->getCarrier() != hero) {
        actor->dropped(nullptr);
        if (hero) actor->pickedUp(hero);
    }
    // Merging can queue the actor for deletion, so the message with its name and count is built
    // before that. Heroes other than the local one, and letterbox mode, stay silent.
    if (hero && hero == localHero() && announce && gGameState->letterboxMode == 0) {
        char message[512];
        std::snprintf(message, sizeof message, "%s", translateMessage("You've found : "));
        if (CAmmo* ammo = as<CAmmo>(actor)) {
            char number[16];
            std::snprintf(number, sizeof number, "%d ", ammo->ammoCount);
            append(message, sizeof message, number);
        }
        append(message, sizeof message, getItemName(actor));
        char hint[512] = "";
        if (isA(actor, CGasMask::actorType)) {
            std::snprintf(hint, sizeof hint, "%s%s%s%s%s%s%s", translateMessage("Press "),
                          getInputName(gGameState->keyNextItem), translateMessage(" and "),
                          getInputName(gGameState->keyPrevItem),
                          translateMessage(" to cycle through your inventory.  Press "),
                          getInputName(gGameState->keyUseItem),
                          translateMessage(" to put on and off the mask."));
        } else if (isA(actor, CKeyActor::actorType)) {
            std::snprintf(hint, sizeof hint, "%s%s%s", translateMessage("With your guns put away, press "),
                          getInputName(gGameState->keyFire),
                          translateMessage(" to open a previously locked door."));
        }
        gGameState->showMessage(message, 10.0f);
        std::snprintf(hintText, sizeof hintText, "%s", hint);
        // The time grows with the width of the text: a width of 400 gives 10. Without a font it is
        // 0, and updateBattery then clears the text.
        hintTime = gDebugFont ? static_cast<float>(gDebugFont->textWidth(hintText)) * 0.025f : 0.0f;
    }
    if (CAmmo* ammo = as<CAmmo>(actor)) {
        ammo->setWeaponClass(ammo->weaponClassName);
        // Ammunition merges when owner, weapon class and ammoType all agree: 12 held and 6 found
        // become 18 in the held entry.
        for (int i = 0; i < count; ++i) {
            CAmmo* held = owners[i] == owner ? as<CAmmo>(items[i]) : nullptr;
            if (!held || std::strcmp(held->weaponClassName, ammo->weaponClassName) != 0 ||
                held->ammoType != ammo->ammoType)
                continue;
            held->ammoCount += ammo->ammoCount;
            gConsole->printf("Found existing ammo... adding count");
            gMissionActors->markActorToDelete(ammo, 1);
            return 1;
        }
        // Dynamite ammunition is turned into a weapon that inherits the count. The nested addItem
        // then merges it with held dynamite or gives it an entry; nothing was added since the test
        // for a full inventory, so there is room.
        if (std::strcmp(ammo->weaponClassName, "CDynamite") == 0) {
            auto* dynamite = static_cast<CWeapon*>(createActor("CDynamite"));
            gMissionActors->makeUniqueActorName(dynamite);
            dynamite->setup();
            dynamite->ammoCount = ammo->ammoCount;
            dynamite->pickedUp(hero);
            // The mission's lists may still hold the ammunition: it goes through the delete queue.
            gMissionActors->markActorToDelete(ammo, 1);
            gConsole->printf("Found dynamite.  Creating weapon for it.\n");
            addItem(dynamite, 1);
            return 1;
        }
    }
    // Health items merge whatever their names, by adding their use counts.
    if (CHealthItem* health = as<CHealthItem>(actor)) {
        for (int i = 0; i < count; ++i) {
            CHealthItem* held = owners[i] == owner ? as<CHealthItem>(items[i]) : nullptr;
            if (!held) continue;
            held->useCount += health->useCount;
            gMissionActors->markActorToDelete(health, 1);
            return 1;
        }
    }
    if (CWeapon* weapon = as<CWeapon>(actor)) {
        // Melee weapons do not merge: each gets its own entry. Returning here also skips the
        // automatic choice at the end, so a melee weapon does not become the current one by being
        // added.
        if (isA(weapon, CMelee::actorType)) {
            items[count] = weapon;
            owners[count++] = owner;
            gMissionActors->markActorToDelete(weapon, 0);
            weapon->addedToInventory(this);
            return 1;
        }
        const char* className = weapon->getActorType()->name;
        // Weapons merge when class and ammoType agree. One class can therefore have several
        // entries with different ammoTypes, and nextAmmoType moves between them.
        for (int i = 0; i < count; ++i) {
            CWeapon* held = owners[i] == owner ? as<CWeapon>(items[i]) : nullptr;
            if (!held || std::strcmp(held->getActorType()->name, className) != 0 ||
                held->ammoType != weapon->ammoType)
                continue;
            held->ammoCount += weapon->ammoCount;
            // 150 held and 100 found end as 200; the rest is lost.
            if (isA(held, CTommyGun::actorType) && held->ammoCount > 200) held->ammoCount = 200;
            gConsole->printf("Found same weapon, increasing ammoCount\n");
            gMissionActors->markActorToDelete(weapon, 1);
            return 1;
        }
    }
    // The entry has to be in the list before nextWeapon runs, because that searches items for the
    // preferred actor. An owner without a current weapon gets this one.
    items[count] = actor;
    owners[count++] = owner;
    gMissionActors->removeActor(actor);
    actor->addedToInventory(this);
    if (isA(actor, CWeapon::actorType) && !currentWeapon[owner]) nextWeapon(actor, 5, 1);
    return 1;
}

// References are cleared first, while the actor still exists. An actor that is not in the list is
// not destroyed, even with destroy set.
void CInventory::removeItem(CVantorActor* actor, int destroy) {
    gConsole->printf("Deleting: %s\n", actor ? actor->name : "(none)");
    // Every owner's entries go, so no owner keeps a removed (perhaps destroyed) actor.
    for (int o = 0; o < kInventoryOwners; ++o) {
        if (currentWeapon[o] == actor) currentWeapon[o] = nullptr;
        if (currentItem[o] == actor) currentItem[o] = nullptr;
    }
    if (wornMask == actor) wornMask = nullptr;
    for (int i = 0; i < count; ++i) {
        if (items[i] != actor) continue;
        // Both arrays move down together, because one index names an item and its owner. Indices a
        // caller holds to later entries are out of date after this.
        for (int j = i; j + 1 < count; ++j) {
            items[j] = items[j + 1];
            owners[j] = owners[j + 1];
        }
        items[--count] = nullptr;
        if (destroy) destroyActor(actor);
        return;
    }
}

CVantorActor* CInventory::findItemByName(const char* name) {
    for (int i = 0; i < count; ++i)
        if (owners[i] == owner && strcasecmp(items[i]->name, name) == 0) return items[i];
    return nullptr;
}

int CInventory::hasItemOfClass(const char* classExpression) {
    for (int i = 0; i < count; ++i)
        if (owners[i] == owner && isActorOfClassName(items[i], classExpression) == 1) return 1;
    return 0;
}

namespace {
// The -1 for no entry also goes into the saved inventory, where it means no current weapon.
int indexOf(CVantorActor* const* items, int count, const CVantorActor* actor) {
    if (!actor) return -1;
    for (int i = 0; i < count; ++i)
        if (items[i] == actor) return i;
    return -1;
}
// The place a cycle starts from: the current entry, or just before the first entry it may reach.
int cycleStart(int current, int count, int direction) {
    // With 5 entries and none current, forward starts at 4 so that the first step reaches 0, and
    // backward starts at 0 so that it reaches 4.
    if (current >= 0) return current;
    return direction > 0 ? count - 1 : 0;
}
int step(int index, int count, int direction) {
    // Adding count before the second remainder keeps the result in range: from 0 backward among 5,
    // -1 % 5 is -1, and -1 + 5 gives 4. count must not be 0; the callers step inside loops that do
    // not run then.
    return ((index + (direction > 0 ? 1 : -1)) % count + count) % count;
}
} // namespace

// Moves the owner's current weapon to the next entry that fits the group, wrapping at the ends.
// With a preferred actor nothing but that actor is accepted, which is how addItem and select
// choose a given weapon.
void CInventory::nextWeapon(CVantorActor* preferred, int group, int direction) {
    if (count == 0) {
        currentWeapon[owner] = nullptr;
        return;
    }
    showWeaponBox(1);
    int current = indexOf(items, count, currentWeapon[owner]);
    if (current >= 0 && owners[current] != owner) {
        currentWeapon[owner] = nullptr;
        current = -1;
    }
    // One turn at most: with a current weapon the last step comes back to it.
    int i = cycleStart(current, count, direction);
    CVantorActor* found = nullptr;
    for (int n = 0; n < count && !found; ++n) {
        i = step(i, count, direction);
        CVantorActor* entry = items[i];
        if (owners[i] == owner && isA(entry, CWeapon::actorType) && weaponFitsGroup(entry, group) &&
            (!preferred || entry == preferred))
            found = entry;
    }
    if (!found || found == currentWeapon[owner]) return;
    if (currentWeapon[owner]) currentWeapon[owner]->process(0.1f);
    currentWeapon[owner] = found;
    syncAmmo();
}

// With no current item the direction is ignored and the search runs forward from the first entry.
// If the current item is the only one, a full turn comes back to it.
void CInventory::nextItem(int direction) {
    showItemBox();
    const int current = indexOf(items, count, currentItem[owner]);
    int i = cycleStart(current, count, current >= 0 ? direction : 1);
    for (int n = 0; n < count; ++n) {
        i = step(i, count, current >= 0 ? direction : 1);
        if (owners[i] == owner && !isA(items[i], CWeapon::actorType)) {
            currentItem[owner] = items[i];
            return;
        }
    }
}

// Cycles among entries of the current weapon's exact class, which addItem keeps apart by ammoType.
// The last of the count steps lands on the current weapon itself, so the loop ends on a match even
// when there is no other.
void CInventory::nextAmmoType(int direction) {
    showWeaponBox(1);
    CVantorActor* weapon = currentWeapon[owner];
    const int current = indexOf(items, count, weapon);
    if (current < 0) return;
    const char* className = weapon->getActorType()->name;
    int i = current;
    for (int n = 0; n < count; ++n) {
        i = step(i, count, direction);
        if (isA(items[i], CWeapon::actorType) && std::strcmp(items[i]->getActorType()->name, className) == 0)
            break;
    }
    if (items[i] != weapon) {
        weapon->process(0.1f);
        currentWeapon[owner] = items[i];
    }
    syncAmmo();
}

// Uses an item according to its type. Ammunition and health that are used up are removed and
// destroyed, so after a 1 the caller's pointer may be dead. Weapons, masks and boxes stay in the
// list and return 0.
int CInventory::select(CVantorActor* item) {
    CHero* local = localHero();
    if (isA(item, CAmmo::actorType)) {
        CAmmo* ammo = as<CAmmo>(item);
        if (!ammo) FATAL("CInventory::select - Catch 22");
        // Reloading needs a drawn weapon, and the local hero's current one must be a CGun with
        // fewer than 6 rounds; otherwise the ammunition is left alone.
        if (!local || !local->isWeaponDrawn()) return 0;
        CInventory& first = local->inventories[0];
        CWeapon* gun = as<CWeapon>(first.currentWeapon[first.owner]);
        if (!gun || !isA(gun, CGun::actorType) || gun->ammoCount >= 6) return 0;
        gGameState->showMessage(translateMessage("Reloading Revolver.."), 5.0f);
        if (ammo->takeRoundForGun(local) != 1) return 0;
        gun->ammoCount = 6;
        if (CRook* rook = as<CRook>(local)) rook->beginReload();
        if (ammo->ammoCount != 0) return 0;
        removeItem(ammo, 1);
        return 1;
    }
    if (isA(item, CWeapon::actorType)) {
        nextWeapon(item, 5, 1);
        return 0;
    }
    if (isA(item, CHealthItem::actorType)) {
        CHealthItem* health = as<CHealthItem>(item);
        if (!health) FATAL("CInventory::select - Catch 22");
        if (!local || local->hitPoints > 98.0f) return 1;
        char message[512];
        std::snprintf(message, sizeof message, "%s%s%s", translateMessage("You have used : "),
                      getItemName(item), translateMessage("."));
        gGameState->showMessage(message, 5.0f);
        // The answer of use decides whether the item stays: above 0 it remains in the inventory,
        // otherwise it is removed and destroyed.
        if (health->use(local) > 0) return 0;
        removeItem(health, 1);
        return 1;
    }
    if (CGasMask* mask = as<CGasMask>(item)) {
        // wornMask is set for taking off as well as for putting on; the state is in worn, and
        // getWornMask checks both.
        mask->worn = !mask->worn;
        wornMask = mask;
        return 0;
    }
    if (CBoxActor* box = as<CBoxActor>(item)) {
        if (box->useEvent[0]) gEventList.setPersistentEvent(box->useEvent, 1);
    }
    return 0;
}

// Looks for a key sharing a bit with the lock: key mask 6 fits lock mask 4, since 6 & 4 is 4. A
// lock mask of 0 needs no key and shows no message. The key is not used up; removeKeys is what
// takes keys away.
int CInventory::useKey(int lockMask, int announce) {
    if (lockMask == 0) return 1;
    for (int i = 0; i < count; ++i) {
        CKeyActor* key = as<CKeyActor>(items[i]);
        if (!key || !(key->keyMask & lockMask)) continue;
        if (announce) {
            gGameState->showMessage(translateMessage("You used a key."), 5.0f);
            if (hero) hero->playSfx("key-unlock.wav");
        }
        return 1;
    }
    if (announce) gGameState->showMessage(translateMessage("This door will not open"), 5.0f);
    return 0;
}

void CInventory::removeKeys(int mask) {
    // Runs backward because removeItem moves later entries down; going forward, the entry after a
    // removed key would be skipped.
    for (int i = count - 1; i >= 0; --i) {
        CKeyActor* key = as<CKeyActor>(items[i]);
        if (key && (key->keyMask & mask)) removeItem(key, 1);
    }
}

void CInventory::updateBattery(float dt) {
    if (CWeapon* weapon = as<CWeapon>(currentWeapon[owner])) {
        if (weapon->ammoCount != lastAmmoCount && !isA(weapon, CLightGun::actorType)) showWeaponBox(0);
        lastAmmoCount = weapon->ammoCount;
    }
    // Battery times of 0 or less count as no battery.
    float discharge = 0.0f, recharge = 0.0f;
    for (int i = 0; i < count; ++i)
        if (CBattery* spare = as<CBattery>(items[i])) {
            if (spare->dischargeTime > 0.0f) discharge += spare->dischargeTime;
            if (spare->rechargeTime > 0.0f) recharge += 1.0f / spare->rechargeTime;
        }
    if (gGameState->heroActionFlag || gGameState->headView) {
        // Without spares a full battery drains in 500; a spare with a dischargeTime of 250 makes
        // that 750.
        battery -= dt * 100.0f / (500.0f + discharge);
        if (battery < 0.0f) battery = 0.0f;
    } else {
        // Rates add up: alone the battery fills in 15, and a spare with a rechargeTime of 30 gives
        // 1/15 + 1/30 = 1/10, so 10.
        battery += 100.0f * dt * (1.0f / 15.0f + recharge);
        if (battery > 100.0f) battery = 100.0f;
    }
    for (int i = 0; i < count; ++i)
        if (CLightGun* light = as<CLightGun>(items[i]); light && light->weaponState != 2) light->process(dt);
    for (float* timer : {&weaponBoxTime, &itemBoxTime, &healthBoxTime, &hintTime, &ammoTextTime}) {
        *timer -= dt;
        if (*timer < 0.0f) *timer = 0.0f;
    }
    // The exact comparison works because the loop above sets timers that fall below 0 to 0.
    if (hintTime == 0.0f) hintText[0] = 0;
}

// Adds rates, not times, as updateBattery does: 15 with one spare of 30 gives 10. With no positive
// time at all the result is 0, which avoids a division by 0.
float CInventory::combinedBatteryTime(float time) {
    float rate = time > 0.0f ? 1.0f / time : 0.0f;
    for (int i = 0; i < count; ++i)
        if (CBattery* spare = as<CBattery>(items[i]); spare && spare->rechargeTime > 0.0f)
            rate += 1.0f / spare->rechargeTime;
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

CVantorActor* CInventory::getWornMask() {
    CGasMask* mask = as<CGasMask>(wornMask);
    return mask && mask->worn ? mask : nullptr;
}

// The first match in list order wins, not the brightest. A flashlight counts as active while
// heroActionFlag is set.
CWeapon* CInventory::getActiveLight() {
    for (int i = 0; i < count; ++i) {
        if (owners[i] != owner) continue;
        if (CLantern* lantern = as<CLantern>(items[i]); lantern && lantern->brightness > 0.0f) return lantern;
        if (CFlashlight* flashlight = as<CFlashlight>(items[i]); flashlight && gGameState->heroActionFlag)
            return flashlight;
    }
    return nullptr;
}

// Prefers the selected item if it is health, otherwise takes the owner's first health item. It
// leaves right after select, which can remove the entry and shift the list under the loop.
void CInventory::autoUseHealth() {
    if (isA(currentItem[owner], CHealthItem::actorType)) {
        gConsole->printf("Auto use selected health\n");
        select(currentItem[owner]);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (owners[i] == owner && isA(items[i], CHealthItem::actorType)) {
            select(items[i]);
            gConsole->printf("Auto use health\n");
            return;
        }
    gConsole->printf("no more auto health left\n");
}

// Copies the current weapon's state to the scratch ammunition. nextWeapon, nextAmmoType and load
// call it after choosing a weapon; a later change to the weapon's ammoCount does not reach the
// copy until the next call.
void CInventory::syncAmmo() {
    CWeapon* weapon = as<CWeapon>(currentWeapon[owner]);
    CAmmo* ammo = as<CAmmo>(scratchAmmo);
    if (!weapon || !ammo) return;
    ammo->ammoCount = weapon->ammoCount;
    ammo->ammoType = weapon->ammoType;
    ammo->setWeaponClass(weapon->getActorType()->name);
}

CWeapon* CInventory::getCurrentWeapon() {
    return as<CWeapon>(currentWeapon[owner]);
}

// readItemName parses this format, so the two must change together.
void CInventory::writeItemNames(COutStream* stream) {
    for (int i = 0; i < count; ++i)
        printStream(stream, "%s%s \"%s\"\n", propertyIndent(), items[i]->getActorType()->name,
                    items[i]->name);
}

// The order of the lines is the format: load reads them one by one and skips the label lines by
// position. Names come before data so that load can have all items in place before any of them
// reads its data. Owners are not written; load gives each entry to the current owner.
void CInventory::save(COutStream* stream) {
    printStream(stream, "%s{ // Inventory\n", propertyIndent());
    propertyIndentIn();
    const char* indent = propertyIndent();
    fileVersion = kInventoryVersion;
    printStream(stream, "%s// fileVersion\n%s%d\n", indent, indent, fileVersion);
    printStream(stream, "%s// itemCount\n%s%d\n", indent, indent, count);
    printStream(stream, "%s// currentWeapon\n%s%d\n", indent, indent,
                indexOf(items, count, currentWeapon[owner]));
    printStream(stream, "%s// battery strength\n%s%f\n", indent, indent, static_cast<double>(battery));
    printStream(stream, "%s// actor name list\n", indent);
    writeItemNames(stream);
    printStream(stream, "%s// actor data list\n", indent);
    for (int i = 0; i < count; ++i)
        items[i]->save(stream);
    propertyIndentOut();
    printStream(stream, "%s} // End inventory\n", propertyIndent());
}

namespace {

constexpr int kLineSize = 256; // the 255-character line reader

void readLine(CInStream* stream, char* line) {
    if (readStreamLine(stream, line, kLineSize) < 0)
        FATAL("CInventory::load - Unexpected end of the inventory");
}

int readInt(CInStream* stream, const char* what) {
    char line[kLineSize];
    readLine(stream, line);
    int value;
    if (std::sscanf(line, "%d", &value) != 1) FATAL("CInventory::load - Can't read the %s", what);
    return value;
}

// "<white space>Class "name"": the class at most 39 characters, the name at most 31.
void readItemName(CInStream* stream, char* className, char* actorName) {
    char line[kLineSize];
    readLine(stream, line);
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = std::strcspn(p, " \t\"");
    if (n == 0) FATAL("CInventory::load - Can't read an item's class");
    if (n > 39) FATAL("CInventory::load - Class name too long");
    std::memcpy(className, p, n);
    className[n] = 0;
    p += n;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '"') FATAL("CInventory::load - Can't read an item's name");
    // Spaces inside the quotes belong to the name; the next quote ends it, so a name cannot
    // contain one.
    const char* end = std::strchr(++p, '"');
    if (!end) FATAL("CInventory::load - Can't read an item's name");
    if (end - p > kActorNameSize - 1) FATAL("CInventory::load - Actor name too long");
    std::memcpy(actorName, p, static_cast<size_t>(end - p));
    actorName[end - p] = 0;
}

} // namespace

// Replaces the whole content with what save wrote, and stops with a fatal error on input that does
// not fit. Version 0 has no battery strength, and the closing line is read from version 2 on, so
// each version must consume exactly its own lines.
void CInventory::load(CInStream* stream) {
    clear();
    reset();
    char line[kLineSize];
    readLine(stream, line);
    readLine(stream, line);
    fileVersion = readInt(stream, "version");
    if (fileVersion > kInventoryVersion || fileVersion < 0)
        FATAL("CInventory::load - Version %d is not known (newest %d)", fileVersion, kInventoryVersion);
    readLine(stream, line);
    const int itemCount = readInt(stream, "item count");
    // Checked before the list is filled, because the loop below writes entries without a test of
    // its own.
    if (itemCount < 0 || itemCount > kMaxInventoryItems)
        FATAL("CInventory::load - Item count %d outside 0..%d", itemCount, kMaxInventoryItems);
    readLine(stream, line);
    const int weaponIndex = readInt(stream, "weapon index");
    if (fileVersion >= 1) {
        readLine(stream, line);
        readLine(stream, line);
        float strength;
        if (std::sscanf(line, "%f", &strength) != 1)
            FATAL("CInventory::load - Can't read the battery strength");
        // The gauge turns the charge into a bar height: nan, inf or a huge value would not convert.
        if (!(strength >= 0.0f && strength <= 100.0f))
            FATAL("CInventory::load - Battery strength %g outside 0..100", static_cast<double>(strength));
        battery = strength;
    }
    readLine(stream, line);
    // Set after reset, because clear puts it back to 0. While it is set, a later clear leaves the
    // actors undestroyed.
    itemsOwnedByMission = gMissionActors->hasInventoryActors;
    for (int i = 0; i < itemCount; ++i) {
        char className[40], actorName[kActorNameSize];
        readItemName(stream, className, actorName);
        CVantorActor* item;
        // Actors that came with the mission are fetched by name and not created a second time.
        if (gMissionActors->hasInventoryActors) {
            item = gMissionActors->getNextLoadedInventoryActor(actorName);
        } else {
            item = createActor(className);
            std::snprintf(item->name, sizeof item->name, "%s", actorName);
        }
        // Entered directly, not through addItem: a merge would change the positions that the saved
        // weapon index refers to.
        items[count] = item;
        owners[count++] = owner;
    }
    readLine(stream, line);
    for (int i = 0; i < count; ++i)
        items[i]->load(stream);
    if (fileVersion >= 2) readLine(stream, line);
    currentWeapon[owner] = nullptr;
    // A negative index means no weapon was current. Any other must name a weapon in the list, or
    // the load fails.
    if (weaponIndex >= 0) {
        CVantorActor* weapon = weaponIndex < count ? as<CWeapon>(items[weaponIndex]) : nullptr;
        if (!weapon) FATAL("CInventory::load - Can't find your weapon");
        currentWeapon[owner] = weapon;
    }
    syncAmmo();
}

// The actors leave the mission's lists, and from then on clear destroys them. After a load that
// used mission actors this has to run before setupItems, which stops while the mission still owns
// them.
void CInventory::takeItemsFromMission() {
    for (int i = 0; i < count; ++i)
        gMissionActors->removeActor(items[i]);
    itemsOwnedByMission = 0;
}

void CInventory::setupItems() {
    if (itemsOwnedByMission) FATAL("CInventory::setupItems - we should own the items at this point!");
    for (int i = 0; i < count; ++i)
        items[i]->setup();
}
