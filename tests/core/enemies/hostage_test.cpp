// The hostage: its block at every version, its set-up on each model, and its rescue on the monster harness
// with the hero moved by the test.
#include "core/enemies/hostage.h"

#include "core/actor/actor_type.h"
#include "core/base/console.h"
#include "core/character/waypoint.h"
#include "core/event/event_list.h"
#include "core/items/door.h"
#include "core/items/shotgun.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

namespace {

// A grabber that carries what it holds.
class CCarrierHero : public CPreyHero {
  public:
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
};

class Hostage : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeFriendlyModels(tree.root()));
        flushSkeletons();
        gConsole->clear();
    }
    void TearDown() override {
        gConsole->clear();
        MonsterWorld::TearDown();
    }
    static std::string consoleText() {
        std::string text;
        for (char c : gConsole->text)
            if (c) text += c;
        return text;
    }
    CHostage* addHostage(const char* model, const CVector& at) {
        auto* hostage = new CHostage;
        monsters.emplace_back(hostage);
        std::strcpy(hostage->name, "Jeb");
        hostage->modelInstance.setModelName(model);
        hostage->position = at;
        hostage->setup();
        addToSet(hostage);
        return hostage;
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
    void steps(CHostage* hostage, int count) {
        for (int i = 0; i < count; ++i)
            hostage->process(kStep);
    }
};

// Each version's block loads into its fields (what a version lacks keeps its default), and the hostage
// saves, loads and saves the same text at version 12.
TEST_F(Hostage, BlocksOfEveryVersionLoadWithTheirGatesAndRoundTrip) {
    SHostageFields f;
    f.followState = 2;
    f.hostageState = 1;
    f.rescueDistance = 7.5f;
    f.rescueCondition = "heroHere";
    f.rescueEvent = "jebSafe";
    f.found = "found";
    f.sitDown = "sat";
    f.noShadowsWhenSaved = 1;
    f.getEatenEvent = "eaten";
    f.descriptiveName = "Old Jeb";
    f.damageSound = "ouch.wav";
    f.dieSound = "argh.wav";
    for (int version = 1; version <= 12; ++version) {
        SCOPED_TRACE(version);
        CHostage::loadedVersion = version;
        CHostage hostage;
        std::strcpy(hostage.name, "Jeb");
        loadText(hostage, hostageBlock("Jeb", version, f));
        EXPECT_EQ(hostage.followState, 2);
        EXPECT_EQ(hostage.hostageState, 1);
        EXPECT_FLOAT_EQ(hostage.rescueDistance, 7.5f);
        EXPECT_STREQ(hostage.rescueCondition, "heroHere");
        EXPECT_STREQ(hostage.rescueEvent, version >= 3 ? "jebSafe" : "");
        EXPECT_STREQ(hostage.heroFoundMeEvent, version >= 4 ? "found" : "");
        EXPECT_STREQ(hostage.sitDownEvent, version >= 4 ? "sat" : "");
        EXPECT_EQ(hostage.noShadowsWhenSaved, version >= 6 ? 1 : 0);
        EXPECT_STREQ(hostage.getEatenEvent, version >= 7 ? "eaten" : "");
        EXPECT_STREQ(hostage.descriptiveName, version >= 8 && version <= 11 ? "Old Jeb" : "");
        EXPECT_STREQ(hostage.damageSound, version >= 11 ? "ouch.wav" : "");
        EXPECT_STREQ(hostage.dieSound, version >= 11 ? "argh.wav" : "");
        CHostage::loadedVersion = 12;
        const std::string saved = saveText(hostage);
        // The name read from versions 8 to 11 is the character's, saved in the character's block.
        EXPECT_EQ(saved.find("Old Jeb") != std::string::npos, version >= 8 && version <= 11) << saved;
        CHostage copy;
        std::strcpy(copy.name, "Jeb");
        loadText(copy, saved);
        EXPECT_EQ(saveText(copy), saved);
    }
}

