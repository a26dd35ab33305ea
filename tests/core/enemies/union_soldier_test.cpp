// The union rifleman: its states, its shot and who can hurt it.
#include "core/enemies/twig_zombie.h"
#include "core/enemies/union_soldier.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/npc_models.h"

#include <cstring>
#include <string>

namespace {

class UnionSoldier : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeTownsfolkModels(tree.root()));
        for (const char* model : {"union_kestor", "twigzombie"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
    }
    static void think(CBasicEnemy* enemy) {
        enemy->aiStates.update(0.0f);
        enemy->stateTable(kStep, 1);
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
    static void enter(CBasicEnemy* enemy, const char* state) {
        enemy->aiStates.requestState(state);
        enemy->aiStates.update(0.0f);
    }
};

TEST_F(UnionSoldier, StartsAlertSetsUpAndRoundTrips) {
    CVantorActor* actor = createActor("CUnion");
    ASSERT_NE(actor, nullptr);
    monsters.emplace_back(actor);
    auto* soldier = static_cast<CUnion*>(actor);
    std::strcpy(soldier->name, "U");
    EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "Alert");
    EXPECT_TRUE(soldier->aiStates.hasTransition("ChaseComplete", "RangeAttack"));
    EXPECT_EQ(soldier->allegiance, 2);
    EXPECT_EQ(soldier->cartridges, 999);
    soldier->setup();
    EXPECT_GE(soldier->breechBone, 0);
    EXPECT_GE(soldier->muzzleBone, 0);
    const std::string saved = saveText(*soldier);
    CVantorActor* copy = createActor("CUnion");
    monsters.emplace_back(copy);
    std::strcpy(copy->name, "U");
    loadText(*copy, saved);
    EXPECT_EQ(saveText(*copy), saved);
}

TEST_F(UnionSoldier, ABodyWithoutTheRifleIsFatal) {
    CUnion soldier;
    std::strcpy(soldier.name, "U");
    soldier.modelInstance.setModelName("ostrow.dfm");
    const std::string text = fatalTextOf([&] { soldier.setup(); });
    EXPECT_NE(text.find("Bip01 gun1"), std::string::npos) << text;
}

// The local hero's blows and other soldiers' never hurt it; a monster's do.
TEST_F(UnionSoldier, OnlyMonstersHurtIt) {
    CPreyHero* hero = addHero({0, 0, 10});
    CUnion* soldier = addMonster<CUnion>({0, 0, 0});
    CUnion* other = addMonster<CUnion>({3, 0, 0});
    CTwigZombie* twig = addMonster<CTwigZombie>({6, 0, 0});
    const struct {
        CVantorActor* carrier;
        float left;
    } cases[] = {{hero, 100.0f}, {other, 100.0f}, {soldier, 100.0f}, {twig, 80.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.carrier->name);
        soldier->hitPoints = 100.0f;
        SDamageInfo damage;
        damage.amount = 20.0f;
        damage.attacker = k.carrier;
        damage.attackerCarrier = k.carrier;
        soldier->takeHit(&damage);
        EXPECT_EQ(soldier->hitPoints, k.left);
    }
}

// Aiming past frame 35 fires once; the fire motion past frame 24 sends it charging to melee range.
TEST_F(UnionSoldier, OneShotThenItCharges) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 12});
    CUnion* soldier = addMonster<CUnion>({0, 0, 0});
    soldier->victim = hero;
    enter(soldier, "RangeAttack");
    playState(soldier, 2);
    soldier->modelInstance.curFrameNumber = 30.0f;
    think(soldier);
    EXPECT_EQ(soldier->cartridges, 999);
    soldier->modelInstance.curFrameNumber = 36.0f;
    think(soldier);
    EXPECT_EQ(soldier->cartridges, 998);
    EXPECT_EQ(desired(soldier), 3);
    playState(soldier, 3);
    soldier->modelInstance.curFrameNumber = 25.0f;
    think(soldier);
    EXPECT_FLOAT_EQ(soldier->chaseTolerance, 7.0f);
    EXPECT_EQ(soldier->runDistance, 0.0f);
    EXPECT_TRUE(soldier->aiStates.hasTransition("ChaseComplete", "MeleeAttack"));
    soldier->aiStates.update(0.0f);
    EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "Chasing");
}

// Chasing toward a shot, a victim between 7 and 15 away ends the chase where the soldier stands.
TEST_F(UnionSoldier, AVictimBetweenSevenAndFifteenEndsTheChase) {
    const struct {
        float distance;
        float arrive;
    } cases[] = {{5.0f, 25.0f},  {7.0f, 25.0f},  {10.0f, 10.0f},
                 {14.5f, 14.5f}, {15.0f, 25.0f}, {20.0f, 25.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        CPreyHero* hero = addHero({0, 0, k.distance});
        CUnion* soldier = addMonster<CUnion>({0, 0, 0});
        soldier->victim = hero;
        enter(soldier, "Chasing");
        soldier->thinkExtra(kStep);
        EXPECT_FLOAT_EQ(soldier->chaseTolerance, k.arrive);
    }
}

// Posted, it stands, counts 5 s between shots, fires past frame 35 of the aim and stands again after the
// fire motion; its cartridges count down.
TEST_F(UnionSoldier, SupportStandFiresEveryFiveSecondsWithoutWalking) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 12});
    CUnion* soldier = addMonster<CUnion>({0, 0, 0});
    enter(soldier, "SupportStand");
    playState(soldier, 1);
    think(soldier);
    EXPECT_EQ(desired(soldier), 0); // no victim: it stands
    soldier->victim = hero;
    playState(soldier, 0);
    think(soldier);
    EXPECT_EQ(desired(soldier), 2); // the timer starts at 0: aim at once
    playState(soldier, 2);
    soldier->modelInstance.curFrameNumber = 36.0f;
    soldier->modelInstance.rootMotion = CVector(0, 0, 0.5f);
    think(soldier);
    EXPECT_EQ(soldier->modelInstance.rootMotion.z, 0.0f);
    EXPECT_EQ(soldier->cartridges, 998);
    EXPECT_FLOAT_EQ(soldier->fireTimer, 5.0f);
    EXPECT_EQ(desired(soldier), 3);
    playState(soldier, 3);
    soldier->modelInstance.curFrameNumber = 25.0f;
    think(soldier);
    EXPECT_EQ(desired(soldier), 0);
    playState(soldier, 0);
    int steps = 0;
    while (desired(soldier) == 0 && steps < 1000) {
        think(soldier);
        ++steps;
    }
    // 5 s of 1/30 s steps: the 150th step brings the timer to 0 (give or take the rounding of the sum).
    EXPECT_NEAR(steps, 150, 1);
    EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "SupportStand");
}

} // namespace

namespace {

// A shot at a living twig creature lands: 10 points of bullet damage (kind 101) carried by the soldier. The
// aim point sits inside the body, short of the mesh face behind it, so a shot that stopped there met nothing.
TEST_F(UnionSoldier, ARifleShotLandsOnALivingTarget) {
    loadFloor();
    CTwigZombie* victim = addMonster<CTwigZombie>({0, 0, 6});
    CUnion* soldier = addMonster<CUnion>({0, 0, 0});
    playState(soldier, 0);
    playState(victim, 0);
    victim->modelInstance.generatePoints(0);
    gSet->buildCollisionActorList();
    soldier->victim = victim;
    soldier->fireRifle();
    EXPECT_FLOAT_EQ(victim->hitPoints, 90.0f);
    EXPECT_EQ(victim->victim.get(), soldier)
        << "the struck creature turns on the soldier who carried the shot";
}

} // namespace
