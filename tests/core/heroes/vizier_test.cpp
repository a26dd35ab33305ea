// CVizier and CVizierWeapon: absent until summoned, the place behind the summoner, the fade, the strike in
// front and from the sky, the harmless hits, the weapon's readiness, its one Vizier and its fatal.
#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/heroes/vizier.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/core/heroes/companion_targets.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <cmath>
#include <memory>

namespace {

// Puts a recording Vizier into a small world and drives him frame by frame, reading the outcome
// from his motion state, his summoned flag, his place and the hits and sounds recorded. He is
// called in two ways: by a condition on the flags in gEventList, or by a carried CVizierWeapon set
// to state 2, which finds him and ties him to its carrier. Sending him away starts motion state 7,
// and summoned is back at 0 once that has played out. The tests load the world before placing
// anybody, and the flags are shared by the whole program, so they are cleared around each test.
constexpr float kPi = 3.14159265358979f;

// The tolerance holds for each axis by itself, not for the distance; with 0 the two places must be
// equal.
void expectNear(const CVector& a, const CVector& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

class VizierTest : public CompanionTest {
  protected:
    void SetUp() override {
        CompanionTest::SetUp();
        // The models have to be in the tree before a test calls loadWorld and places a Vizier.
        ASSERT_TRUE(fixture::writeVizierModels(tree.root()));
        // A flag left raised by an earlier test could meet a summoning condition here.
        gEventList.clear();
    }
    void TearDown() override {
        gEventList.clear();
        CompanionTest::TearDown();
    }
    // He starts at (5, 0, 5), well away from where the tests' summoners stand, so a move to the
    // place behind one of them cannot be mistaken for standing still.
    CRecording<CVizier>* makeVizier() {
        makeLeader({-20, 0, -20});
        auto* v = static_cast<CRecording<CVizier>*>(placeHero(new CRecording<CVizier>, {5, 0, 5}, "Vizier"));
        v->controlType = 2;
        return v;
    }
    // A live hero carrying a vizier weapon.
    CTestFoeHero* makeSummoner(const CVector& at, CVizierWeapon** weapon) {
        auto* hero = new CTestFoeHero;
        hero->position = at;
        hero->updateOrientation();
        addToSet(hero);
        auto* w = new CVizierWeapon;
        // This makes the hero the weapon's carrier. Without it setWeaponState(2) ends the program,
        // as the fatal test below shows. The weapon is not drawn yet: each test does that itself.
        w->pickedUp(hero);
        addToSet(w);
        *weapon = w;
        return hero;
    }
    // The target goes into the set because attack() takes no argument and has to find whom to
    // strike by itself.
    CTestTarget* makeTarget(const CVector& at) {
        auto* target = new CTestTarget;
        target->position = at;
        target->updateOrientation();
        addToSet(target);
        return target;
    }
};

TEST_F(VizierTest, HeroNumberFourMakesHimAndHisModelHasHisStates) {
    // The test owns this hero, who never enters the set, so the pointer deletes him.
    std::unique_ptr<CHero> made(CHeroPlaceholder().createHeroOfClass(kHeroClassTable[4]));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getActorType()->name, "CVizier");
    EXPECT_EQ(made->getActorType()->currentVersion, 2);
    EXPECT_EQ(made->drawSecondPass, 1);
    loadWorld();
    auto* v = makeVizier();
    EXPECT_EQ(v->bone(eCompanionCommonBones), v->modelInstance.getSkeleton()->findBone("Bip01 Spine1", 0));
    EXPECT_EQ(v->gestureBranchRoot, v->bone(eCompanionCommonBones));
    // The later tests use the bare number 7 for this motion; a model with its states in another
    // order would break them all.
    EXPECT_EQ(v->modelInstance.getMotionList()->findState("VANISH", 0), 7);
    // The ordinary pass draws nothing: he is drawn in the second pass, which drawSecondPass asks
    // for above.
    EXPECT_EQ(v->render(), 0);
    EXPECT_EQ(v->getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(v->isFoe(v), 0);
}

TEST_F(VizierTest, WithoutConditionOrWeaponHeStaysAbsentAndInert) {
    loadWorld();
    auto* v = makeVizier();
    const CVector start = v->position;
    run(v, 30);
    EXPECT_EQ(v->summoned, 0);
    EXPECT_EQ(v->renderSecondPass(), 0);
    // Tolerance 0: thirty frames must not shift him at all.
    expectNear(v->position, start, 0.0f);
    EXPECT_TRUE(v->sounds.empty());
}

TEST_F(VizierTest, AConditionSummonsHimWithTheShellAndAnotherSendsHimAway) {
    loadWorld();
    auto* v = makeVizier();
    std::snprintf(v->summonEvent, sizeof v->summonEvent, "%s", "atPillar");
    std::snprintf(v->goAwayEvent, sizeof v->goAwayEvent, "%s", "bellRings");
    gEventList.setGameFlag("atPillar", 1);
    // One frame is enough, as the condition is looked at while he is processed, not when the flag
    // is set.
    run(v, 1);
    EXPECT_EQ(v->summoned, 1);
    EXPECT_EQ(v->shellVisible, 1);
    EXPECT_EQ(v->currentState(), 6);
    // The summoning flag is lowered first, so that only the condition for leaving holds in the
    // next frame.
    gEventList.setGameFlag("atPillar", 0);
    gEventList.setGameFlag("bellRings", 1);
    run(v, 1);
    EXPECT_EQ(v->currentState(), 7);
    // Forty frames outlast the vanishing motion; by then both the summoning and the shell have
    // ended.
    run(v, 40);
    EXPECT_EQ(v->summoned, 0);
    EXPECT_EQ(v->shellVisible, 0);
}

TEST_F(VizierTest, TheFadeShadeFollowsTheMotionFrames) {
    loadWorld();
    auto* v = makeVizier();
    // The shade changes by 6500 a frame up to 65000. States 5 and 6 rise from 0: frame 2.5 gives
    // 16250 and frame 5 gives 32500. State 7 falls from the top: frame 1 gives 65000 - 6500 =
    // 58500. In states 0 and 4 he has the full shade whatever the frame.
    const struct {
        int state;
        float frame;
        int shade;
    } cases[] = {{6, 0.0f, 0},     {6, 5.0f, 32500}, {5, 2.5f, 16250}, {7, 5.0f, 32500},
                 {7, 1.0f, 58500}, {0, 3.0f, 65000}, {4, 2.0f, 65000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The motion is set directly and no frame is run, so the shade must come from the state
        // and frame alone.
        v->modelInstance.setMotion(c.state, c.frame);
        EXPECT_EQ(v->fadeShade(), c.shade);
    }
}

TEST_F(VizierTest, ASummonedVizierKeepsBehindTheWalkingTurningSummonerAndLeavesWhenHeDies) {
    loadWorld();
    auto* v = makeVizier();
    CVizierWeapon* weapon = nullptr;
    CTestFoeHero* summoner = makeSummoner({0, 0, 0}, &weapon);
    weapon->setWeaponState(2);
    EXPECT_EQ(weapon->findVizier(), v);
    EXPECT_EQ(v->summoner.get(), summoner);
    EXPECT_EQ(v->summoned, 1);
    // Called by a weapon he comes without the shell; a condition brings him with it.
    EXPECT_EQ(v->shellVisible, 0);
    for (int i = 0; i < 20; ++i) {
        // The summoner moves and turns before the Vizier's frame, so each check asks for the new
        // place, not last frame's. In the first round the summoner is at (0.05, 0, 0.1) unturned,
        // and the Vizier belongs at (0.05, 0, -1.9).
        summoner->position = summoner->position + CVector(0.05f, 0, 0.1f);
        summoner->orient.y = 0.1f * static_cast<float>(i);
        summoner->updateOrientation();
        run(v, 1);
        SCOPED_TRACE(i);
        // So small a tolerance after a single frame means he is put in his place at once and does
        // not lag behind.
        expectNear(v->position, summoner->localToWorld(CVector(0, 0, -2.0f)), 1e-5f);
        EXPECT_NEAR(v->orient.y, summoner->orient.y, 1e-5f);
    }
    summoner->deathState = 2;
    run(v, 1);
    EXPECT_EQ(v->currentState(), 7);
    // The link to the dead summoner is dropped in the same frame the vanishing starts, not when it
    // ends.
    EXPECT_EQ(v->summoner.get(), nullptr);
    run(v, 40);
    EXPECT_EQ(v->summoned, 0);
    EXPECT_EQ(v->renderSecondPass(), 0);
}

TEST_F(VizierTest, ADyingSummonerIsRefusedAndOneVizierServesTwoWeapons) {
    loadWorld();
    auto* v = makeVizier();
    CVizierWeapon* first = nullptr;
    CVizierWeapon* second = nullptr;
    CTestFoeHero* dying = makeSummoner({0, 0, 0}, &first);
    makeSummoner({3, 0, 0}, &second);
    // A deathState of 1 is already enough to be refused; the test before this one uses 2.
    dying->deathState = 1;
    first->setWeaponState(2);
    EXPECT_EQ(v->summoned, 0);
    EXPECT_EQ(v->summoner.get(), nullptr);
    // Refusing the summoner does not stop the weapon from finding the Vizier, and both weapons get
    // the same one.
    EXPECT_EQ(first->findVizier(), second->findVizier());
    EXPECT_EQ(first->findVizier(), v);
}

TEST_F(VizierTest, AWeaponWithNoVizierInTheSetMakesOneForTheMission) {
    loadWorld();
    CVizierWeapon* first = nullptr;
    CVizierWeapon* second = nullptr;
    makeSummoner({0, 0, 0}, &first);
    makeSummoner({3, 0, 0}, &second);
    // The weapon is moved off its carrier's place, so the check below shows that the new Vizier
    // appears at the weapon's own position.
    first->position = CVector(4, 0, 6);
    CVizier* made = first->findVizier();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gSit.findActor(made->name), made);
    expectNear(made->position, CVector(4, 0, 6), 0.0f);
    // Once he is in the set, the second weapon must take him instead of making another.
    addToSet(made, false);
    EXPECT_EQ(second->findVizier(), made);
}

TEST_F(VizierTest, DrawingTheWeaponWithNobodyCarryingItIsFatal) {
    loadWorld();
    makeVizier();
    CVizierWeapon weapon;
    // The call runs in a child process, so its exit leaves the test program alive. The question
    // marks are escaped because the message is matched as a regular expression.
    EXPECT_EXIT(weapon.setWeaponState(2), testing::ExitedWithCode(1),
                "CVizierWeapon::setWeaponState - I'm drawn, but nobody's carrying me\\?\\?");
}

TEST_F(VizierTest, TargetsInFrontGetHandBoltsAndOthersASkyBoltBothLosing100) {
    loadWorld();
    // The limit between hands and sky lies between 44 and 46 degrees on either side of his facing;
    // 180 is straight behind him.
    const struct {
        float degrees;
        bool hands;
    } cases[] = {{44.0f, true}, {46.0f, false}, {-44.0f, true}, {-46.0f, false}, {180.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Each case starts with an empty set, so no earlier target or Vizier can take the bolt.
        clearActors();
        auto* v = makeVizier();
        CVizierWeapon* weapon = nullptr;
        CTestFoeHero* summoner = makeSummoner({0, 0, 0}, &weapon);
        weapon->setWeaponState(2);
        // He needs this frame to get behind the summoner, since the target is placed relative to
        // him.
        run(v, 1);
        const float a = c.degrees * kPi / 180.0f;
        // The angle is taken from the Vizier, not the summoner. At 44 degrees the target is about
        // (5.56, 0, 5.75) from him; as he stands at (0, 0, -2), that is (5.56, 0, 3.75) in the
        // world.
        CTestTarget* target = makeTarget(v->localToWorld(CVector(8.0f * std::sin(a), 0, 8.0f * std::cos(a))));
        v->attack();
        ASSERT_EQ(target->hits.size(), 1u);
        EXPECT_FLOAT_EQ(target->hits[0].amount, 100.0f);
        EXPECT_EQ(target->hits[0].kind, 6);
        EXPECT_EQ(target->hits[0].attacker.get(), v);
        // The hit names the Vizier as attacker and his summoner as the one behind him.
        EXPECT_EQ(target->hits[0].attackerCarrier.get(), summoner);
        EXPECT_FLOAT_EQ(target->electrocuteTimer, 3.0f);
        // The hand bolts leave one sound on him; the sky bolt leaves none on him.
        EXPECT_EQ(v->sounds.size(), c.hands ? 1u : 0u);
    }
}

TEST_F(VizierTest, HitsNeverHurtHimAndShotsPass) {
    loadWorld();
    auto* v = makeVizier();
    v->hitPoints = 40.0f;
    for (float amount : {5.0f, 100.0f, 1000.0f}) {
        SDamageInfo damage;
        damage.amount = amount;
        v->takeHit(&damage);
        EXPECT_FLOAT_EQ(v->hitPoints, 40.0f);
    }
    v->invulnerableFlag = 1;
    SDamageInfo damage;
    damage.amount = 50.0f;
    // With the flag set the hit reports 0 and the damage keeps its full 50, so none of it is used
    // up on him.
    EXPECT_EQ(v->takeHit(&damage), 0);
    EXPECT_FLOAT_EQ(damage.amount, 50.0f);
}

TEST_F(VizierTest, TheWeaponFiresHimAndIsNotReadyWhileHeStrikes) {
    loadWorld();
    auto* v = makeVizier();
    CVizierWeapon* weapon = nullptr;
    makeSummoner({0, 0, 0}, &weapon);
    EXPECT_EQ(weapon->weaponKind, 9);
    weapon->setWeaponState(2);
    run(v, 40); // the fade-in ends in the stand
    ASSERT_EQ(v->currentState(), 0);
    EXPECT_EQ(weapon->isReady(), 1);
    EXPECT_EQ(weapon->fire(), 1);
    // Readiness drops with the shot itself, before any frame has run.
    EXPECT_EQ(weapon->isReady(), 0);
    run(v, 1);
    EXPECT_EQ(v->currentState(), 4);
    EXPECT_EQ(weapon->isReady(), 0);
    run(v, 30);
    EXPECT_EQ(weapon->isReady(), 1);
    // Putting the weapon away starts the vanishing at once, again without a frame.
    weapon->setWeaponState(1);
    EXPECT_EQ(v->currentState(), 7);
}

TEST_F(VizierTest, BlocksOfBothVersionsLoadSaveAndLoadTheSame) {
    CVizier source;
    std::snprintf(source.name, sizeof source.name, "%s", "Vizier1");
    // The condition holds spaces and operators, which must come through the text unchanged.
    std::snprintf(source.summonEvent, sizeof source.summonEvent, "%s", "atPillar & !done");
    std::snprintf(source.goAwayEvent, sizeof source.goAwayEvent, "%s", "bellRings");
    source.summoned = 1;
    const std::string saved = saveText(source);
    CVizier loaded;
    loadText(loaded, saved);
    EXPECT_STREQ(loaded.summonEvent, "atPillar & !done");
    EXPECT_STREQ(loaded.goAwayEvent, "bellRings");
    EXPECT_EQ(loaded.summoned, 1);
    EXPECT_EQ(saveText(loaded), saved);

    // Version 1 carries none of his own lines: the hero's lines alone.
    const size_t own = saved.rfind('\n', saved.find("atPillar")) + 1;
    // Cuts from the start of the line with atPillar to the end of the line with the word summoned,
    // keeping what stands before and after.
    const std::string v1 = saved.substr(0, own) + saved.substr(saved.find('\n', saved.find("summoned")) + 1);
    // Makes sure the cut really took his lines out, or the load below would prove nothing.
    ASSERT_EQ(v1.find("bellRings"), std::string::npos);
    CVizier old;
    setLoadedVersionsToCurrent();
    // Only his own class reads as old; the others stay at their current versions.
    CVizier::loadedVersion = 1;
    loadText(old, v1);
    // The loaded version is static, so it is put back for the tests that follow.
    setLoadedVersionsToCurrent();
    EXPECT_STREQ(old.summonEvent, "none");
    EXPECT_EQ(old.summoned, 0);
}
