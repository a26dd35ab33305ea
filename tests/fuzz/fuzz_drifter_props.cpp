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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] { writeDrifterFiles(std::filesystem::current_path().string()); });
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kDrifterVersion;
    CDrifter drifter;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        CDrifter::loadedVersion = version;
        readAndReloadKnown(drifter, in, [] { return std::make_unique<CDrifter>(); });
    });
    setLoadedVersionsToCurrent();
    return 0;
}
