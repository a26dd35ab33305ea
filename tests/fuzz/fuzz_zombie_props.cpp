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

namespace {

// Keeps the actor findable by name for its scope (a fatal outcome may end the scope early).
struct SFindable {
    CVantorActor* actor;
    explicit SFindable(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SFindable() { gSit.removeActor(actor); }
    SFindable(const SFindable&) = delete;
    SFindable& operator=(const SFindable&) = delete;
};

template <class T> void roundTrip(int version, const uint8_t* data, size_t size) {
    setLoadedVersionsToCurrent();
    T::loadedVersion = version;
    readActorBlocks([&] {
        T actor;
        CInStreamMemory in(data, static_cast<int>(size));
        actor.load(&in);
        setLoadedVersionsToCurrent();
        if (!actor.name[0]) return;
        // The soldiers' particle systems name the actor they are attached to.
        const SFindable findable(&actor);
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
    const int high = data[0] >> 3;
    switch ((data[0] & 7) % 5) {
    case 0:
        roundTrip<CZombie>(1 + high % 11, data + 1, size - 1);
        break;
    case 1:
        roundTrip<CConfederate>(1, data + 1, size - 1);
        break;
    case 2:
        roundTrip<CConfederateZombie>(1, data + 1, size - 1);
        break;
    case 3:
        roundTrip<CUnionZombie>(1, data + 1, size - 1);
        break;
    default:
        roundTrip<CTwigZombie>(1, data + 1, size - 1);
        break;
    }
    return 0;
}
