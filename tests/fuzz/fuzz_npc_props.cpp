// Fuzzes the property blocks of the hero's friends: the townsfolk, the union soldier, the ghost girl, the
// hostage (versions 1 to 12), the story characters and the passenger (versions 1 to 6). The first byte
// picks the class and its format version, the rest is one block of that class. A block that reads is
// saved, read back into a fresh actor and saved again: both texts must be the same. Property and fatal
// errors are outcomes.
#include "core/enemies/ghost_girl.h"
#include "core/enemies/hostage.h"
#include "core/enemies/passenger.h"
#include "core/enemies/story_characters.h"
#include "core/enemies/townsfolk.h"
#include "core/enemies/union_soldier.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int pick = data[0] % 13;
    const int step = data[0] / 13; // 0..19
    const uint8_t* block = data + 1;
    const size_t length = size - 1;
    // Nothing these classes attach looks them up by name: they are read without the mission knowing them.
    switch (pick) {
    case 0:
        readSaveReload<CBasicNPC>(1, block, length, false);
        break;
    case 1:
        readSaveReload<COstrow>(1, block, length, false);
        break;
    case 2:
        readSaveReload<CSearchParty>(1, block, length, false);
        break;
    case 3:
        readSaveReload<CHarwick>(1, block, length, false);
        break;
    case 4:
        readSaveReload<CGrandma>(1, block, length, false);
        break;
    case 5:
        readSaveReload<CUnion>(1, block, length, false);
        break;
    case 6:
        readSaveReload<CRobin>(1, block, length, false);
        break;
    case 7:
        readSaveReload<CHostage>(1 + step % 12, block, length, false);
        break;
    case 8:
        readSaveReload<CEzra>(1, block, length, false);
        break;
    case 9:
        readSaveReload<CHighPriestOfGardath>(1, block, length, false);
        break;
    case 10:
        readSaveReload<CBassPlayer>(1, block, length, false);
        break;
    case 11:
        readSaveReload<CDrummer>(1, block, length, false);
        break;
    default:
        readSaveReload<CPassenger>(1 + step % 6, block, length, false);
        break;
    }
    return 0;
}
