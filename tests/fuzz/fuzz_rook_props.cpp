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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The toolkit screen works in a folder of its own: the hero's files go there; its particle systems name
    // it as owner, so it is known to the mission while a block reads.
    setUpActorBlockFuzzingOnce([] { writeRookFiles(std::filesystem::current_path().string()); });
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kRookVersion;
    CRook rook;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        CRook::loadedVersion = version;
        readAndReloadKnown(rook, in, [] { return std::make_unique<CRook>(); });
    });
    setLoadedVersionsToCurrent();
    return 0;
}
