// Fuzzes the main hero's property block: the first byte picks the hero's format version (1..11), the rest
// is one CRook block. A block that reads is saved, read back into a fresh hero and saved again: the two
// texts must be the same. Property and fatal errors (the refused values) are outcomes.
#include "core/heroes/rook.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Keeps the hero known to the mission while a block reads (its particle systems name it as owner).
struct SKnown {
    CVantorActor* actor;
    explicit SKnown(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SKnown() { gSit.removeActor(actor); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        // The toolkit screen works in a folder of its own: the hero's files go there.
        writeRookFiles(std::filesystem::current_path().string());
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kRookVersion;
    CRook rook;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        CRook::loadedVersion = version;
        {
            SKnown known(&rook);
            rook.load(&in);
        }
        setLoadedVersionsToCurrent();
        if (!rook.name[0]) return;
        const std::string first = savedBlockText(rook);
        CRook again;
        std::strcpy(again.name, rook.name);
        SKnown known(&again);
        CInStreamMemory back(first.data(), static_cast<int>(first.size()));
        again.load(&back);
        if (savedBlockText(again) != first) std::abort();
    });
    setLoadedVersionsToCurrent();
    return 0;
}
