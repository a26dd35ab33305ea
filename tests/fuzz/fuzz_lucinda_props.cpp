// Fuzzes the gunwoman hero's property block: the first byte picks her format version (1..3), the rest is
// one CLucinda block. A block that reads is saved, read back into a fresh hero and saved again (the two
// texts must be the same); then the loaded hero is set up and runs a few frames. Property and fatal errors
// are outcomes.
#include "core/game/game.h"
#include "core/heroes/lucinda.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The toolkit screen works in a folder of its own: her files go there.
    setUpActorBlockFuzzingOnce([] { writeLucindaFiles(std::filesystem::current_path().string()); });
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kLucindaVersion;
    CLucinda lucinda;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        CLucinda::loadedVersion = version;
        if (!readAndReloadKnown(lucinda, in, [] { return std::make_unique<CLucinda>(); })) return;
        // Her frames on an empty set, the references the block named dropped (nobody else is there).
        lucinda.objectToPickUp = lucinda.doorToOpen = lucinda.leverToPull = lucinda.ladderToClimb = nullptr;
        lucinda.hands[0].actor = lucinda.hands[1].actor = nullptr;
        lucinda.setup();
        lucinda.controlType = 0;
        processTimedFrames(lucinda, 3);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
