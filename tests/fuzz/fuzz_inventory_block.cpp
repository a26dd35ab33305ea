// Fuzzes the inventory block reader: the first byte picks the weapon format version being loaded, the rest
// is the text of one inventory block with its item blocks. Fatal texts and property errors are outcomes.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CInventory* inventory = nullptr;
    if (!inventory) {
        setUpActorBlockFuzzing();
        inventory = new CInventory;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CWeapon::loadedVersion = 1 + data[0] % 7;
    gSit.hasInventoryActors = 0;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        inventory->load(&in);
        // What was read must save again.
        COutStreamMemory out;
        inventory->save(&out);
    });
    return 0;
}
