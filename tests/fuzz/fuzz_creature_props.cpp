// Fuzzes the property blocks of the gargoyle, the tentacle, the imp, the larva, the armour, the beast and
// the mortlock: the first byte picks the class and its format version, the rest is one block of that
// class. A block that reads is saved, read back into a fresh actor and saved again: both texts must be the
// same. Property and fatal errors are outcomes.
#include "core/enemies/armour_beast.h"
#include "core/enemies/gargoyle.h"
#include "core/enemies/imp.h"
#include "core/enemies/larva.h"
#include "core/enemies/mortlock.h"
#include "core/enemies/tentacle.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int pick = data[0] % 7;
    const int version = 1 + (data[0] / 7) % 2; // the classes of version 1 read their only version
    // Nothing these classes attach looks them up by name: they are read without the mission knowing them.
    switch (pick) {
    case 0:
        readSaveReload<CGargoyle>(version, data + 1, size - 1, false);
        break;
    case 1:
        readSaveReload<CTentacle>(version, data + 1, size - 1, false);
        break;
    case 2:
        readSaveReload<CLarva>(version, data + 1, size - 1, false);
        break;
    case 3:
        readSaveReload<CImp>(1, data + 1, size - 1, false);
        break;
    case 4:
        readSaveReload<CArmour>(1, data + 1, size - 1, false);
        break;
    case 5:
        readSaveReload<CBeast>(1, data + 1, size - 1, false);
        break;
    default:
        readSaveReload<CMortlock>(1, data + 1, size - 1, false);
        break;
    }
    return 0;
}
