// Fuzzes the second hero's property block: the first byte picks his format version (1..9), the rest is one
// CDrifter block. A block that reads is saved, read back into a fresh hero and saved again: the two texts
// must be the same. Property and fatal errors (the refused values) are outcomes.
#include "core/heroes/drifter.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Keeps the hero known to the mission while a block reads.
struct SKnownDrifter {
    CVantorActor* actor;
    explicit SKnownDrifter(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SKnownDrifter() { gSit.removeActor(actor); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        writeDrifterFiles(std::filesystem::current_path().string());
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kDrifterVersion;
    CDrifter drifter;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        CDrifter::loadedVersion = version;
        {
            SKnownDrifter known(&drifter);
            drifter.load(&in);
        }
        setLoadedVersionsToCurrent();
        if (!drifter.name[0]) return;
        CDrifter again;
        std::strcpy(again.name, drifter.name);
        SKnownDrifter known(&again);
        requireSameTextAfterReload(savedBlockText(drifter), again);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
