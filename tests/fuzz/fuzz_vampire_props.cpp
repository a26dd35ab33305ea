// Fuzzes the property blocks of the vampire boss, the circling bat, the vampire bride and the two bat men:
// the first byte picks the class and its format version, the rest is one block of that class. A block
// that reads is saved, read back into a fresh actor and saved again: both texts must be the same.
// Property and fatal errors are outcomes.
#include "core/enemies/bat_men.h"
#include "core/enemies/dracula_bride.h"
#include "core/enemies/tvbat.h"
#include "core/enemies/vampire_boss.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {});
    if (size < 1) return 0;
    const int pick = data[0] % 5;
    const int choice = data[0] / 5;
    // Nothing these classes attach looks them up by name: they are read without the mission knowing them.
    switch (pick) {
    case 0:
        readSaveReload<CVampireBoss>(1 + choice % 4, data + 1, size - 1, false);
        break;
    case 1:
        readSaveReload<CTVBat>(1 + choice % 5, data + 1, size - 1, false);
        break;
    case 2:
        readSaveReload<CDraculaBride>(1 + choice % 9, data + 1, size - 1, false);
        break;
    case 3:
        readSaveReload<CBatCreature>(1, data + 1, size - 1, false);
        break;
    default:
        readSaveReload<CBatman>(1 + choice % 3, data + 1, size - 1, false);
        break;
    }
    return 0;
}
