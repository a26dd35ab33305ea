// The hot demon: its block, the hurt and death states by ground and air set, taking off, mercury, the claw
// chosen before the walk, and the pool only off actors.
#include "core/enemies/hot_demon.h"

#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>
#include <string>

namespace {

class HotDemon : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"hotdemon", "hotdemonx"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model));
        savedNudity = gGame.nudityFlag;
        gGame.nudityFlag = 1;
    }
    void TearDown() override {
        gGame.nudityFlag = savedNudity;
        MonsterWorld::TearDown();
    }
    int savedNudity = 1;
};

TEST_F(HotDemon, TheBlockReadsAndWritesBack) {
    CHotDemon demon;
    std::strcpy(demon.name, "D");
    demon.speed = 1.25f;
    std::strcpy(demon.modelInstance.savedMotionName, "fly");
    const std::string saved = saveText(demon);
    EXPECT_NE(saved.find("\t1.25    // speed\n\t\"hotdemon.dfm\"    // modelName\n\t{ // motion state\n"),
              std::string::npos)
        << saved;
    CHotDemon copy;
    std::strcpy(copy.name, "D");
    loadText(copy, saved);
    EXPECT_EQ(copy.speed, 1.25f);
    EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), "fly");
    EXPECT_EQ(saveText(copy), saved);
}

TEST_F(HotDemon, TheNuditySettingPicksTheModel) {
    for (int nudity : {0, 1}) {
        gGame.nudityFlag = nudity;
        CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
        EXPECT_STREQ(demon->modelInstance.getModelName(), nudity ? "hotdemon.dfm" : "hotdemonx.dfm");
        for (int bone : CHotDemon::bones)
            EXPECT_GE(bone, 0);
    }
}

// Hurt 3 or 9 and dying 4 or 10 by the set the demon is in (15 hurts as ground and dies as air); a hit
// while dying or dead changes no state. Death states by motion state.
TEST_F(HotDemon, HurtAndDeathStatesFollowTheSet) {
    const struct {
        int state;
        float amount;
        int wanted; // -1: the desired state is left as it was
        int deathState;
    } cases[] = {
        {0, 1, 3, 0},    {1, 1, 3, 0},    {2, 1, 3, 0},     {6, 1, 9, 0},
        {7, 1, 9, 0},    {8, 1, 9, 0},    {15, 1, 3, 0},    {0, 500, 4, 0},
        {3, 500, 4, 0},  {6, 500, 10, 0}, {9, 500, 10, 0},  {15, 500, 10, 0},
        {4, 500, -1, 1}, {5, 500, -1, 2}, {10, 500, -1, 1}, {11, 500, -1, 2},
    };
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " amount " << c.amount);
        playState(demon, c.state);
        EXPECT_EQ(demon->getDeathState(), c.deathState);
        demon->modelInstance.desiredState = c.state;
        demon->hitPoints = 100.0f;
        SDamageInfo damage;
        damage.amount = c.amount;
        demon->takeHit(&damage);
        EXPECT_EQ(demon->modelInstance.desiredState, c.wanted < 0 ? c.state : c.wanted);
        EXPECT_EQ(demon->hitPoints, c.amount >= 100.0f ? 0.0f : 100.0f - c.amount);
    }
}

// Mercury (effect 8) doubles the amount; lithium (7) does nothing special.
TEST_F(HotDemon, MercuryHurtsTwice) {
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
    const struct {
        int effect;
        float left;
    } cases[] = {{8, 80.0f}, {7, 90.0f}, {0, 90.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        playState(demon, 0);
        demon->hitPoints = 100.0f;
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.effect = c.effect;
        demon->takeHit(&damage);
        EXPECT_EQ(demon->hitPoints, c.left);
    }
}

// A walking demon takes off when the victim is more than 10.0 away on the ground.
TEST_F(HotDemon, ItTakesOffBeyondTen) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 10.1f});
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
    demon->guardDistance = 50.0f;
    const struct {
        float z;
        bool takesOff;
    } cases[] = {{10.1f, true}, {9.9f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        hero->position = CVector(0, 0, c.z);
        hero->pathMap.setGoal(hero->position, 1);
        demon->victim = hero;
        playState(demon, 1);
        demon->think(1, kStep);
        EXPECT_EQ(demon->modelInstance.desiredState == 7, c.takesOff) << demon->modelInstance.desiredState;
    }
}

// Close and facing, a standing demon chooses its claw first, which the jump makes current at once; the
// walk chosen after it stays wanted while the claw plays to its end, and the claw strikes on its frames.
TEST_F(HotDemon, TheClawComesFirstAndTheWalkFollows) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1.5f});
    hero->radius = 20.0f;
    hero->modelBox.min = CVector(-20, -20, -20);
    hero->modelBox.max = CVector(20, 20, 20);
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
    demon->guardDistance = 7.0f;
    demon->victim = hero;
    playState(demon, 0);
    demon->think(0, kStep);
    EXPECT_EQ(demon->modelInstance.getCurrentMotion()->state, 2);
    EXPECT_EQ(demon->modelInstance.desiredState, 1);
    EXPECT_EQ(demon->attackDelay, 0.0f);
    demon->think(2, kStep);
    EXPECT_EQ(hero->hits.size(), 1u);
    float left = 0.5f; // the claw's 6 frames at 10 a second are not over yet
    for (int pass = 0; pass < 8 && left > 0.0f; ++pass)
        demon->modelInstance.advance(&left);
    EXPECT_EQ(demon->modelInstance.getCurrentMotion()->state, 2);
    EXPECT_EQ(demon->modelInstance.desiredState, 1);
}

// The dead demon pools once on the set, never while it lies on another actor.
TEST_F(HotDemon, NoPoolOnAnActor) {
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 0});
    CHotDemon other;
    for (bool onActor : {true, false}) {
        SCOPED_TRACE(onActor);
        demon->poolMe = 0;
        demon->platform = onActor ? &other : nullptr;
        demon->think(11, kStep);
        EXPECT_EQ(demon->poolMe, onActor ? 0 : 1);
    }
    demon->platform = nullptr;
}

} // namespace