TEST_F(Hostage, TheRegistryCreatesItAtVersion12OnTheFatherModel) {
    CVantorActor* actor = createActor("CHostage");
    ASSERT_NE(actor, nullptr);
    monsters.emplace_back(actor);
    auto* hostage = static_cast<CHostage*>(actor);
    EXPECT_STREQ(hostage->modelName(), "hickdad.dfm");
    EXPECT_STREQ(hostage->rescueCondition, "true");
    EXPECT_FLOAT_EQ(hostage->rescueDistance, 5.0f);
    EXPECT_EQ(CHostage::actorType.currentVersion, 12);
    EXPECT_EQ(hostage->healthBarMode, 1);
}

TEST_F(Hostage, EachModelGivesItsKindAndAMissingBoneOrGunUpIsFatal) {
    const struct {
        const char* model;
        int kind;
    } cases[] = {{"hickboy.dfm", CHostage::eBoy},      {"DEPUTE.DFM", CHostage::eDeputy},
                 {"hickho.dfm", CHostage::eHickHo},    {"preacher.dfm", CHostage::ePreacher},
                 {"HickGirl.dfm", CHostage::eGirl},    {"hickdad.dfm", CHostage::eHickDad},
                 {"ostrow.dfm", CHostage::eOtherModel}};
    ASSERT_TRUE(writeMonsterModel(tree.root(), "ostrow"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        CHostage* hostage = addHostage(k.model, {0, 0, 0});
        EXPECT_EQ(hostage->modelKind, k.kind);
        EXPECT_EQ(hostage->hands[1].bone, hostage->findBodyBone("Bip01 R Hand"));
    }
    EXPECT_GE(CHostage::gunUpMotion, 0);
    // A deputy's body without "gunup": the plain body under the deputy's name.
    std::filesystem::copy_file(tree.root() + "/models/depute_nogun.dfm", tree.root() + "/models/depute.dfm",
                               std::filesystem::copy_options::overwrite_existing);
    flushDeformableModels();
    flushSkeletons();
    for (const auto& [model, missing] :
         {std::pair<const char*, const char*>{"hickdad_nospine.dfm", "Bip01 Spine1"},
          {"depute.dfm", "gunup"}}) {
        SCOPED_TRACE(model);
        CHostage hostage;
        std::strcpy(hostage.name, "Jeb");
        hostage.modelInstance.setModelName(model);
        const std::string text = fatalTextOf([&] { hostage.setup(); });
        EXPECT_NE(text.find(missing), std::string::npos) << text;
    }
}

// Found when the hero is within rescueDistance (or anywhere with 0) and the condition holds; then follows.
TEST_F(Hostage, FoundOnlyWhenNearAndTheConditionHolds) {
    loadFloor();
    for (float distance : {0.0f, 5.0f}) {
        SCOPED_TRACE(distance);
        CPreyHero* hero = addHero({0, 0, 8});
        CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
        hostage->rescueDistance = distance;
        std::strcpy(hostage->rescueCondition, "jebFound");
        std::strcpy(hostage->heroFoundMeEvent, "flagOn(foundJeb)");
        steps(hostage, 3);
        EXPECT_EQ(hostage->hostageState, CHostage::eWaiting);
        gEventList.setPersistentEvent("jebFound", 1);
        steps(hostage, 1);
        EXPECT_EQ(hostage->hostageState, distance == 0.0f ? CHostage::eFollowing : CHostage::eWaiting);
        hero->position = CVector(0, 0, 4);
        steps(hostage, 1);
        EXPECT_EQ(hostage->hostageState, CHostage::eFollowing);
        EXPECT_NE(consoleText().find("Jeb rescued, entering follow mode"), std::string::npos);
        EXPECT_TRUE(gEventList.testCondition("foundJeb"));
        gEventList.runScript("flagOff(foundJeb)");
        gEventList.setPersistentEvent("jebFound", 0);
        gConsole->clear();
    }
}

// Following: within 5 it stands, beyond it walks, beyond 10 runs.
TEST_F(Hostage, FollowsTheHeroWalkingAndRunning) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
    hostage->hostageState = CHostage::eFollowing;
    const struct {
        float z;
        int motion;
    } cases[] = {{3.0f, 0}, {8.0f, 1}, {16.0f, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.z);
        hero->position = CVector(0, 0, hostage->position.z + k.z);
        hero->pathMap.setGoal(hero->position, 1);
        steps(hostage, 1);
        EXPECT_EQ(desired(hostage), k.motion);
        EXPECT_EQ(hostage->followState, k.motion);
    }
}

