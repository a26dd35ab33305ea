// Fuzzes the property blocks of the mobster (versions 1..7), the smiley and the mimic (versions 1..3): the
// first byte picks the class and its version, the rest is one block of that class. A block that reads is
// saved, read back into a fresh actor and saved again (both texts must be the same); then the loaded actor
// is set up and runs 30 frames on an empty set. Property and fatal errors are outcomes.
#include "core/enemies/mimic.h"
#include "core/enemies/mobster.h"
#include "core/enemies/smiley.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

template <class T> void readSaveRun(int version, const uint8_t* data, size_t size) {
    readSaveRunKnown<T>(version, data, size, [] {
        // A mimic that handed over leaves its monster in the mission and itself in the delete queue.
        gSit.deleteCount = 0;
        gSit.clearActors();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        const std::string here = std::filesystem::current_path().string();
        writeDrifterFiles(here);
        for (const char* model : {"mobster1", "smiley", "guul"})
            writeMonsterModel(here, model);
    });
    if (size < 1) return 0;
    const int high = data[0] / 3;
    switch (data[0] % 3) {
    case 0:
        readSaveRun<CMobster>(1 + high % 7, data + 1, size - 1);
        break;
    case 1:
        readSaveRun<CSmiley>(1, data + 1, size - 1);
        break;
    default:
        readSaveRun<CMimic>(1 + high % 3, data + 1, size - 1);
        break;
    }
    return 0;
}
