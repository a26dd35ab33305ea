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
    const int pick = data[0] % 13;
    const int step = data[0] / 13; // 0..19
    const uint8_t* block = data + 1;
    const size_t length = size - 1;
    switch (pick) {
    case 0:
        roundTrip<CBasicNPC>(1, block, length);
        break;
    case 1:
        roundTrip<COstrow>(1, block, length);
        break;
    case 2:
        roundTrip<CSearchParty>(1, block, length);
        break;
    case 3:
        roundTrip<CHarwick>(1, block, length);
        break;
    case 4:
        roundTrip<CGrandma>(1, block, length);
        break;
    case 5:
        roundTrip<CUnion>(1, block, length);
        break;
    case 6:
        roundTrip<CRobin>(1, block, length);
        break;
    case 7:
        roundTrip<CHostage>(1 + step % 12, block, length);
        break;
    case 8:
        roundTrip<CEzra>(1, block, length);
        break;
    case 9:
        roundTrip<CHighPriestOfGardath>(1, block, length);
        break;
    case 10:
        roundTrip<CBassPlayer>(1, block, length);
        break;
    case 11:
        roundTrip<CDrummer>(1, block, length);
        break;
    default:
        roundTrip<CPassenger>(1 + step % 6, block, length);
        break;
    }
    return 0;
}