// Following, he moves by his motion's root: a second of walking after a hero 8 away covers the walk's 1.5
// units (a stride of 1.5 in 10 frames at 10 a second), a second of running after one 16 away the run's 3.75
// (3 in 8 frames).
TEST_F(Hostage, FollowingHeCoversHisWalksAndRunsStride) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 8});
    const struct {
        float behind;
        int motion;
        float covered;
    } cases[] = {{8.0f, 1, 1.5f}, {16.0f, 2, 3.75f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.behind);
        CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
        hostage->hostageState = CHostage::eFollowing;
        hero->position = CVector(0, 0, k.behind);
        hero->pathMap.setGoal(hero->position, 1);
        steps(hostage, 1); // into the gait
        EXPECT_EQ(desired(hostage), k.motion);
        const float start = hostage->position.z;
        steps(hostage, 30);
        EXPECT_NEAR(hostage->position.z - start, k.covered, 0.1f);
        EXPECT_NEAR(hostage->position.x, 0.0f, 0.05f);
        emptySetLists();
        addToSet(hero);
    }
}

// A boy takes every hit as 0 and never flees; a father hurt flees from the actor being processed for 3 s.
TEST_F(Hostage, ABoyIsNeverHurtAndAnAdultFleesFromItsAttacker) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHostage* boy = addHostage("hickboy.dfm", {5, 0, 0});
    CHostage* dad = addHostage("hickdad.dfm", {-5, 0, 0});
    for (CHostage* h : {boy, dad}) {
        h->hostageState = CHostage::eFollowing;
        gSet->currentActor = hero;
        SDamageInfo hit;
        hit.amount = 20.0f;
        h->takeHit(&hit);
        gSet->currentActor = nullptr;
    }
    EXPECT_FLOAT_EQ(boy->hitPoints, 100.0f);
    EXPECT_EQ(boy->threat.get(), nullptr);
    EXPECT_FLOAT_EQ(dad->hitPoints, 80.0f);
    EXPECT_EQ(dad->threat.get(), hero);
    EXPECT_EQ(desired(dad), 4);
    EXPECT_EQ(dad->isFoe(hero), 1);
    EXPECT_EQ(boy->isFoe(hero), 0);
    // Fleeing: running (motion 2) until the 3 s are up, then it stands and follows again.
    steps(dad, 30);
    EXPECT_EQ(desired(dad), 2);
    EXPECT_EQ(dad->threat.get(), hero);
    steps(dad, 62);
    EXPECT_EQ(dad->threat.get(), nullptr);
}

TEST_F(Hostage, FleeingStopsAtOnceWhenStuckLongerThanOneAndAHalfSeconds) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHostage* dad = addHostage("hickdad.dfm", {0, 0, 0});
    dad->threat = hero;
    dad->fleeTimer = 3.0f;
    dad->stuckTime = 1.6f;
    dad->hostageState = CHostage::eWaiting;
    std::strcpy(dad->rescueCondition, "never");
    steps(dad, 1);
    EXPECT_EQ(dad->threat.get(), nullptr);
}

