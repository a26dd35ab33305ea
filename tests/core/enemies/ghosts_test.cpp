// The haunting creatures on the basic enemy: the leaping ghost, the ghost child, the phantom hand, the hag
// and the black dog.
#include "core/enemies/black_dog.h"
#include "core/enemies/ghost_child.h"
#include "core/enemies/hag.h"
#include "core/enemies/leaping_ghost.h"
#include "core/enemies/phantom_hand.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/items/box_actor.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "sound/sndmain.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/ghost_beast_models.h"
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
        ASSERT_TRUE(writeGhostBeastModels(tree.root()));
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
    } cases[] = {{"CSchnellGeist", "Alert"},
                 {"CGhostChild", "Animation"},
                 {"CHand", "Sleeping"},
                 {"CHag", "Alert"},
                 {"CDog", "Alert"}};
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

    CDog dog;
    std::strcpy(dog.name, "D");
    dog.eatTime = 2.5f;
    CBoxActor meat;
    std::strcpy(meat.name, "Meat");
    gSit.addActor(&meat);
    dog.food = &meat;
    const std::string dogText = saveText(dog);
    EXPECT_NE(dogText.find("\"Meat\"\t\t// Food"), std::string::npos) << dogText;

    CSchnellGeist::loadedVersion = 1;
    CHand::loadedVersion = 1;
    CDog::loadedVersion = 1;
    CSchnellGeist oldGhost;
    CHand oldHand;
    CDog oldDog;
    loadText(oldGhost, withoutLine(ghostText, "// BreathState"));
    loadText(oldHand, withoutLine(handText, "// SleepTime"));
    loadText(oldDog, withoutLine(withoutLine(dogText, "// Food"), "// EatTime"));
    setLoadedVersionsToCurrent();
    EXPECT_EQ(oldGhost.breathState, 0);
    EXPECT_EQ(oldHand.sleepTime, 5.0f);
    EXPECT_EQ(oldDog.food.get(), nullptr);
    EXPECT_EQ(oldDog.eatTime, 5.0f);
    CDog newDog;
    loadText(newDog, dogText);
    EXPECT_EQ(newDog.food.get(), &meat);
    EXPECT_EQ(newDog.eatTime, 2.5f);
    gSit.removeActor(&meat);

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
                 {"CDog", "hag.dfm", "Dummy01"},
                 {"CHag", "Grandma_nohand.dfm", "Bip01 R Hand"},
                 {"CHand", "Grandma_nohand.dfm", "Bip01 R Hand"},
                 {"CGhostChild", "Grandma_nohand.dfm", "Bip01 R Hand"},
                 {"CHag", "blackDog.dfm", ""}, // every bone the hag needs is there
                 {"CGhostChild", "twigzombie.dfm", ""}};
    ASSERT_TRUE(writeMonsterModel(tree.root(), "twigzombie"));
    ASSERT_TRUE(writeMonsterModel(tree.root(), "Grandma_nohand"));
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

