// The haunting creatures on the basic enemy: the leaping ghost, the ghost child and the phantom hand.
#include "core/enemies/ghost_child.h"
#include "core/enemies/leaping_ghost.h"
#include "core/enemies/phantom_hand.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

class Ghosts : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"schnell", "SHChild1", "Hand"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
    }
    // Runs the state machine's pending change and the class's own state handler once.
    static void think(CBasicEnemy* enemy) {
        enemy->aiStates.update(0.0f);
        enemy->stateTable(kStep, 1);
    }
    static const char* pending(CBasicEnemy* enemy) {
        const char* name = enemy->aiStates.getStateName(enemy->aiStates.pendingState);
        return name ? name : "";
    }
    static void enter(CBasicEnemy* enemy, const char* state) {
        enemy->aiStates.requestState(state);
        enemy->aiStates.update(0.0f);
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
};

// Removes every line holding marker from a saved block.
std::string withoutLine(std::string text, const char* marker) {
    for (size_t at; (at = text.find(marker)) != std::string::npos;) {
        const size_t begin = text.rfind('\n', at) + 1, end = text.find('\n', at);
        text.erase(begin, end - begin + 1);
    }
    return text;
}

// Each class is created by name in its initial state, sets up on its model and saves, loads and saves the
// same text.
TEST_F(Ghosts, EachClassStartsSetsUpAndRoundTrips) {
    const struct {
        const char* name;
        const char* initial;
    } cases[] = {{"CSchnellGeist", "Alert"}, {"CGhostChild", "Animation"}, {"CHand", "Sleeping"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CVantorActor* actor = createActor(k.name);
        ASSERT_NE(actor, nullptr);
        monsters.emplace_back(actor);
        CBasicEnemy* enemy = asBasicEnemy(actor);
        ASSERT_NE(enemy, nullptr);
        std::strcpy(enemy->name, "G");
        EXPECT_STREQ(enemy->aiStates.getCurrentStateName(), k.initial);
        enemy->setup();
        ASSERT_NE(enemy->modelInstance.getMotionList(), nullptr);
        gSit.addActor(enemy);
        const std::string saved = saveText(*enemy);
        CVantorActor* copy = createActor(k.name);
        monsters.emplace_back(copy);
        std::strcpy(copy->name, "G");
        loadText(*copy, saved);
        EXPECT_EQ(saveText(*copy), saved);
        gSit.removeActor(enemy);
    }
}

// A version-1 block lacks the newer properties: the constructor's values stand.
TEST_F(Ghosts, VersionOneBlocksKeepTheDefaults) {
    CSchnellGeist ghost;
    std::strcpy(ghost.name, "G");
    ghost.breathState = 1;
    CHand hand;
    std::strcpy(hand.name, "H");
    hand.sleepTime = 9.0f;
    const std::string ghostText = saveText(ghost), handText = saveText(hand);
    EXPECT_NE(ghostText.find("// BreathState"), std::string::npos);
    EXPECT_NE(handText.find("// SleepTime"), std::string::npos);

    CSchnellGeist::loadedVersion = 1;
    CHand::loadedVersion = 1;
    CSchnellGeist oldGhost;
    CHand oldHand;
    loadText(oldGhost, withoutLine(ghostText, "// BreathState"));
    loadText(oldHand, withoutLine(handText, "// SleepTime"));
    setLoadedVersionsToCurrent();
    EXPECT_EQ(oldGhost.breathState, 0);
    EXPECT_EQ(oldHand.sleepTime, 5.0f);

    CSchnellGeist newGhost;
    CHand newHand;
    loadText(newGhost, ghostText);
    loadText(newHand, handText);
    EXPECT_EQ(newGhost.breathState, 1);
    EXPECT_EQ(newHand.sleepTime, 9.0f);
}

// A bone the class needs missing from its model is the model layer's fatal error.
TEST_F(Ghosts, AMissingBoneIsFatal) {
    const struct {
        const char* className;
        const char* model;
        const char* bone;
    } cases[] = {{"CSchnellGeist", "SHChild1.dfm", "Bip01 Tongue"},
                 {"CHand", "schnell.dfm", ""}, // the hand's model lacks nothing the ghost has: no fatal
                 {"CGhostChild", "twigzombie.dfm", ""}};
    ASSERT_TRUE(writeMonsterModel(tree.root(), "twigzombie"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.className);
        CVantorActor* actor = createActor(k.className);
        monsters.emplace_back(actor);
        auto* enemy = asBasicEnemy(actor);
        enemy->modelInstance.setModelName(k.model);
        const std::string text = fatalTextOf([&] { enemy->setup(); });
        if (k.bone[0])
            EXPECT_NE(text.find(k.bone), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
}

// A hit that would leave 10 or fewer hit points leaves exactly 10 and sets "schnell_death", every time.
TEST_F(Ghosts, TheLeapingGhostNeverFallsBelowTen) {
    const struct {
        float start, amount, after;
        bool event;
    } cases[] = {{100, 30, 70, false}, {100, 89.5f, 10.5f, false}, {100, 90, 10, true},
                 {100, 500, 10, true}, {10, 1, 10, true},          {10, 0, 10, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.amount);
        gEventList.clear();
        CSchnellGeist* ghost = addMonster<CSchnellGeist>({0, 0, 0});
        ghost->hitPoints = k.start;
        SDamageInfo damage;
        damage.amount = k.amount;
        ghost->takeHit(&damage);
        EXPECT_EQ(ghost->hitPoints, k.after);
        EXPECT_EQ(gEventList.testCondition("schnell_death"), k.event ? 1 : 0);
        EXPECT_EQ(ghost->getDeathState(), 0);
        EXPECT_FALSE(ghost->aiStates.isInState("Death"));
        EXPECT_STRNE(pending(ghost), "Death");
    }
}

// Standing still it drips with chance 0.1 a step; moving fast, every step.
TEST_F(Ghosts, TheGhostDrools) {
    CSchnellGeist* ghost = addMonster<CSchnellGeist>({0, 0, 0});
    const int steps = 200;
    int before = gBloodDropNext;
    for (int i = 0; i < steps; ++i) {
        ghost->lastMove = CVector(0, 0, 0);
        ghost->thinkExtra(kStep);
    }
    const int standing = (gBloodDropNext - before + kBloodDrops) % kBloodDrops;
    EXPECT_GE(standing, 8);
    EXPECT_LE(standing, 35);
    before = gBloodDropNext;
    for (int i = 0; i < 50; ++i) {
        ghost->lastMove = CVector(0, 0, 6.0f); // 6 x 1/30 x 7 = 1.4: always
        ghost->thinkExtra(kStep);
    }
    EXPECT_EQ((gBloodDropNext - before + kBloodDrops) % kBloodDrops, 50);
}

// The leap from "Chasing": only with the victim 5 < d <= 10 away and within 15 degrees of straight ahead.
TEST_F(Ghosts, TheGhostLeapsFromMiddleDistance) {
    loadFloor();
    const struct {
        float distance, degrees;
        bool leaps;
    } cases[] = {{5.0f, 0, false}, {5.5f, 0, true},   {10.0f, 0, true},  {10.5f, 0, false},
                 {8.0f, 14, true}, {8.0f, 16, false}, {8.0f, -14, true}, {8.0f, 40, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " at " << k.degrees);
        CPreyHero* hero =
            addHero({k.distance * std::sin(k.degrees * kDeg), 0, k.distance * std::cos(k.degrees * kDeg)});
        CSchnellGeist* ghost = addMonster<CSchnellGeist>({0, 0, 0});
        ghost->victim = hero;
        enter(ghost, "Chasing");
        bool leapt = false;
        for (int i = 0; i < 20 && !leapt; ++i) {
            ghost->thinkExtra(kStep);
            leapt = std::strcmp(pending(ghost), "LeapAttack") == 0;
        }
        EXPECT_EQ(leapt, k.leaps);
    }
}

// The leap plays motion 5 until its end (motion 11) sends the ghost back to the chase; the close attack
// chooses anew at its end (motion 10) and leaves for the chase beyond 5.0.
TEST_F(Ghosts, TheGhostsAttackStates) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CSchnellGeist* ghost = addMonster<CSchnellGeist>({0, 0, 0});
    ghost->victim = hero;
    enter(ghost, "LeapAttack");
    think(ghost);
    EXPECT_EQ(desired(ghost), 5);
    playState(ghost, 11);
    think(ghost);
    EXPECT_STREQ(pending(ghost), "Chasing");

    enter(ghost, "MeleeAttack");
    playState(ghost, 0);
    ghost->meleeChoice = 1;
    think(ghost);
    EXPECT_EQ(desired(ghost), 4);
    playState(ghost, 10);
    think(ghost);
    EXPECT_EQ(desired(ghost), 0);
    hero->position = CVector(0, 0, 6);
    enter(ghost, "MeleeAttack");
    think(ghost);
    EXPECT_STREQ(pending(ghost), "Chasing");
    EXPECT_EQ(ghost->chaseTolerance, 5.0f);
}

// The bite strikes from the tongue for 15.0 and the claw for 10.0; breath goes on and off with its signals
// and, while on, a vapour puff starts every second frame.
TEST_F(Ghosts, TheGhostsSignals) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1});
    CSchnellGeist* ghost = addMonster<CSchnellGeist>({0, 0, 0});
    ghost->victim = hero;
    ghost->handleMotionSignal(8000);
    ghost->handleMotionSignal(8003);
    ghost->handleMotionSignal(8004);
    ASSERT_EQ(hero->hits.size(), 3u);
    EXPECT_EQ(hero->hits[0].amount, 15.0f);
    EXPECT_EQ(hero->hits[1].amount, 20.0f);
    EXPECT_EQ(hero->hits[2].amount, 10.0f);
    ghost->stunned = 1;
    ghost->handleMotionSignal(8000);
    EXPECT_EQ(hero->hits.size(), 3u);
    ghost->handleMotionSignal(8001);
    EXPECT_EQ(ghost->breathState, 1);
    ghost->handleMotionSignal(8002);
    EXPECT_EQ(ghost->breathState, 0);
}