// A grab of type 0 is being eaten: motion 4 at once and "getEatenEvent"; the grabber becomes the threat.
TEST_F(Hostage, AnEatingGrabPlaysHurtAndRunsTheEvent) {
    CPreyHero* hero = addHero({0, 0, 3});
    CHostage* dad = addHostage("hickdad.dfm", {0, 0, 0});
    std::strcpy(dad->getEatenEvent, "flagOn(jebEaten)");
    EXPECT_EQ(dad->canBeGrabbed(hero), 1);
    EXPECT_EQ(dad->startGettingGrabbed(hero, 0), 1);
    EXPECT_EQ(desired(dad), 4);
    EXPECT_TRUE(gEventList.testCondition("jebEaten"));
    EXPECT_EQ(dad->threat.get(), hero);
    EXPECT_FLOAT_EQ(dad->fleeTimer, 3.0f);
}

// The struggle's signal 6 hurts the grabber by 10 to 15 with the hostage as attacker and carrier.
TEST_F(Hostage, AStruggleHurtsTheGrabber) {
    loadFloor();
    auto* hero = new CCarrierHero;
    heroList.emplace_back(hero);
    std::strcpy(hero->name, "Nick");
    hero->position = CVector(0, 0, 3);
    gSet->characters.actors[gSet->characters.count++] = hero;
    heroes[0] = hero;
    heroCount = 1;
    localHeroIndex = 0;
    CHostage* dad = addHostage("hickdad.dfm", {0, 0, 0});
    dad->startGettingGrabbed(hero, 1);
    playState(dad, 9);
    steps(dad, 10);
    ASSERT_FALSE(hero->hits.empty());
    const SDamageInfo& hit = hero->hits.front();
    EXPECT_GE(hit.amount, 10.0f);
    EXPECT_LE(hit.amount, 15.0f);
    EXPECT_EQ(hit.attacker.get(), dad);
    EXPECT_EQ(hit.attackerCarrier.get(), dad);
    EXPECT_NE(consoleText().find("Jeb escaping from Nick"), std::string::npos);
}

// The dead never drop into the background under the name "QuillDazzle", in any case.
TEST_F(Hostage, QuillDazzleIsNeverDrawnIntoTheBackground) {
    for (const auto& [who, pooled] :
         {std::pair<const char*, int>{"QuillDazzle", 0}, {"quilldazzle", 0}, {"Jeb", 1}}) {
        SCOPED_TRACE(who);
        CHostage* dad = addHostage("hickdad.dfm", {0, 0, 0});
        std::strcpy(dad->name, who);
        dad->hitPoints = 0.0f;
        playState(dad, 7);
        dad->renderToBackground(1);
        EXPECT_EQ(dad->poolMe, pooled);
    }
}

} // namespace

