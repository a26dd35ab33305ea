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

namespace {

template <class T> void roundTrip(int version, const uint8_t* data, size_t size) {
    setLoadedVersionsToCurrent();
    T::loadedVersion = version;
    readActorBlocks([&] {
        T actor;
        CInStreamMemory in(data, static_cast<int>(size));
        actor.load(&in);
        setLoadedVersionsToCurrent();
        if (!actor.name[0]) return;
        T copy;
        requireSameTextAfterReload(savedBlockText(actor), copy);
    });
    setLoadedVersionsToCurrent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    const int pick = data[0] % 5;
    const int choice = data[0] / 5;
    switch (pick) {
    case 0:
        roundTrip<CVampireBoss>(1 + choice % 4, data + 1, size - 1);
        break;
    case 1:
        roundTrip<CTVBat>(1 + choice % 5, data + 1, size - 1);
        break;
    case 2:
        roundTrip<CDraculaBride>(1 + choice % 9, data + 1, size - 1);
        break;
    case 3:
        roundTrip<CBatCreature>(1, data + 1, size - 1);
        break;
    default:
        roundTrip<CBatman>(1 + choice % 3, data + 1, size - 1);
        break;
    }
    return 0;
}
