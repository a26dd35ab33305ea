// Fuzzes the character's property block and what follows it: the first byte picks the character format
// version (1..10), the rest is one block of a character class; a block that reads is set up and runs a
// few frames beside a hero on a floor-less set. Property and fatal errors are outcomes.
#include "core/character/character.h"
#include "core/mission/mission.h"
#include "core/seams/hero_seams.h"
#include "support/stream/stream.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdio>

namespace {

class CFuzzCharacter : public CCharacter {
    DECLARE_ACTOR_TYPE(CFuzzCharacter)
    void process(float dt) override {
        if (!updateCommon(dt)) return;
        processWalkTo(dt);
        setTurnRate(dt);
        applyGravity(dt);
        moveWithCollision(speedVector * dt + pendingMove);
        applyPendingTurn();
        animate(dt);
    }
};

IMPLEMENT_ACTOR_TYPE(CFuzzCharacter, CCharacter, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CStandInHero* hero = nullptr;
    if (!hero) {
        static CTempTree tree;
        writeStakeModel(tree.root());
        setUpActorBlockFuzzing();
        hero = new CStandInHero;
        std::snprintf(hero->name, sizeof hero->name, "Hero");
        gSit.addActor(hero);
        heroes[0] = hero;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CCharacter::loadedVersion = 1 + data[0] % 10;
    CFuzzCharacter character;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        character.load(&in);
        setLoadedVersionsToCurrent();
        COutStreamMemory out;
        if (character.name[0]) character.save(&out);
        // Cloth files and models named by the block are not in the tree; their loads are fatal outcomes.
        character.setup();
        for (int frame = 0; frame < 3; ++frame)
            character.process(0.05f);
    });
    return 0;
}