// The child: three real slaps at 30 and at 120 steps a second, none counted while stunned, then "Sleep".
TEST_F(Ghosts, TheChildSlapsThreeTimesThenSleeps) {
    loadFloor();
    for (const float step : {1.0f / 30.0f, 1.0f / 120.0f}) {
        SCOPED_TRACE(step);
        CPreyHero* hero = addHero({0, 0, 1});
        CGhostChild* child = addMonster<CGhostChild>({0, 0, 0});
        child->victim = hero;
        enter(child, "MeleeAttack");
        playState(child, 5);
        int slapsSeen = 0;
        bool asleep = false;
        // The slap is 20 frames at 10 fps: each 2 s pass crosses the strike window once.
        for (int i = 0; i < static_cast<int>(8.0f / step) && !asleep; ++i) {
            const float marker = child->modelInstance.getMarkerPosition();
            child->stunned = slapsSeen == 1 ? 1 : 0; // the second pass is stunned throughout
            child->aiStates.update(0.0f);
            child->stateTable(step, 1);
            float left = step;
            child->modelInstance.advance(&left);
            child->modelInstance.desiredState = 5;
            if (marker > 0.5f && child->modelInstance.getMarkerPosition() < 0.4f) ++slapsSeen;
            asleep = std::strcmp(pending(child), "Sleep") == 0;
        }
        EXPECT_TRUE(asleep);
        EXPECT_EQ(slapsSeen, 3); // the stunned second pass did not count
        EXPECT_EQ(child->slapCount, 0);
        EXPECT_FALSE(hero->hits.empty());
        for (const SDamageInfo& hit : hero->hits)
            EXPECT_EQ(hit.amount, 10.0f);
    }
}

