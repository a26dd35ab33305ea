// Fuzzes the enemies' property blocks and what follows them: the first byte picks the class (the story
// character, a monster or a basic enemy) and its format version, the rest is one block of that class; a
// block that reads is saved, set up on the box-man and runs a few frames beside a hero (state names,
// transitions and markers included). Property and fatal errors are outcomes.
#include "core/character/basic_enemy.h"
#include "core/character/npc.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fuzz/fuzz_character_blocks.h"

#include <cstdint>
#include <string>

namespace {

class CFuzzMonster : public CEnemy {
    DECLARE_ACTOR_TYPE(CFuzzMonster)
    void process(float dt) override {
        if (!updateCommon(dt)) return;
        lookForHero(dt);
        patrol(dt);
        animate(dt);
    }
};

class CFuzzSoldier : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CFuzzSoldier)
    CFuzzSoldier() {
        walkMotion = 1;
        runMotion = 2;
        modelInstance.setModelName("boxman.dfm");
    }
    void deathState(float) override { playMotionState(4); }
};

IMPLEMENT_ACTOR_TYPE(CFuzzMonster, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CFuzzSoldier, CBasicEnemy, 1)

template <class T> void runBlock(const uint8_t* data, size_t size) {
    T actor;
    readSaveAndRun(actor, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpCharacterFuzzing([](const std::string& root) { writeDemoBoxMan(root); });
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + (data[0] >> 2) % 10;
    switch (data[0] & 3) {
    case 0:
        CNPC::loadedVersion = 1 + (data[0] >> 2) % 6;
        runBlock<CNPC>(data + 1, size - 1);
        break;
    case 1:
        CEnemy::loadedVersion = version;
        runBlock<CFuzzMonster>(data + 1, size - 1);
        break;
    default:
        CBasicEnemy::loadedVersion = version;
        runBlock<CFuzzSoldier>(data + 1, size - 1);
        break;
    }
    return 0;
}
