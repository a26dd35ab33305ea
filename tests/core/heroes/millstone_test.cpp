// CMillstone: his bones and states, alternating punches, blows to every character in reach but himself,
// no slide while punching, his sounds only near the listener, and the fists put away by the AI.
#include "core/heroes/millstone.h"
#include "core/set/set.h"
#include "sound/sndmain.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/core/heroes/companion_targets.h"

namespace {

// Puts a Millstone hero in a loaded world, runs him for a counted number of frames or calls one of
// his steps directly, and checks the state numbers, hits, positions and sound names that result.
// The world is loaded before the hero is made, and tests that steer him by hand set controlType to
// 0 so that the controls they write are the ones he acts on. The probe opens moveStepFrame to the
// tests, so a single movement step can be measured without the rest of the frame.
class CMillstoneProbe : public CRecording<CMillstone> {
  public:
    using CMillstone::moveStepFrame;
};

// Punches with fire until the hero is back in his ready state; the states each punch played.
std::vector<int> punches(CompanionTest& test, CMillstone* hero, int count,
                         void (CompanionTest::*runFrames)(CHero*, int)) {
    std::vector<int> states;
    for (int i = 0; i < count; ++i) {
        hero->controls.fire = 1;
        (test.*runFrames)(hero, 1);
        // Read after a single frame, so the punch has to start in the same frame as the press.
        states.push_back(hero->currentState());
        // The limit of 60 frames keeps a hero who never gets back to state 10 from hanging the
        // test.
        for (int f = 0; f < 60 && hero->currentState() != 10; ++f)
            (test.*runFrames)(hero, 1);
    }
    return states;
}

} // namespace

class MillstoneTest : public CompanionTest {
  public:
    void frames(CHero* hero, int count) { run(hero, count); }
};

TEST_F(MillstoneTest, HisModelHasTheFamilyBonesAndHisStates) {
    loadWorld();
    auto* hero = make<CMillstone>({0, 0, 0});
    EXPECT_STREQ(hero->modelName(), "millstone.dfm");
    CSkeleton* skeleton = hero->modelInstance.getSkeleton();
    EXPECT_EQ(hero->bone(eBoneLHand), skeleton->findBone("Bip01 L Hand", 0));
    EXPECT_EQ(hero->bone(eBoneRHand), skeleton->findBone("Bip01 R Hand", 0));
    CMotionList* list = hero->modelInstance.getMotionList();
    // The other tests ask for READY by the bare number 10, so reordering the motion list would
    // break them too.
    EXPECT_EQ(list->findState("READY", 0), 10);
    EXPECT_EQ(list->findState("STRUGGLE", 0), 17);
}

TEST_F(MillstoneTest, PunchesAlternateBetweenTheSides) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = make<CMillstone>({0, 0, 0});
    hero->controlType = 0;
    hero->weaponDrawn = 1;
    hero->askState(10);
    // Calling through the base-class member pointer is valid only because *this really is a
    // MillstoneTest, the class that defines frames.
    EXPECT_EQ(
        punches(*this, hero, 3, static_cast<void (CompanionTest::*)(CHero*, int)>(&MillstoneTest::frames)),
        (std::vector<int>{15, 14, 15}));
    EXPECT_EQ(hero->controls.fire, 0);
}

TEST_F(MillstoneTest, APunchHurtsEveryCharacterInReachButHim) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = make<CMillstone>({0, 0, 0});
    run(hero, 1);
    const CVector fist = hero->boneWorld(eBoneLHand);
    CTestTarget* targets[3];
    // Offsets of 0.3 and 0.4 from the fist must be hit, and 3 must be missed.
    const CVector places[3] = {fist + CVector(0.3f, 0, 0), fist + CVector(0, 0, -0.4f),
                               fist + CVector(3, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        targets[i] = new CTestTarget;
        targets[i]->position = places[i];
        targets[i]->updateOrientation();
        addToSet(targets[i]);
    }
    // Three targets and the hero make at least four, so his unchanged hit points below show that
    // he was passed over, not that he was missing from the list.
    ASSERT_GE(gSet->characters.count, 4); // the hero is one of the set's characters
    // No frame runs between measuring the fist and this call, so the offsets still hold.
    hero->punch(hero->bone(eBoneLHand));
    for (int i = 0; i < 2; ++i) {
        // An assertion that stops the test, because the lines below read hits[0].
        ASSERT_EQ(targets[i]->hits.size(), 1u) << i;
        EXPECT_EQ(targets[i]->hits[0].amount, 10.0f);
        EXPECT_EQ(targets[i]->hits[0].attacker.get(), hero);
        EXPECT_EQ(targets[i]->hits[0].attackerCarrier.get(), hero);
        EXPECT_EQ(targets[i]->hits[0].kind, 100);
    }
    EXPECT_TRUE(targets[2]->hits.empty());
    EXPECT_EQ(hero->hitPoints, 100.0f);
}

