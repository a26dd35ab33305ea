// Fuzzes the property blocks of the ghosts and beasts: the leaping ghost, the ghost child, the phantom hand,
// the hag, the black dog, the zombie dog and the zombie cow. The first byte picks the class and its format
// version, the rest is one block of that class. A block that reads is saved, read back into a fresh actor
// and saved again: both texts must be the same. Property and fatal errors are outcomes.
#include "core/enemies/black_dog.h"
#include "core/enemies/ghost_child.h"
#include "core/enemies/hag.h"
#include "core/enemies/leaping_ghost.h"
#include "core/enemies/phantom_hand.h"
#include "core/enemies/zombie_animals.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int version = 1 + (data[0] / 7) % 2;
    switch (data[0] % 7) {
    case 0:
        readSaveReload<CSchnellGeist>(version, data + 1, size - 1);
        break;
    case 1:
        readSaveReload<CGhostChild>(1, data + 1, size - 1);
        break;
    case 2:
        readSaveReload<CHand>(version, data + 1, size - 1);
        break;
    case 3:
        readSaveReload<CHag>(1, data + 1, size - 1);
        break;
    case 4:
        readSaveReload<CDog>(version, data + 1, size - 1);
        break;
    case 5:
        readSaveReload<CZombieDog>(version, data + 1, size - 1);
        break;
    default:
        readSaveReload<CZombieCow>(version, data + 1, size - 1);
        break;
    }
    return 0;
}
