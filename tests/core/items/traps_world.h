// The small world of the trap and emitter tests: the items world, the trap models in a scratch tree and a
// recording effects layer; the random generator seeded, the game's language flag put back at the end.
#pragma once

#include "core/base/crt_rand.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/trap_effects_recorder.h"
#include "tests/fixtures/trap_models.h"

class TrapsWorld : public ItemsWorld {
  protected:
    CTempTree tree;
    CTrapEffectsRecorder effects;
    int savedFoul = 1;
    uint32_t savedSeed = 0;
    int savedLocalHero = 0;

    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeTrapModels(tree.root()));
        savedFoul = gGame.foulLanguageFlag;
        savedSeed = gRandomSeed;
        savedLocalHero = localHeroIndex;
        localHeroIndex = 0;
        setRandomSeed(12345);
        crtSrand(12345);
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        flushKeyFramedModels();
        gGame.foulLanguageFlag = savedFoul;
        gRandomSeed = savedSeed;
        localHeroIndex = savedLocalHero;
    }
};