// The hand never falls: left in the air it stays there.
TEST_F(Ghosts, TheHandDoesNotFall) {
    loadFloor();
    addHero({0, 0, 20});
    CHand* hand = addMonster<CHand>({0, 3, 0});
    for (int i = 0; i < 30; ++i)
        hand->process(kStep);
    EXPECT_EQ(hand->position.y, 3.0f);
    EXPECT_EQ(hand->fallsWithGravity, 0);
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

// Outside fire the hag takes a tenth of each hit and is never stunned; burning, the whole hit; at 0 "Death".
TEST_F(Ghosts, TheHagShrugsOffBlowsUnlessSheBurns) {
    const struct {
        float start, amount, burn, after;
        bool dies;
    } cases[] = {{100, 30, 0, 97, false}, {100, 30, 2, 70, false}, {2, 30, 0, 0, true}, {50, 60, 1, 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.amount << " burning " << k.burn);
        CHag* hag = addMonster<CHag>({0, 0, 0});
        hag->hitPoints = k.start;
        hag->burnTime = k.burn;
        for (int i = 0; i < 5 && !k.dies; ++i) {
            SDamageInfo damage;
            damage.amount = k.amount / 5;
            hag->takeHit(&damage);
            EXPECT_EQ(hag->stunned, 0);
        }
        if (k.dies) {
            SDamageInfo damage;
            damage.amount = k.amount;
            hag->takeHit(&damage);
            EXPECT_STREQ(pending(hag), "Death");
        }
        EXPECT_NEAR(hag->hitPoints, k.after, 1e-4f);
    }
}

// A hurt hag heals 15 a second, 40 in "Healing", none in "Burn"; "Healing" ends at 100 or a near victim.
TEST_F(Ghosts, TheHagHeals) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 9});
    const struct {
        const char* state;
        float perSecond;
    } cases[] = {{"Alert", 15.0f}, {"Healing", 40.0f}, {"Burn", 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.state);
        CHag* hag = addMonster<CHag>({0, 0, 0});
        hag->victim = hero;
        hag->burnTime = 100.0f;
        enter(hag, k.state);
        hag->hitPoints = 40.0f;
        for (int i = 0; i < 30; ++i) {
            if (std::strcmp(k.state, "Healing") == 0) hag->healing(kStep);
            hag->thinkExtra(kStep);
        }
        EXPECT_NEAR(hag->hitPoints, 40.0f + k.perSecond, 1e-3f);
    }
    CHag* hag = addMonster<CHag>({0, 0, 0});
    hag->victim = hero;
    enter(hag, "Healing");
    hag->hitPoints = 99.9f;
    hag->healing(kStep);
    EXPECT_STREQ(pending(hag), "Chasing");
    EXPECT_EQ(hag->chaseTolerance, 6.0f);
    hero->position = CVector(0, 0, 6);
    enter(hag, "Healing");
    hag->healing(kStep);
    EXPECT_STREQ(pending(hag), "MeleeAttack");
}

// The hag whose heal sound is recorded: each start, where in the sample it was asked to begin.
class CRecordingHag : public CHag {
  public:
    std::vector<double> starts;
    std::vector<int> units;
    SfxHandle playSfxFollow(const char* sfx) override {
        EXPECT_STREQ(sfx, "hagheal01L.wav");
        starts.push_back(currentSfxOptions().startPos);
        units.push_back(currentSfxOptions().startPosUnit);
        return 0;
    }
};