// "Sleep": out over 0.5 s while sleepTime runs, spectral, then in over 1 s while "SleepComplete" leads to
// "Alert"; below a fade of 0.5 there is no aim point.
TEST_F(Ghosts, TheChildSleepsUnseen) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1});
    CGhostChild* child = addMonster<CGhostChild>({0, 0, 0});
    child->victim = hero;
    child->sleepTime = 2.0f;
    enter(child, "Sleep");
    CVector points[8];
    EXPECT_EQ(child->getTargetPoints(points), 1);
    float t = 0.0f;
    float wokeAt = -1.0f;
    for (int i = 0; i < 200 && wokeAt < 0.0f; ++i, t += kStep) {
        child->process(kStep);
        if (t > 0.6f && t < 1.95f) {
            EXPECT_EQ(child->FadeVal, 0.0f);
            EXPECT_EQ(child->spectralFlag, 1);
            EXPECT_EQ(child->getTargetPoints(points), 0);
        }
        if (child->aiStates.isInState("Alert")) wokeAt = t;
    }
    EXPECT_NEAR(wokeAt, 2.0f, 0.15f);
    EXPECT_EQ(child->spectralFlag, 0);
    EXPECT_LT(child->FadeVal, 0.5f);
    for (int i = 0; i < 31; ++i)
        child->process(kStep);
    EXPECT_EQ(child->FadeVal, 1.0f);
}

