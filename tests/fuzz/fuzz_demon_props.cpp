// Fuzzes the property blocks of the demons: the bride (versions 1-4), the succubus, the hot demon and the
// sentinel (versions 1-2). The first byte picks the class and its format version, the rest is one block of
// that class. A block that reads is saved, read back into a fresh actor and saved again: both texts must be
// the same. Property and fatal errors are outcomes.
#include "core/enemies/bride.h"
#include "core/enemies/hot_demon.h"
#include "core/enemies/sentinel.h"
#include "core/enemies/succubus.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int pick = data[0] / 4;
    switch (data[0] % 4) {
    case 0:
        readSaveReload<CBride>(1 + pick % 4, data + 1, size - 1);
        break;
    case 1:
        readSaveReload<CSuccubus>(1, data + 1, size - 1);
        break;
    case 2:
        readSaveReload<CHotDemon>(1, data + 1, size - 1);
        break;
    default:
        readSaveReload<CSentinel>(1 + pick % 2, data + 1, size - 1);
        break;
    }
    return 0;
}
