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

namespace {

struct SKnown {
    CVantorActor* actor;
    explicit SKnown(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SKnown() { gSit.removeActor(actor); }
};

template <class T> void readSaveRun(int version, const uint8_t* data, size_t size) {
    setLoadedVersionsToCurrent();
    T actor;
    readActorBlocks([&] {
        T::loadedVersion = version;
        CInStreamMemory in(data, static_cast<int>(size));
        {
            SKnown known(&actor);
            actor.load(&in);
        }
        setLoadedVersionsToCurrent();
        if (!actor.name[0]) return;
        const std::string first = savedBlockText(actor);
        T copy;
        std::strcpy(copy.name, actor.name);
        {
            SKnown known(&copy);
            requireSameTextAfterReload(first, copy);
        }
        SKnown known(&actor);
        actor.setup();
        const float saved = gGame.frameTime;
        for (int frame = 0; frame < 30; ++frame) {
            gGame.frameTime = 1.0f / 30.0f;
            actor.process(1.0f / 30.0f);
        }
        gGame.frameTime = saved;
    });
    setLoadedVersionsToCurrent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        const std::string here = std::filesystem::current_path().string();
        writeDemoBoxMan(here);
        writeMonsterModel(here, "wolfbrn");
        writeMonsterModel(here, "shadowbeast");
        ready = true;
    }
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0:
        readSaveRun<CWerewolf>(1 + (data[0] / 3) % 6, data + 1, size - 1);
        break;
    case 1:
        readSaveRun<CShadow>(1, data + 1, size - 1);
        break;
    default:
        readSaveRun<CBugs>(1, data + 1, size - 1);
        break;
    }
    return 0;
}
