// The close fight the two riflemen share: the grey rifleman and the union soldier swing or close in by the
// victim's distance, and their motions' signals fire the rifle and land the two blows.
#include "core/enemies/confederate.h"
#include "core/enemies/twig_zombie.h"
#include "core/enemies/union_soldier.h"

#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/npc_models.h"

#include <string>

namespace {

class UnionAndConfederate : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeTownsfolkModels(tree.root()));
        for (const char* model : {"union_kestor", "con_vadrin", "twigzombie"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
        loadFloor();
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
    // Each soldier with its melee state handler and its swing field.
    template <class F> void forEachSoldier(F&& f) {
        CUnion* soldier = addMonster<CUnion>({0, 0, 0});
        f(
            static_cast<CBasicEnemy*>(soldier), [soldier] { soldier->meleeAttack(); }, &soldier->meleeSwing);
        emptySetLists();
        CConfederate* grey = addMonster<CConfederate>({0, 0, 0});
        f(
            static_cast<CBasicEnemy*>(grey), [grey] { grey->meleeAttack(); }, &grey->meleeChoice);
        emptySetLists();
    }
};

// Beyond 7 units the soldier waits a second, then chases; within them it turns to the victim and swings the
// blow its choice names (5 the thrust, 9 the butt).
TEST_F(UnionAndConfederate, MeleeSwingsWithinSevenAndChasesBeyond) {
    forEachSoldier([&](CBasicEnemy* soldier, auto melee, int* swing) {
        SCOPED_TRACE(soldier->getActorType()->name);
        CTwigZombie* victim = addMonster<CTwigZombie>({0, 0, 0});
        soldier->victim = victim;
        const struct {
            CVector at;
            int swing;
            bool chases;
            int motion; // wanted after the step when it swings
        } cases[] = {{{0, 0, 10}, 0, true, -1},
                     {{6, 0, 6}, 0, true, -1}, // 8.5 across the ground
                     {{0, 0, 6.5f}, 0, false, 5},
                     {{-3, 0, 0}, 1, false, 9},
                     {{0, 5, 3}, 0, false, 5}}; // height plays no part
        for (const auto& k : cases) {
            SCOPED_TRACE(k.at.z);
            soldier->aiStates.delay = 0.0f;
            soldier->aiStates.requestState("MeleeAttack");
            soldier->aiStates.update(0.0f);
            victim->position = k.at;
            *swing = k.swing;
            playState(soldier, 0);
            melee();
            if (k.chases) {
                EXPECT_FLOAT_EQ(soldier->aiStates.delay, 1.0f);
                soldier->aiStates.update(1.0f);
                EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "Chasing");
            } else {
                EXPECT_FALSE(soldier->aiStates.isDelaying());
                EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "MeleeAttack");
                EXPECT_EQ(desired(soldier), k.motion);
            }
        }
    });
}

// Signal 8300 fires the rifle (10 points from a distance), 8303 and 8304 land a 2.5-point blow at the
// muzzle and at the butt on a victim within reach and nothing on one out of reach; the sound-only signals
// hurt no one.
TEST_F(UnionAndConfederate, MotionSignalsFireAndStrike) {
    forEachSoldier([&](CBasicEnemy* soldier, auto, int*) {
        SCOPED_TRACE(soldier->getActorType()->name);
        CTwigZombie* victim = addMonster<CTwigZombie>({0, 0, 6});
        playState(soldier, 0);
        playState(victim, 0);
        soldier->victim = victim;
        const struct {
            int signal;
            float z;
            float lost;
        } cases[] = {{8300, 6.0f, 10.0f}, {8303, 0.8f, 2.5f}, {8304, 0.8f, 2.5f}, {8303, 20.0f, 0.0f},
                     {8304, 20.0f, 0.0f}, {8301, 0.8f, 0.0f}, {8302, 0.8f, 0.0f}, {8305, 0.8f, 0.0f}};
        for (const auto& k : cases) {
            SCOPED_TRACE(k.signal);
            victim->position = CVector(0, 0, k.z);
            victim->hitPoints = 100.0f;
            victim->refreshModelBox();
            victim->modelInstance.generatePoints(0);
            gSet->buildCollisionActorList();
            soldier->handleMotionSignal(k.signal);
            EXPECT_FLOAT_EQ(victim->hitPoints, 100.0f - k.lost);
        }
    });
}

} // namespace
