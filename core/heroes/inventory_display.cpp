// The inventory's display: the item models and the item dictionary ("itemlist.txt"), the display timers,
// and the art with its sizes ("invsize.txt").
#include "core/actor/inventory_display.h"
#include "core/actor/inventory.h"

#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/filmreel.h"
#include "core/items/pickups.h"
#include "core/items/trap.h"
#include "support/stream/stream.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Turns an item actor into its model, its name and its description. getModel finds the model by
// actor class, and lookUp uses that model's file name as the key into gDictionary.
// loadInventoryDictionaryAndSizes refills both globals, so it must run before names or sizes are
// asked for.
SItemDictionary gDictionary;
SInventorySizes gSizes;

template <class T> CKeyFramedModelInstance* modelOf(CVantorActor* item) {
    T* typed = static_cast<T*>(asActorOfType(item, T::actorType.hash));
    return typed ? &typed->model : nullptr;
}

// Match is by model name, ignoring case, and the first of duplicate entries wins. An item that
// getModel can't classify ends in FATAL there.
const SItemEntry* lookUp(CVantorActor* item) {
    const char* model = getModel(item)->getModelName();
    for (int i = 0; i < gDictionary.count; ++i)
        if (strcasecmp(gDictionary.entries[i].model, model) == 0) return &gDictionary.entries[i];
    return nullptr;
}

// The text between the next pair of double quotes; false when there is none.
bool quoted(const char*& p, char* out, size_t size) {
    const char* open = std::strchr(p, '"');
    if (!open) return false;
    const char* close = std::strchr(open + 1, '"');
    if (!close) return false;
    // An overlong text is cut to size - 1 characters, yet p still moves past its closing quote:
    // "abcdef" into 4 bytes gives "abc". On failure p stays put.
    const size_t n =
        static_cast<size_t>(close - open - 1) < size - 1 ? static_cast<size_t>(close - open - 1) : size - 1;
    std::memcpy(out, open + 1, n);
    out[n] = 0;
    p = close + 1;
    return true;
}

} // namespace

CKeyFramedModelInstance* getModel(CVantorActor* item) {
    if (CKeyFramedModelInstance* m = modelOf<CWeapon>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CAmmo>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CKeyActor>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CBoxActor>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CHealthItem>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CGasMask>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CFilmReel>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CTrap>(item)) return m;
    if (CKeyFramedModelInstance* m = modelOf<CBattery>(item)) return m;
    // Nothing is returned after this, so FATAL must not come back.
    FATAL("getModel - Can't classify : %s", item ? item->name : "(none)");
}

const char* getItemName(CVantorActor* item) {
    // Separate from the buffer in getItemDescription, so both fallbacks can go into one format
    // call; a second missing name overwrites the first.
    static char missing[300];
    if (const SItemEntry* entry = lookUp(item)) return entry->name;
    std::snprintf(missing, sizeof missing, "Add to dict: %s", getModel(item)->getModelName());
    return missing;
}

const char* getItemDescription(CVantorActor* item) {
    static char missing[300];
    if (const SItemEntry* entry = lookUp(item)) return entry->description;
    std::snprintf(missing, sizeof missing, "Add to dict: %s", getModel(item)->getModelName());
    return missing;
}

int readItemDictionary(CInStream* stream, SItemDictionary* dictionary) {
    dictionary->count = 0;
    char line[1024];
    // The count is tested before reading, so a full dictionary neither takes another line nor
    // writes past its array.
    while (dictionary->count < kMaxDictionaryEntries && readStreamLine(stream, line, sizeof line) >= 0) {
        SItemEntry& entry = dictionary->entries[dictionary->count];
        const char* p = line;
        if (!quoted(p, entry.model, sizeof entry.model) || std::strncmp(p, ", ", 2) != 0 ||
            !quoted(p, entry.name, sizeof entry.name) || std::strncmp(p, ", ", 2) != 0 ||
            !quoted(p, entry.description, sizeof entry.description))
            break;
        // The slot is filled in place and counted only once all three quoted texts have parsed. A
        // blank or malformed line ends the whole list.
        ++dictionary->count;
    }
    return dictionary->count;
}

SInventorySizes readInventorySizes(CInStream* stream) {
    SInventorySizes sizes;
    char line[256];
    int width, height;
    // Both numbers are taken or neither: "300,100" is accepted, while "300" or "0,96" keeps the
    // defaults.
    if (readStreamLine(stream, line, sizeof line) >= 0 && std::sscanf(line, "%d,%d", &width, &height) == 2 &&
        width >= 1 && width <= 1024 && height >= 1 && height <= 1024) {
        sizes.width = width;
        sizes.height = height;
    }
    return sizes;
}

SItemDictionary& itemDictionary() {
    return gDictionary;
}

const SInventorySizes& inventorySizes() {
    return gSizes;
}

void loadInventoryDictionaryAndSizes() {
    // Reset first, so a missing file gives the defaults and not the sizes of an earlier load.
    gSizes = SInventorySizes();
    {
        CInStreamFile file("data", "invsize.txt");
        if (file.isOpen()) gSizes = readInventorySizes(&file);
    }
    gDictionary.count = 0;
    CInStreamFile list("", "itemlist.txt");
    if (list.isOpen()) readItemDictionary(&list, &gDictionary);
}

void CInventory::showWeaponBox(int withAmmoText) {
    if (!hero || hero != localHero()) return;
    // The weapon and item boxes share the bottom right corner, so starting one timer stops the
    // other.
    itemBoxTime = 0.0f;
    weaponBoxTime = 5.0f;
    if (withAmmoText) ammoTextTime = 5.0f;
}

void CInventory::showItemBox() {
    if (!hero || hero != localHero()) return;
    weaponBoxTime = 0.0f;
    itemBoxTime = 5.0f;
}

void CInventory::showHealthBox() {
    if (!hero || hero != localHero()) return;
    healthBoxTime = 5.0f;
}

void CInventory::toggleHudSize() {
    if (!hero || hero != localHero()) return;
    hudLarge = !hudLarge;
    // Restarts the box that is showing, so the new size gets its full time; with neither showing,
    // none pops up.
    if (itemBoxTime > 0.0f)
        showItemBox();
    else if (weaponBoxTime > 0.0f)
        showWeaponBox(0);
}
