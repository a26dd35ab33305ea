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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce(
        [] { fixture::writeCompanionModels(std::filesystem::current_path().string()); });
    if (size < 2) return 0;
    setLoadedVersionsToCurrent();
    const char* className = kClasses[data[0] % 4];
    const int version = 1 + data[1] % kHeroVersion;
    std::unique_ptr<CVantorActor> actor(createActor(className));
    CInStreamMemory in(data + 2, static_cast<int>(size - 2));
    readActorBlocks([&] {
        CHero::loadedVersion = version;
        const auto make = [&] { return std::unique_ptr<CVantorActor>(createActor(className)); };
        if (!readAndReloadKnown(*actor, in, make)) return;
        CHero* hero = asHero(actor.get());
        SLocalHero local(hero);
        hero->setup();
        for (int frame = 0; frame < 4; ++frame)
            hero->process(1.0f / 30.0f);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
