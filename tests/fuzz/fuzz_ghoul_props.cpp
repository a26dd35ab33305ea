// Fuzzes the property blocks of the ghoul, the skeleton, the construct and the drone: the first byte picks
// the class and its format version, the rest is one block of that class. A block that reads is saved,
// read back into a fresh actor and saved again: both texts must be the same. Property and fatal errors
// are outcomes.
#include "core/enemies/boneguy.h"
#include "core/enemies/construct.h"
#include "core/enemies/drone.h"
#include "core/enemies/ghoul.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int pick = data[0] & 3;
    const int high = data[0] >> 2;
    // Nothing these classes attach looks them up by name: they are read without the mission knowing them.
    switch (pick) {
    case 0:
        readSaveReload<CGhoul>(1 + high % 7, data + 1, size - 1, false);
        break;
    case 1:
        readSaveReload<CBoneGuy>(1 + high % 5, data + 1, size - 1, false);
        break;
    case 2:
        readSaveReload<CConstruct>(1 + high % 3, data + 1, size - 1, false);
        break;
    default:
        readSaveReload<CDrone>(1 + high % 2, data + 1, size - 1, false);
        break;
    }
    return 0;
}
