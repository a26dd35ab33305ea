// Fuzzes the heroes Mordant, the Vizier and Quill' property blocks: the first byte picks the class (Mordant,
// Vizier, the vizier weapon, Quill), the second the hero base's format version (1..17) and the Vizier's
// (1..2), the rest is one block, condition texts included. A block that reads is saved, read back into a
// fresh actor and saved again (the texts must match); then a hero is set up as the local hero and runs a few
// frames. Property and fatal errors are outcomes.
#include "core/heroes/mordant.h"
#include "core/heroes/quill.h"
#include "core/heroes/vizier.h"
#include "core/mission/mission.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/vizier_hero_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kClasses[] = {"CMordant", "CVizier", "CVizierWeapon", "CQuill"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        const std::string root = std::filesystem::current_path().string();
        fixture::writeMordantModels(root);
        fixture::writeVizierModels(root);
        fixture::writeQuillModels(root);
        fixture::writeGunModels(root);
    });
    if (size < 2) return 0;
    setLoadedVersionsToCurrent();
    const char* className = kClasses[data[0] % 4];
    const int version = 1 + data[1] % kHeroVersion;
    const int vizierVersion = 1 + data[1] / kHeroVersion % 2;
    std::unique_ptr<CVantorActor> actor(createActor(className));
    CInStreamMemory in(data + 2, static_cast<int>(size - 2));
    readActorBlocks([&] {
        CHero::loadedVersion = version;
        CVizier::loadedVersion = vizierVersion;
        const auto make = [&] { return std::unique_ptr<CVantorActor>(createActor(className)); };
        if (!readAndReloadKnown(*actor, in, make)) return;
        CHero* hero = asHero(actor.get());
        if (!hero) return;
        SLocalHero local(hero);
        hero->setup();
        for (int frame = 0; frame < 4; ++frame)
            hero->process(1.0f / 30.0f);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
