// The imp: its block, the doubled blow of effect 8, the laugh of the others when one claws, the leap that
// needs a head and the death without a torso.
#include "core/enemies/imp.h"

#include "core/actor/property_io.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cstring>
#include <string>

namespace {

class Imp : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        MonsterWorld::TearDown();
    }
    static int state(CImp* imp) { return imp->modelInstance.getCurrentMotion()->state; }
    // An imp at the position after the hero, in the state.
    CImp* impAfter(CPreyHero* hero, const CVector& at, int startState) {
        CImp* imp = addMonster<CImp>(at);
        imp->victim = hero;
        imp->lookTimer = 100.0f;
        playState(imp, startState);
        return imp;
    }
};

TEST_F(Imp, BlockReadsAndWritesBack) {
    CImp imp;
    std::strcpy(imp.name, "I");
    imp.speed = 1.5f;
    const std::string text = saveText(imp);
    CImp copy;
    std::strcpy(copy.name, "I");
    loadText(copy, text);
    EXPECT_EQ(copy.speed, 1.5f);
    EXPECT_EQ(saveText(copy), text);
}

// Effect 8 counts double and makes five sparks; any other effect neither.
TEST_F(Imp, EffectEightCountsDoubleAndSparks) {
    loadFloor();
    for (int effect : {7, 8}) {
        SCOPED_TRACE(effect);
        CImp* imp = addMonster<CImp>({0, 0, 0});
        const float full = imp->hitPoints;
        const int sparks = gSparkPool.next;
        SDamageInfo damage;
        damage.amount = 2.0f;
        damage.effect = effect;
        imp->takeHit(&damage);
        EXPECT_EQ(full - imp->hitPoints, effect == 8 ? 4.0f : 2.0f);
        EXPECT_EQ(gSparkPool.next - sparks, effect == 8 ? 5 : 0);
    }
}

// One imp's claw that lands sets every other imp after the same hero laughing; an imp after someone else
// is left alone.
TEST_F(Imp, OneClawMakesTheOthersLaugh) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 0.8f});
    hero->modelBox.min = CVector(-3, 0, -3);
    hero->modelBox.max = CVector(3, 3, 3);
    CPreyHero* other = addHero({20, 0, 20});
    CImp* clawing = impAfter(hero, {0, 0, 0}, 4);
    CImp* second = impAfter(hero, {6, 0, 0}, 1);
    CImp* third = impAfter(hero, {-6, 0, 0}, 1);
    CImp* elsewhere = impAfter(other, {15, 0, 15}, 1);
    clawing->process(kStep);
    ASSERT_FALSE(hero->hits.empty());
    EXPECT_EQ(state(second), 3);
    EXPECT_EQ(state(third), 3);
    EXPECT_EQ(state(elsewhere), 1);
    EXPECT_EQ(state(clawing), 4);
}

// Close to the hero with its head it leaps before long; without its head it never does.
TEST_F(Imp, OnlyAnImpWithAHeadLeaps) {
    for (bool head : {true, false}) {
        SCOPED_TRACE(head);
        loadFloor();
        CPreyHero* hero = addHero({0, 0, 3.0f});
        CImp* imp = impAfter(hero, {0, 0, 0}, 1);
        imp->attackDelay = 1000.0f;
        if (!head) imp->modelInstance.partStatus[imp->parts[CImp::eHead]] = 0;
        bool leapt = false;
        for (int frame = 0; frame < 120 && !leapt; ++frame) {
            imp->process(kStep);
            leapt = state(imp) == 8;
        }
        EXPECT_EQ(leapt, head);
        TearDown();
        SetUp();
    }
}

// A severed head counts its blow x 2.5 and no more: the imp lives on.
TEST_F(Imp, ALostHeadDoesNotKill) {
    loadFloor();
    gGame.gratuitousDismemberment = 1;
    CImp* imp = addMonster<CImp>({0, 0, 0});
    const float full = imp->hitPoints;
    SDamageInfo damage;
    damage.amount = 2.0f;
    damage.source = imp->parts[CImp::eHead];
    imp->takeHit(&damage);
    EXPECT_FALSE(imp->partOn(CImp::eHead));
    EXPECT_EQ(imp->hitPoints, full - 5.0f);
}

// Without "torso01" it dies though its hit points remain.
TEST_F(Imp, WithoutItsTorsoItDies) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 15});
    CImp* imp = impAfter(hero, {0, 0, 0}, 0);
    imp->modelInstance.partStatus[imp->parts[CImp::eTorso]] = 0;
    imp->process(kStep);
    EXPECT_GT(imp->hitPoints, 0.0f);
    EXPECT_EQ(state(imp), 6);
    EXPECT_EQ(imp->getDeathState(), 1);
}

} // namespace