// Burning leads to motion 12 and then "Death"; dead (motion 11) the eyes go out.
TEST_F(Ghosts, TheChildBurnsToDeath) {
    loadFloor();
    CGhostChild* child = addMonster<CGhostChild>({0, 0, 0});
    EXPECT_EQ(child->PhantomEyesActive, 1);
    EXPECT_GE(child->phantomEyeBone, 0);
    child->startBurning(CVector(1, 0, 0), 3.0f);
    child->thinkExtra(kStep);
    EXPECT_EQ(desired(child), 12);
    EXPECT_TRUE(child->aiStates.hasTransition("BurnComplete", "Death"));
    enter(child, "Death");
    child->burnTime = 0.0f;
    playState(child, 11);
    child->thinkExtra(kStep);
    EXPECT_EQ(child->PhantomEyesActive, 0);
    EXPECT_EQ(child->getDeathState(), 2);
}

// No damage hurts the hand: each hit sinks it and restarts its sleep.
TEST_F(Ghosts, EachHitRestartsTheHandsSleep) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHand* hand = addMonster<CHand>({0, 0, 0});
    hand->sleepTime = 2.0f;
    playState(hand, 2);
    for (const float amount : {5.0f, 500.0f, 9999.0f}) {
        SCOPED_TRACE(amount);
        enter(hand, "MeleeAttack");
        SDamageInfo damage;
        damage.amount = amount;
        damage.attackerCarrier = hero;
        hand->takeHit(&damage);
        EXPECT_EQ(hand->hitPoints, 100.0f);
        EXPECT_EQ(hand->sleepTimer, 2.0f);
        EXPECT_EQ(desired(hand), 0);
        EXPECT_STREQ(pending(hand), "Sleeping");
        think(hand);
        EXPECT_NEAR(hand->sleepTimer, 2.0f - kStep, 1e-5f);
    }
    // Under the ground while "Sleeping" it counts as dead.
    playState(hand, 0);
    EXPECT_EQ(hand->getDeathState(), 2);
    enter(hand, "MeleeAttack");
    EXPECT_EQ(hand->getDeathState(), 0);
}

// The hand's opacity from its motion against marker positions.
TEST_F(Ghosts, TheHandsFadeFollowsItsMotion) {
    CHand* hand = addMonster<CHand>({0, 0, 0});
    const CMotionList* list = hand->modelInstance.getMotionList();
    auto motionNamed = [&](const char* name) {
        for (int m = 0; m < list->motionCount; ++m)
            if (std::strcmp(list->motions[m].name, name) == 0) return m;
        return -1;
    };
    const struct {
        const char* motion;
        float frame; // of 6
        float fade;
    } cases[] = {{"rise", 0, 0},     {"rise", 3, 0.5f},  {"rise", 4.5f, 0.75f}, {"sleep", 1.5f, 0.75f},
                 {"sleep", 3, 0.5f}, {"die", 5, 0.5f},   {"hover", 2, 1.0f},    {"under", 2, 0.0f},
                 {"dead", 0, 0.0f},  {"slap a", 2, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.motion << " " << k.frame);
        const int m = motionNamed(k.motion);
        ASSERT_GE(m, 0);
        hand->modelInstance.setMotion(m, k.frame);
        hand->fadeFromMotion();
        EXPECT_NEAR(hand->FadeVal, k.fade, 1e-5f);
    }
}

// The hand rises for a victim, attacks within 5.0, sinks after 5 s without one; a dead hero the script
// chose is forgotten.
TEST_F(Ghosts, TheHandRisesAndSinks) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHand* hand = addMonster<CHand>({0, 0, 0});
    hand->setVictim(hero);
    playState(hand, 0);
    think(hand);
    EXPECT_EQ(desired(hand), 2);
    playState(hand, 2);
    think(hand);
    EXPECT_STREQ(pending(hand), "MeleeAttack");

    hero->deathState = 2;
    enter(hand, "Sleeping");
    think(hand);
    EXPECT_EQ(hand->victim.get(), nullptr);
    EXPECT_EQ(hand->scriptVictim.get(), nullptr);

    hero->position = CVector(0, 0, 29); // beyond its sight
    hero->deathState = 0;
    playState(hand, 2);
    int sankAfter = -1;
    for (int i = 0; i < 400 && sankAfter < 0; ++i) {
        think(hand);
        if (desired(hand) == 0) sankAfter = i + 1;
    }
    EXPECT_NEAR(sankAfter * kStep, 5.0f, 2 * kStep);
}

} // namespace