// The heal sound starts at a random fraction of its length, and the options are put back afterwards; the heal
// and ring particles go into systems 0 and 4.
TEST_F(Ghosts, TheHealSoundStartsPartWay) {
    CRecordingHag* hag = addMonster<CRecordingHag>({0, 0, 0});
    hag->hitPoints = 50.0f;
    const SfxOptions before = currentSfxOptions();
    for (int i = 0; i < 10; ++i)
        hag->thinkExtra(kStep);
    ASSERT_EQ(hag->starts.size(), 10u); // nothing plays here, so every step starts one
    bool differ = false;
    for (size_t i = 0; i < hag->starts.size(); ++i) {
        EXPECT_EQ(hag->units[i], kSfxPosFraction);
        EXPECT_GE(hag->starts[i], 0.0);
        EXPECT_LE(hag->starts[i], 1.0);
        differ = differ || hag->starts[i] != hag->starts[0];
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(currentSfxOptions().startPos, before.startPos);
    EXPECT_EQ(currentSfxOptions().startPosUnit, before.startPosUnit);
    auto alive = [](const CSimpleParticleSystem& system) {
        int count = 0;
        for (int i = 0; i < system.capacity; ++i)
            count += system.particles[i].alive ? 1 : 0;
        return count;
    };
    EXPECT_GE(alive(hag->particleSystems[0]), 45);
    EXPECT_LE(alive(hag->particleSystems[0]), 50);
    EXPECT_GE(alive(hag->particleSystems[4]), 9);
    EXPECT_LE(alive(hag->particleSystems[4]), 10);
}

// "MeleeAttack": beyond 6.0 back to the chase; exactly 6.0 stays; the far attack above 4.0, the near one at
// 4.0 and below; after the far attack's 0.8 marker the chase to 4.0.
TEST_F(Ghosts, TheHagsAttackDistances) {
    loadFloor();
    const struct {
        float distance;
        int state;
        const char* pending;
    } cases[] = {{6.01f, 0, "Chasing"}, {6.0f, 4, ""}, {4.01f, 4, ""}, {4.0f, 5, ""}, {1.0f, 5, ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        CPreyHero* hero = addHero({0, 0, k.distance});
        CHag* hag = addMonster<CHag>({0, 0, 0});
        hag->victim = hero;
        enter(hag, "MeleeAttack");
        playState(hag, 0);
        think(hag);
        EXPECT_STREQ(pending(hag), k.pending);
        if (!k.pending[0]) EXPECT_EQ(desired(hag), k.state);
    }
    CPreyHero* hero = addHero({0, 0, 5});
    CHag* hag = addMonster<CHag>({0, 0, 0});
    hag->victim = hero;
    enter(hag, "MeleeAttack");
    playState(hag, 4);
    think(hag);
    EXPECT_STREQ(pending(hag), "");
    hag->modelInstance.setMotion(hag->modelInstance.curMotionNumber, 17.0f); // marker 0.85
    think(hag);
    EXPECT_STREQ(pending(hag), "Chasing");
    EXPECT_EQ(hag->chaseTolerance, 4.0f);
}

// Burning: motion 8 at once, twice the time, flames from every "Bip01" bone, the burn damage in full, then
// back to the state it interrupted.
TEST_F(Ghosts, TheHagBurnsAndReturns) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHag* hag = addMonster<CHag>({0, 0, 0});
    hag->victim = hero;
    enter(hag, "MeleeAttack");
    hag->startBurning(CVector(3, 4, 0), 0.5f);
    EXPECT_EQ(desired(hag), 8);
    EXPECT_EQ(hag->burnTime, 1.0f);
    EXPECT_NEAR(hag->burnDirection.x, 1.0f, 1e-6f);
    EXPECT_EQ(hag->burnDirection.y, 0.0f);
    EXPECT_TRUE(hag->aiStates.hasTransition("BurnComplete", "MeleeAttack"));
    hag->startBurning(CVector(0, 0, 0), 0.5f); // again while burning: the way back stays
    EXPECT_EQ(hag->burnDirection.length(), 0.0f);
    hag->aiStates.update(0.0f);
    EXPECT_TRUE(hag->aiStates.hasTransition("BurnComplete", "MeleeAttack"));
    int bipBones = 0;
    for (int b = 0; b < hag->skeleton->boneCount; ++b)
        bipBones += std::strstr(hag->skeleton->bones[b].name, "Bip01") ? 1 : 0;
    hag->hitPoints = 100.0f;
    hag->burnState(kStep);
    EXPECT_NEAR(hag->hitPoints, 100.0f - kStep * hag->burnDamageRate, 1e-4f);
    int flames = 0;
    for (int i = 0; i < hag->particleSystems[0].capacity; ++i)
        flames += hag->particleSystems[0].particles[i].alive ? 1 : 0;
    EXPECT_GE(flames, bipBones - 1);
    for (int i = 0; i < 40 && hag->burnTime > 0.0f; ++i)
        hag->burnState(kStep);
    hag->burnState(kStep);
    EXPECT_STREQ(pending(hag), "MeleeAttack");
}

// Victim 10.0 away: 10 degrees off it leaps, 20 degrees off it chases to 6.0; within 6.0 it bites.
TEST_F(Ghosts, TheDogLeapsOnlyStraightAhead) {
    loadFloor();
    const struct {
        float distance, degrees;
        const char* pending;
        int state;
    } cases[] = {{10.0f, 10, "LeapAttack", -1},
                 {10.0f, -10, "LeapAttack", -1},
                 {10.0f, 20, "Chasing", -1},
                 {6.0f, 40, "", 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " at " << k.degrees);
        const float a = k.degrees * kDeg;
        CPreyHero* hero = addHero({k.distance * std::sin(a), 0, k.distance * std::cos(a)});
        CDog* dog = addMonster<CDog>({0, 0, 0});
        dog->victim = hero;
        dog->turnRate = 0.0f; // the turn toward the victim waits for the move step
        enter(dog, "MeleeAttack");
        think(dog);
        EXPECT_STREQ(pending(dog), k.pending);
        if (std::strcmp(k.pending, "Chasing") == 0) EXPECT_EQ(dog->chaseTolerance, 6.0f);
        if (k.state >= 0) EXPECT_EQ(desired(dog), k.state);
    }
}

class DogMeal : public Ghosts {
  protected:
    CBoxActor* addMeat(const CVector& at) {
        auto* meat = new CBoxActor;
        std::snprintf(meat->name, sizeof meat->name, "meat%d", ++meatCount);
        meat->model.setModelName("meat1.kfm");
        meat->position = at;
        meat->setup();
        gSit.addActor(meat);
        gSet->setActors.actors[gSet->setActors.count++] = meat;
        return meat;
    }
    // Leaves the set's list as the set's next pass would: without the freed meat.
    static void dropFromSet(CVantorActor* actor) {
        SSetActorList& list = gSet->setActors;
        for (int i = 0; i < list.count; ++i)
            if (list.actors[i] == actor) list.actors[i] = list.actors[--list.count];
    }
    void TearDown() override {
        gSet->setActors.count = 0;
        while (CVantorActor* a = gSit.firstActor)
            gSit.deleteActor(a, 1);
        Ghosts::TearDown();
    }
    int meatCount = 0;
};

// The dog trots to the meat lying near it, eats it for eatTime, and the meat is gone; it is back in its
// initial state without a victim.
TEST_F(DogMeal, TheDogEatsTheMeatAndItIsGone) {
    loadFloor();
    CPreyHero* hero = addHero({20, 0, -20});
    CDog* dog = addMonster<CDog>({0, 0, 0});
    dog->eatTime = 2.0f;
    CBoxActor* meat = addMeat({0, 0, 8});
    CBoxActor* far = addMeat({0, 0, -21});
    (void)far;
    dog->victim = hero;
    float eating = 0.0f;
    bool gone = false;
    for (int i = 0; i < 600 && !gone; ++i) {
        dog->process(kStep);
        if (dog->aiStates.isInState("ChaseFood") && desired(dog) == 9) eating += kStep;
        if (dog->food.get() == nullptr && eating > 0.0f) {
            dropFromSet(meat);
            gSit.processDeleteQueue();
            gone = true;
        }
    }
    ASSERT_TRUE(gone);
    EXPECT_NEAR(eating, 2.0f, 2 * kStep);
    EXPECT_EQ(gSit.findActor("meat1"), nullptr);
    EXPECT_NE(gSit.findActor("meat2"), nullptr);
    dog->aiStates.update(0.0f);
    EXPECT_TRUE(dog->aiStates.isInState("Alert"));
    EXPECT_EQ(dog->victim.get(), nullptr);
}

// Meat the hero picks up while the dog trots to it: the dog gives up and goes back to the state it left.
TEST_F(DogMeal, MeatTakenByTheHeroIsGivenUp) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 4});
    CDog* dog = addMonster<CDog>({0, 0, 0});
    CBoxActor* meat = addMeat({0, 0, 10});
    dog->victim = hero;
    enter(dog, "MeleeAttack");
    dog->foodSearchTimer = kStep / 2;
    dog->thinkExtra(kStep);
    EXPECT_STREQ(pending(dog), "ChaseFood");
    EXPECT_TRUE(dog->aiStates.hasTransition("ChaseFoodComplete", "MeleeAttack"));
    dog->aiStates.update(0.0f);
    dog->chaseFood(kStep);
    EXPECT_EQ(desired(dog), 2);
    meat->pickedUp(hero);
    dog->chaseFood(kStep);
    EXPECT_EQ(dog->food.get(), nullptr);
    EXPECT_STREQ(pending(dog), "MeleeAttack");
    // Carried meat is not meat lying free.
    EXPECT_EQ(dog->findMeat(), nullptr);
}

