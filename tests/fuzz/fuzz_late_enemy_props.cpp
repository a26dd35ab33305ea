// Fuzzes the property blocks of the mobster and the smiley: the first byte picks the class and its format
// version, the rest is one block of that class. A block that reads is saved, read back into a fresh actor
// and saved again: both texts must be the same. Property and fatal errors are outcomes.
#include "core/enemies/mobster.h"
#include "core/enemies/smiley.h"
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
    const int high = data[0] >> 1;
    if (data[0] & 1)
        roundTrip<CSmiley>(1, data + 1, size - 1);
    else
        roundTrip<CMobster>(1 + high % 7, data + 1, size - 1);
    return 0;
}