namespace {

// Led within 40 of its goal, the hostage goes home to the goal, then onto its sit-down point: an adult sits
// (motion 10) in state 4, a girl stands (state 5); "sitDownEvent" runs and "rescueEvent" is set.
TEST_F(Hostage, LedHomeItGoesToItsGoalAndSitsOrStands) {
    loadFloor();
    for (const auto& [model, finalState, motion] :
         {std::tuple<const char*, int, int>{"hickdad.dfm", CHostage::eHome, 10},
          {"hickgirl.dfm", CHostage::eStandingHome, 0}}) {
        SCOPED_TRACE(model);
        CPreyHero* hero = addHero({0, 0, 0});
        auto* goal = new CWayPoint;
        monsters.emplace_back(goal);
        std::strcpy(goal->name, "doorway");
        goal->position = CVector(0, 0, 8);
        addToSet(goal);
        auto* seat = new CWayPoint;
        monsters.emplace_back(seat);
        std::strcpy(seat->name, "bench");
        seat->position = CVector(0, 0, 9);
        addToSet(seat);
        buildWayPointList(*gSet);
        // Six units from the goal: he walks there by his walk's root motion.
        CHostage* h = addHostage(model, {0, 0, 2.0f});
        h->hostageState = CHostage::eFollowing;
        h->goalWayPoint = goal;
        h->sitDownWayPoint = seat;
        std::strcpy(h->rescueEvent, "jebHome");
        std::strcpy(h->sitDownEvent, "flagOn(jebSat)");
        int guard = 0;
        while (h->sitDownWayPoint.get() && guard++ < 900) {
            hero->position = h->position + CVector(0, 0, -2);
            h->process(kStep);
        }
        EXPECT_EQ(h->hostageState, finalState);
        EXPECT_EQ(desired(h), motion);
        EXPECT_NEAR(h->position.z, 9.0f, 0.05f);
        EXPECT_TRUE(gEventList.testCondition("jebSat"));
        EXPECT_TRUE(gEventList.isPersistentEvent("jebHome"));
        const std::string log = consoleText();
        EXPECT_NE(log.find("Jeb was led close enough, going home!"), std::string::npos) << log;
        EXPECT_NE(log.find("Jeb reached waypoint doorway!"), std::string::npos) << log;
        EXPECT_NE(log.find("Jeb rescued and taken home!"), std::string::npos) << log;
        EXPECT_EQ(log.find("confused"), std::string::npos) << log;
        gEventList.runScript("flagOff(jebSat)");
        gEventList.setPersistentEvent("jebHome", 0);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
        gConsole->clear();
    }
}

// Left behind when the hero gets more than 40 away, and following again once he is back within it: the
// console lines and the two events, in order.
TEST_F(Hostage, LeftBehindByAFarHeroItFollowsAgainWhenHeComesBack) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
    hostage->hostageState = CHostage::eFollowing;
    std::strcpy(hostage->heroLeftMeEvent, "flagOn(jebLeft)");
    std::strcpy(hostage->heroCameBackEvent, "flagOn(jebBack)");
    const struct {
        float z;
        int state;
        const char* line;
        const char* event;
    } cases[] = {
        {45.0f, CHostage::eLeftBehind, "Jeb left behind!", "jebLeft"},
        {41.0f, CHostage::eLeftBehind, nullptr, nullptr}, // still too far: he stands
        {8.0f, CHostage::eFollowing, "Jeb was left behind, but now can follow again!", "jebBack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        gConsole->clear();
        hero->position = CVector(0, 0, c.z);
        hero->pathMap.setGoal(hero->position, 1);
        steps(hostage, 1);
        EXPECT_EQ(hostage->hostageState, c.state);
        if (c.line) EXPECT_NE(consoleText().find(c.line), std::string::npos) << consoleText();
        if (c.event) EXPECT_TRUE(gEventList.testCondition(c.event)) << c.event;
        if (!c.line) EXPECT_EQ(desired(hostage), 0);
    }
    EXPECT_EQ(desired(hostage), 1); // walking after him
    gEventList.runScript("flagOff(jebLeft)");
    gEventList.runScript("flagOff(jebBack)");
}

// On the way home: a way point too far to walk to leaves him confused, yet seated and rescued; with no way
// point left he waits to be led again.
TEST_F(Hostage, LostOnTheWayHomeHeIsStillRescued) {
    loadFloor();
    addHero({0, 0, -3});
    auto* far = new CWayPoint;
    monsters.emplace_back(far);
    std::strcpy(far->name, "farGate");
    far->position = CVector(0, 0, 60);
    addToSet(far);
    CHostage* lost = addHostage("hickdad.dfm", {0, 0, 0});
    lost->hostageState = CHostage::eGoingHome;
    lost->goalWayPoint = far;
    lost->nextWayPoint = far;
    std::strcpy(lost->rescueEvent, "jebHome");
    std::strcpy(lost->sitDownEvent, "flagOn(jebSat)");
    steps(lost, 1);
    EXPECT_EQ(lost->hostageState, CHostage::eHome);
    EXPECT_EQ(lost->nextWayPoint.get(), nullptr);
    EXPECT_NE(consoleText().find("Jeb got confused going home.  Help me!"), std::string::npos);
    EXPECT_TRUE(gEventList.testCondition("jebSat"));
    EXPECT_TRUE(gEventList.isPersistentEvent("jebHome"));
    gEventList.runScript("flagOff(jebSat)");
    gEventList.setPersistentEvent("jebHome", 0);

    CHostage* waiting = addHostage("hickdad.dfm", {4, 0, 0});
    waiting->hostageState = CHostage::eGoingHome;
    steps(waiting, 1);
    EXPECT_EQ(waiting->hostageState, CHostage::eLeftBehind);
    EXPECT_NE(consoleText().find("Jeb doesn't know next waypoint going home.  Help me!"), std::string::npos);
}

// The bang motion's signal 11 shakes the nearest door within 5 of his height, and only that one.
TEST_F(Hostage, HisBangShakesTheNearestDoorAtHisHeight) {
    loadFloor();
    addHero({0, 0, -10}); // beyond the rescue distance: he stays waiting
    CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
    const CVector places[] = {{1, 6, 0}, {3, 0, 0}, {5, 0, 0}}; // nearest but 6 up, nearest at his height
    std::vector<CDoor*> doors;
    for (const CVector& at : places) {
        auto* door = new CDoor;
        monsters.emplace_back(door);
        door->position = at;
        addToSet(door);
        doors.push_back(door);
    }
    hostage->modelInstance.setMotion(11, 0.0f);
    steps(hostage, 6);
    EXPECT_EQ(doors[0]->shakeAmount, 0.0f);
    EXPECT_EQ(doors[1]->shakeAmount, 0.1f);
    EXPECT_EQ(doors[2]->shakeAmount, 0.0f);
}

// The hand-over motion's signal 12 puts what his right hand holds into the local hero's inventory.
TEST_F(Hostage, HisHandOverGivesTheHeroWhatHeHolds) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, -10}); // beyond the rescue distance: he stays waiting
    CHostage* hostage = addHostage("hickdad.dfm", {0, 0, 0});
    CVantorActor* item = createActor("CKeyActor"); // the hero's inventory owns it once given
    ASSERT_NE(item, nullptr);
    std::strcpy(item->name, "Letter");
    hostage->pickupObjectNow(1, item, 0.0f, nullptr);
    ASSERT_EQ(hostage->hands[1].actor.get(), item);
    hostage->modelInstance.setMotion(14, 0.0f);
    steps(hostage, 6);
    EXPECT_EQ(hostage->hands[1].actor.get(), nullptr);
    EXPECT_EQ(hero->inventories[0].findItemByName("Letter"), item);
}

