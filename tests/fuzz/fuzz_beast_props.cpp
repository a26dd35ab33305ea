// Fuzzes the property blocks of the werewolf (versions 1..6), the shadow beast and the bug swarm: the first
// byte picks the class and its version, the rest is one block of that class. A block that reads is saved,
// read back into a fresh actor and saved again (both texts must be the same); then the loaded actor is set
// up and runs 30 frames on an empty set. Property and fatal errors are outcomes.
#include "core/enemies/bugs.h"
#include "core/enemies/shadow_beast.h"
#include "core/enemies/werewolf.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        const std::string here = std::filesystem::current_path().string();
        writeDemoBoxMan(here);
        writeMonsterModel(here, "wolfbrn");
        writeMonsterModel(here, "shadowbeast");
    });
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0:
        readSaveRunKnown<CWerewolf>(1 + (data[0] / 3) % 6, data + 1, size - 1);
        break;
    case 1:
        readSaveRunKnown<CShadow>(1, data + 1, size - 1);
        break;
    default:
        readSaveRunKnown<CBugs>(1, data + 1, size - 1);
        break;
    }
    return 0;
}
