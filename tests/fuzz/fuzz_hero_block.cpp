// Fuzzes the hero's property block: the first byte picks the hero format version (1..17), the rest is
// one block of a hero class with the character part at format 1. A block that reads is written at the
// current version and read back. Property and fatal errors are outcomes.
#include "core/character/hero.h"
#include "support/stream/stream.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        static const CFuzzFolder tree;
        writeStakeModel(tree.root());
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CVantorActor::loadedVersion = 8;
    CCharacter::loadedVersion = 1;
    CHero::loadedVersion = 1 + data[0] % kHeroVersion;
    CStandInHero hero;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        hero.load(&in);
        setLoadedVersionsToCurrent();
        if (!hero.name[0]) return;
        COutStreamMemory out;
        hero.save(&out);
        const std::string text(reinterpret_cast<const char*>(out.bytes()),
                               static_cast<size_t>(out.written()));
        CStandInHero again;
        CInStreamMemory back(text.data(), static_cast<int>(text.size()));
        again.load(&back);
    });
    setLoadedVersionsToCurrent();
    return 0;
}