TEST_F(MillstoneTest, WhilePunchingOnlyAPushMovesHim) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = static_cast<CMillstoneProbe*>(placeHero(new CMillstoneProbe, {0, 0, 0}));
    hero->controlType = 0; // facing +z
    run(hero, 1);
    // The queued step of 1 is dropped in states 14 and 15 but taken whole in state 0. A push of 3
    // per second moves him 0.1 in a step of 1/30 s.
    struct {
        int state;
        CVector queued, push;
        float dx, dz;
    } const cases[] = {{14, {0, 0, 1}, {0, 0, 0}, 0.0f, 0.0f},
                       {15, {0, 0, 1}, {3, 0, 0}, 0.1f, 0.0f},
                       {0, {0, 0, 1}, {0, 0, 0}, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        hero->askState(c.state);
        // Cleared so that movement from the animation cannot mix with the two inputs being
        // measured.
        hero->modelInstance.rootMotion = CVector(0, 0, 0);
        hero->pendingMove = c.queued;
        hero->speedVector = c.push;
        const CVector before = hero->position;
        hero->moveStepFrame(kCompanionStep);
        EXPECT_NEAR(hero->position.x - before.x, c.dx, 1e-4f);
        EXPECT_NEAR(hero->position.z - before.z, c.dz, 1e-4f);
        // The queue is emptied even when the move is refused, otherwise the step would come out
        // once the punch ended.
        EXPECT_EQ(hero->pendingMove.z, 0.0f);
    }
    // The push is a world velocity: turned a quarter, he still goes where it pushes.
    hero->setOrientation(CVector(0, 1.5707963f, 0));
    hero->askState(14);
    hero->speedVector = CVector(3, 0, 0);
    const CVector before = hero->position;
    hero->moveStepFrame(kCompanionStep);
    // A push read in his own turned frame would show up along z instead of x.
    EXPECT_NEAR(hero->position.x - before.x, 0.1f, 1e-4f);
    EXPECT_NEAR(hero->position.z - before.z, 0.0f, 1e-4f);
}

TEST_F(MillstoneTest, SwingAndPunchSoundsOnlyNearTheListener) {
    loadWorld();
    makeLeader({-20, 0, -20});
    struct {
        float listenerDistance;
        // The two distances bracket a hearing limit between 39 and 41.
        bool hears;
    } const cases[] = {{39.0f, true}, {41.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listenerDistance);
        setListenerPos(0, 0, c.listenerDistance);
        auto* hero = static_cast<CMillstoneProbe*>(placeHero(new CMillstoneProbe, {0, 0, 0}));
        hero->controlType = 0;
        hero->weaponDrawn = 1;
        hero->askState(10);
        // Six presses, 20 frames apart, must each start a swing of their own to reach the count of
        // 6 below.
        for (int i = 0; i < 6; ++i) {
            hero->controls.fire = 1;
            run(hero, 20);
        }
        setListenerPos(0, 0, 0);
        int swings = 0;
        for (const std::string& s : hero->sounds) {
            if (s == "box-swing?.wav")
                ++swings;
            else
                EXPECT_EQ(s, "box-punch?.wav");
        }
        EXPECT_EQ(swings, c.hears ? 6 : 0);
        if (!c.hears) EXPECT_TRUE(hero->sounds.empty());
        // Clearing takes the leader away along with the hero, so a new leader is placed for the
        // next pass, and hero must not be used after this.
        clearActors();
        makeLeader({-20, 0, -20});
    }
}

TEST_F(MillstoneTest, TheAIPutsHisFistsAwayWithNoEnemyNear) {
    loadWorld();
    makeLeader({0, 0, 4});
    // controlType is not set to 0 here, which leaves the decision to the AI.
    auto* hero = make<CMillstone>({0, 0, 0});
    hero->weaponDrawn = 1;
    hero->askState(10);
    hero->AITask = 2;
    run(hero, 1);
    EXPECT_EQ(hero->weaponDrawn, 0);
    EXPECT_EQ(hero->currentState(), 0);
}
