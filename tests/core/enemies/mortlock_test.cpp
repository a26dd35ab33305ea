// The mortlock: its block, the four-second morph that starts when its condition turns true (restarted by
// a new event, kept by a save) and its hit paths.
#include "core/enemies/mortlock.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cstring>
#include <string>

namespace {

class Mortlock : public MonsterWorld {
  protected:
    static void run(CMortlock* mortlock, int frames) {
        for (int i = 0; i < frames; ++i)
            mortlock->process(kStep);
    }
};

TEST_F(Mortlock, BlockReadsAndWritesBack) {
    CMortlock mortlock;
    std::strcpy(mortlock.name, "M");
    EXPECT_STREQ(mortlock.morphEvent, "bigAlien");
    mortlock.morphing = 1;
    mortlock.morphTimer = 2.5f;
    std::strcpy(mortlock.morphEvent, "alienRises");
    const std::string text = saveText(mortlock);
    CMortlock copy;
    std::strcpy(copy.name, "M");
    loadText(copy, text);
    EXPECT_EQ(copy.morphing, 1);
    EXPECT_EQ(copy.morphTimer, 2.5f);
    EXPECT_STREQ(copy.morphEvent, "alienRises");
    EXPECT_EQ(saveText(copy), text);
}

// Sixty frames of 1/30 s after the condition turns true the blend is halfway; a condition that stays true
// lets the morph run on to its end; the condition turning true again restarts it.
TEST_F(Mortlock, TheMorphRunsFourSecondsAndRestartsOnANewEvent) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    run(mortlock, 5);
    EXPECT_EQ(mortlock->morphing, 0);
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 60);
    EXPECT_EQ(mortlock->morphing, 1);
    EXPECT_NEAR(mortlock->morphTimer / CMortlock::kMorphSeconds, 0.5f, 1e-4f);
    run(mortlock, 70);
    EXPECT_EQ(mortlock->morphTimer, 4.0f);
    gEventList.setGameFlag("bigAlien", 0);
    run(mortlock, 2);
    EXPECT_EQ(mortlock->morphTimer, 4.0f);
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 1);
    EXPECT_NEAR(mortlock->morphTimer, kStep, 1e-6f);
}

// A morph under way goes on from where a saved game left it, even while the condition still holds.
TEST_F(Mortlock, ASaveKeepsTheMorph) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 45);
    const std::string text = saveText(*mortlock);
    CMortlock* restored = addMonster<CMortlock>({0, 0, 0});
    loadText(*restored, text);
    restored->setup();
    EXPECT_EQ(restored->morphing, 1);
    EXPECT_NEAR(restored->morphTimer, 1.5f, 1e-4f);
    run(restored, 15);
    EXPECT_NEAR(restored->morphTimer, 2.0f, 1e-4f);
}

// A script's walk carries it to the one it walks to: the walk motion's travel becomes the walk's step (with
// a step of 0 it turned on the spot for ever). It walks, then stands within the stop distance.
TEST_F(Mortlock, AScriptedWalkCarriesItToItsGoal) {
    loadFloor();
    CPreyHero* goal = addHero({0, 0, 6});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    mortlock->walkTo(goal, 1.0f, 1e10f);
    run(mortlock, 30);
    EXPECT_EQ(mortlock->walkState, 1);
    EXPECT_GT(mortlock->position.z, 0.1f);
    run(mortlock, 600);
    EXPECT_TRUE(mortlock->hasReachedDest());
    EXPECT_LT((goal->position - mortlock->position).length(), 1.2f);
    EXPECT_NEAR(mortlock->position.x, 0.0f, 0.2f);
}

TEST_F(Mortlock, HitsAndDeath) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    const float full = mortlock->hitPoints;
    mortlock->invulnerableFlag = 1;
    SDamageInfo damage;
    damage.amount = 1.0f;
    mortlock->takeHit(&damage);
    EXPECT_EQ(mortlock->hitPoints, full);
    mortlock->invulnerableFlag = 0;
    mortlock->takeHit(&damage);
    EXPECT_EQ(mortlock->hitPoints, full - 1.0f);
    mortlock->process(kStep);
    EXPECT_GE(mortlock->modelInstance.getCurrentMotion()->state, 4);
    EXPECT_LE(mortlock->modelInstance.getCurrentMotion()->state, 6);
    damage.amount = full;
    mortlock->takeHit(&damage);
    mortlock->process(kStep);
    EXPECT_EQ(mortlock->hitPoints, 0.0f);
    EXPECT_EQ(mortlock->modelInstance.getCurrentMotion()->state, 7);
}

} // namespace