// Two dogs after one piece of meat: one eats it; the other neither reads nor saves it once it is freed.
TEST_F(DogMeal, TheOtherDogForgetsEatenMeat) {
    loadFloor();
    CDog* first = addMonster<CDog>({0, 0, 0});
    CDog* second = addMonster<CDog>({3, 0, 0});
    gSit.addActor(first);
    gSit.addActor(second);
    CBoxActor* meat = addMeat({0, 0, 0.1f});
    first->foodSearchTimer = second->foodSearchTimer = kStep / 2;
    first->thinkExtra(kStep);
    second->thinkExtra(kStep);
    ASSERT_EQ(first->food.get(), meat);
    ASSERT_EQ(second->food.get(), meat);
    first->eatTime = first->eatTimeLeft = kStep / 2;
    first->aiStates.update(0.0f);
    first->chaseFood(kStep); // close enough: it eats at once
    first->chaseFood(kStep);
    EXPECT_EQ(first->food.get(), nullptr);
    dropFromSet(meat);
    gSit.processDeleteQueue(); // the meat is freed
    EXPECT_EQ(second->food.get(), nullptr);
    second->aiStates.update(0.0f);
    second->chaseFood(kStep);
    EXPECT_EQ(saveText(*second).find("meat1"), std::string::npos);
    gSit.removeActor(first);
    gSit.removeActor(second);
}

