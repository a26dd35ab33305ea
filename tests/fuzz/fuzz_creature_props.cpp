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
        const std::string first = savedBlockText(actor);
        T copy;
        CInStreamMemory again(first.data(), static_cast<int>(first.size()));
        copy.load(&again);
        if (savedBlockText(copy) != first) std::abort();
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
    const int pick = data[0] % 7;
    const int version = 1 + (data[0] / 7) % 2; // the classes of version 1 read their only version
    switch (pick) {
    case 0:
        roundTrip<CGargoyle>(version, data + 1, size - 1);
        break;
    case 1:
        roundTrip<CTentacle>(version, data + 1, size - 1);
        break;
    case 2:
        roundTrip<CLarva>(version, data + 1, size - 1);
        break;
    case 3:
        roundTrip<CImp>(1, data + 1, size - 1);
        break;
    case 4:
        roundTrip<CArmour>(1, data + 1, size - 1);
        break;
    case 5:
        roundTrip<CBeast>(1, data + 1, size - 1);
        break;
    default:
        roundTrip<CMortlock>(1, data + 1, size - 1);
        break;
    }
    return 0;
}
