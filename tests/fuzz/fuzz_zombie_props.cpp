// Fuzzes the property blocks of the graveyard zombie, the Confederate soldier, the two phantom soldiers and
// the twig creature: the first byte picks the class and its format version, the rest is one block of that
// class. A block that reads is saved, read back into a fresh actor and saved again: both texts must be the
// same. Property and fatal errors are outcomes.
#include "core/enemies/confederate.h"
#include "core/enemies/phantom_soldiers.h"
#include "core/enemies/twig_zombie.h"
#include "core/enemies/zombie.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int high = data[0] >> 3;
    switch ((data[0] & 7) % 5) {
    case 0:
        readSaveReload<CZombie>(1 + high % 11, data + 1, size - 1);
        break;
    case 1:
        readSaveReload<CConfederate>(1, data + 1, size - 1);
        break;
    case 2:
        readSaveReload<CConfederateZombie>(1, data + 1, size - 1);
        break;
    case 3:
        readSaveReload<CUnionZombie>(1, data + 1, size - 1);
        break;
    default:
        readSaveReload<CTwigZombie>(1, data + 1, size - 1);
        break;
    }
    return 0;
}