// The deputy keeps his shotgun raised; a "deputeFireShotgun" that holds for one frame makes him aim and fire
// once, 0.75 s later, into his fire motion with both weights back to 0.
TEST_F(Hostage, AOneFrameOrderMakesTheDeputyFireOnceThreeQuartersOfASecondLater) {
    struct CCountingShotgun : CShotgun {
        int fires = 0;
        int fire() override { return ++fires; }
    };
    loadFloor();
    addHero({0, 0, -10});
    CHostage* deputy = addHostage("depute.dfm", {0, 0, 0});
    auto* gun = new CCountingShotgun;
    monsters.emplace_back(gun);
    deputy->pickupObjectNow(1, gun, 0.0f, nullptr);
    steps(deputy, 30);
    ASSERT_FLOAT_EQ(deputy->raiseWeight, 1.0f);
    EXPECT_EQ(gun->fires, 0);
    gEventList.runScript("flagOn(deputeFireShotgun)");
    steps(deputy, 1);
    gEventList.runScript("flagOff(deputeFireShotgun)");
    int frames = 1;
    while (gun->fires == 0 && frames < 90) {
        steps(deputy, 1);
        ++frames;
    }
    EXPECT_EQ(gun->fires, 1);
    EXPECT_NEAR(frames * kStep, 0.75f, 2.5f * kStep);
    EXPECT_EQ(desired(deputy), 12);
    EXPECT_EQ(deputy->aimWeight, 0.0f);
    EXPECT_EQ(deputy->raiseWeight, 0.0f);
    steps(deputy, 60);
    EXPECT_EQ(gun->fires, 1);
    deputy->releaseHand(1, nullptr);
}

} // namespace
