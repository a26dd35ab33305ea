// Fuzzes the companion heroes' property blocks: the first byte picks the class (Commodore, Millstone,
// Boxcar, Mirela), the second the hero base's format version (1..17), the rest is one block. A block that
// reads is saved, read back into a fresh hero and saved again (the texts must match); then the hero is set up
// as the local hero and runs a few frames. Property and fatal errors are outcomes.
#include "core/heroes/boxcar.h"
#include "core/heroes/commodore.h"
#include "core/heroes/millstone.h"
#include "core/heroes/mirela.h"
#include "core/mission/mission.h"
#include "tests/fixtures/companion_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace {

// Room for one hero at a time, taken once per process. Mirela is near 600 kB: made with new, every input
// cost the sanitizer's allocator a fresh mapping, its page faults and later an unmapping, several times the
// reading. A hero made here is constructed afresh on memory laid out as new leaves it under the sanitizer
// (its first 4 kB filled with 0xbe, the rest zero), so nothing of an earlier input shows through; the room is
// poisoned while empty, so a pointer kept past its hero's end still reports.
class CHeroRoom {
  public:
    struct SRelease {
        CHeroRoom* room;
        void operator()(CVantorActor* actor) const { room->release(actor); }
    };
    using Owned = std::unique_ptr<CVantorActor, SRelease>;

    CHeroRoom() : memory_(static_cast<char*>(std::aligned_alloc(kAlign, kBytes))) {
        if (!memory_) std::abort();
        ASAN_POISON_MEMORY_REGION(memory_, kBytes);
    }
    template <class T> Owned make() {
        static_assert(sizeof(T) <= kBytes && alignof(T) <= kAlign);
        if (used_) std::abort();
        used_ = true;
        ASAN_UNPOISON_MEMORY_REGION(memory_, kBytes);
        const size_t filled = std::min<size_t>(kMallocFill, sizeof(T));
        std::memset(memory_, 0xbe, filled);
        std::memset(memory_ + filled, 0, sizeof(T) - filled);
        return Owned(new (memory_) T, SRelease{this});
    }

  private:
    static constexpr size_t kAlign = 64;
    static constexpr size_t kMallocFill = 4096;
    static constexpr size_t kBytes =
        (std::max({sizeof(CCommodore), sizeof(CMillstone), sizeof(CBoxcar), sizeof(CMirela)}) + kAlign - 1) /
        kAlign * kAlign;
    void release(CVantorActor* actor) {
        actor->~CVantorActor();
        ASAN_POISON_MEMORY_REGION(memory_, kBytes);
        used_ = false;
    }
    char* memory_;
    bool used_ = false;
};

// The hero of the input's class, and the fresh one its saved text reads back into.
CHeroRoom::Owned makeHero(CHeroRoom& room, int pick) {
    switch (pick) {
    case 0:
        return room.make<CCommodore>();
    case 1:
        return room.make<CMillstone>();
    case 2:
        return room.make<CBoxcar>();
    default:
        return room.make<CMirela>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce(
        [] { fixture::writeCompanionModels(std::filesystem::current_path().string()); });
    if (size < 2) return 0;
    setLoadedVersionsToCurrent();
    static CHeroRoom* heroRoom = new CHeroRoom;
    static CHeroRoom* copyRoom = new CHeroRoom;
    const int pick = data[0] % 4;
    const int version = 1 + data[1] % kHeroVersion;
    CHeroRoom::Owned actor = makeHero(*heroRoom, pick);
    CInStreamMemory in(data + 2, static_cast<int>(size - 2));
    readActorBlocks([&] {
        CHero::loadedVersion = version;
        const auto make = [&] { return makeHero(*copyRoom, pick); };
        if (!readAndReloadKnown(*actor, in, make)) return;
        CHero* hero = asHero(actor.get());
        SLocalHero local(hero);
        hero->setup();
        for (int frame = 0; frame < 4; ++frame)
            hero->process(1.0f / 30.0f);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