// Only the "BDOG.DFM" body, in any case, has the red eyes; dead, they fade over 5 s.
TEST_F(Ghosts, OnlyTheBDogHasEyes) {
    loadFloor();
    const struct {
        const char* model;
        int eyes;
    } cases[] = {{"BDOG.DFM", 1}, {"bdog.dfm", 1}, {"BDog.dfm", 1}, {"blackDog.dfm", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        auto* dog = new CDog;
        monsters.emplace_back(dog);
        dog->modelInstance.setModelName(k.model);
        dog->setup();
        EXPECT_EQ(dog->PhantomEyesActive, k.eyes);
        enter(dog, "Death");
        playState(dog, 6);
        think(dog);
        EXPECT_EQ(dog->eyesFading, k.eyes);
        EXPECT_EQ(dog->PhantomEyesActive, k.eyes);
        if (k.eyes) {
            EXPECT_EQ(dog->phantomEyeDuration, 5.0f);
            EXPECT_EQ(dog->PhantomEyeColor.x, 1.0f);
            EXPECT_GE(dog->phantomEyeBone, 0);
        }
    }
}

// The dog's bite and leap strike from the mouth; their sounds play even when a stun stops the blow.
TEST_F(Ghosts, TheDogsSignals) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1});
    CDog* dog = addMonster<CDog>({0, 0, 0});
    dog->victim = hero;
    dog->handleMotionSignal(8600);
    dog->handleMotionSignal(8601);
    ASSERT_EQ(hero->hits.size(), 2u);
    EXPECT_EQ(hero->hits[0].amount, 5.0f);
    EXPECT_EQ(hero->hits[1].amount, 10.0f);
    // Other dogs are friends; anyone else is a foe of every dog.
    CDog* other = addMonster<CDog>({3, 0, 0});
    CHag* hag = addMonster<CHag>({6, 0, 0});
    EXPECT_EQ(other->isFoe(dog), 0);
    EXPECT_EQ(hag->isFoe(dog), 1);
}

} // namespace
