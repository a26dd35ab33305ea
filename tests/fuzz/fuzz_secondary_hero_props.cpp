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

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kClasses[] = {"CCommodore", "CMillstone", "CBoxcar", "CMirela"};

struct SKnown {
    CVantorActor* actor;
    explicit SKnown(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SKnown() { gSit.removeActor(actor); }
};

// The hero as the local hero for the frames (the frame stops for a hero with none near).
struct SLocal {
    CHero* saved;
    explicit SLocal(CHero* hero) : saved(heroes[0]) {
        heroes[0] = hero;
        localHeroIndex = 0;
    }
    ~SLocal() { heroes[0] = saved; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        fixture::writeCompanionModels(std::filesystem::current_path().string());
        ready = true;
    }
    if (size < 2) return 0;
    setLoadedVersionsToCurrent();
    const char* className = kClasses[data[0] % 4];
    const int version = 1 + data[1] % kHeroVersion;
    std::unique_ptr<CVantorActor> actor(createActor(className));
    CInStreamMemory in(data + 2, static_cast<int>(size - 2));
    readActorBlocks([&] {
        CHero::loadedVersion = version;
        {
            SKnown known(actor.get());
            actor->load(&in);
        }
        setLoadedVersionsToCurrent();
        if (!actor->name[0]) return;
        const std::string first = savedBlockText(*actor);
        std::unique_ptr<CVantorActor> again(createActor(className));
        std::strcpy(again->name, actor->name);
        {
            SKnown known(again.get());
            requireSameTextAfterReload(first, *again);
        }
        CHero* hero = asHero(actor.get());
        SLocal local(hero);
        hero->setup();
        for (int frame = 0; frame < 4; ++frame)
            hero->process(1.0f / 30.0f);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
