// The companion frame through CCommodore: registration and the property round trip, the bones of his
// model, the AI's follow, kill and guard, the action button, grabs, script walks and takeHit; every class's
// hurt, dying, dead and struggle states and its cries.
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/heroes/boxcar.h"
#include "core/heroes/commodore.h"
#include "core/heroes/millstone.h"
#include "core/heroes/mirela.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/fixtures/hero_writer.h"

#include <cmath>

namespace {

const char* stateName(CCompanionHero* hero) {
    return hero->modelInstance.getCurrentStateName();
}

} // namespace

// Checks the hero as setup leaves him, before a single frame is run: the bone numbers he stored
// and the values that steer him.
TEST_F(CompanionTest, CommodoreLooksUpTheFamilyBonesInHisModel) {
    loadWorld();
    auto* hero = make<CCommodore>({0, 0, 0});
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->modelName(), "commodore.dfm");
    CSkeleton* skeleton = hero->modelInstance.getSkeleton();
    // Each stored number is compared with a fresh lookup by name, so the bone enum and
    // kCompanionBoneNames have to keep the same order.
    for (int i = 0; i < eCompanionCommonBones; ++i)
        EXPECT_EQ(hero->bone(i), skeleton->findBone(kCompanionBoneNames[i], 0)) << kCompanionBoneNames[i];
    // The loop would also pass if both lookups failed alike; this asks for a real index.
    EXPECT_GE(hero->bone(eBoneHead), 0);
    EXPECT_EQ(hero->AITask, 2);
    EXPECT_EQ(hero->controlType, 2);
    EXPECT_EQ(hero->headLook[3], 1.0f);
}

TEST_F(CompanionTest, CompanionFollowsTheLeaderByDistance) {
    loadWorld();
    // The leader stands straight ahead on +z, so only the distance differs between cases: at 5 the
    // hero stays, at 8 he walks and at 12 he runs.
    struct {
        float distance;
        const char* state;
    } const cases[] = {{5.0f, "STAND"}, {8.0f, "WALK"}, {12.0f, "RUN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // The leader comes first because he has to be the local hero by the time the companion's
        // frames run.
        makeLeader({0, 0, c.distance});
        auto* hero = make<CCommodore>({0, 0, 0});
        hero->AITask = 1;
        run(hero, 3);
        EXPECT_STREQ(stateName(hero), c.state);
        clearActors();
    }
}

TEST_F(CompanionTest, KillAndGuardChooseEnemiesByTheirRadius) {
    loadWorld();
    // The leader ahead (+z), the enemy behind: following turns him not at all, attacking turns him fully.
    struct {
        // Task 2 attacks at enemy distance 12 while the leader is 15 away, but not once he is 25
        // away. Task 3 attacks with the leader at 25, for an enemy at 19 but not at 21. Task 1
        // keeps following even with an enemy at 12.
        int task;
        float leaderDistance, enemyDistance;
        bool attacks;
    } const cases[] = {{2, 15.0f, 12.0f, true}, {2, 25.0f, 12.0f, false}, {3, 25.0f, 12.0f, true},
                       {3, 25.0f, 19.0f, true}, {3, 25.0f, 21.0f, false}, {1, 15.0f, 12.0f, false},
                       {2, 15.0f, 21.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "task " << c.task << " leader " << c.leaderDistance << " enemy " << c.enemyDistance);
        makeLeader({0, 0, c.leaderDistance});
        auto* hero = make<CCommodore>({0, 0, 0});
        auto* enemy = static_cast<CTestSoldier*>(createActor("CTestSoldier"));
        enemy->position = CVector(0, 0, -c.enemyDistance);
        enemy->updateOrientation();
        enemy->setup();
        // Adding him rebuilds the set's class lists, so he has to be in before the AI looks for
        // enemies.
        addToSet(enemy);
        hero->AITask = c.task;
        // runAI is called directly here, so the goal that run() would set on the leader's path map
        // each frame is set by hand.
        localHero()->pathMap.setGoal(localHero()->position, 1);
        hero->runAI(kCompanionStep);
        EXPECT_EQ(hero->controls.forward, 1);
        EXPECT_EQ(hero->controls.run, 1);
        // Forward and run are 1 whichever target is chosen, so the turn alone tells them apart. An
        // enemy right behind is half a turn away and may be reached by either side, hence the
        // absolute value.
        EXPECT_EQ(std::fabs(hero->controls.turn), c.attacks ? 0.25f : 0.0f);
        clearActors();
    }
}

TEST_F(CompanionTest, WithoutALocalHeroTheCompanionStands) {
    loadWorld();
    makeLeader({0, 0, 12});
    // localHeroIndex stays 0, so after the swap the local hero's slot is the empty one and run()
    // sets no path goal either.
    std::swap(heroes[0], heroes[1]); // a hero in the list keeps him active, but none is the local one
    auto* hero = make<CCommodore>({0, 0, 0});
    hero->AITask = 1;
    run(hero, 5);
    // With a local leader at distance 12 the same task would make him run, so standing shows that
    // the leader was not found.
    EXPECT_STREQ(stateName(hero), "STAND");
    EXPECT_EQ(hero->position.z, 0.0f);
}

TEST_F(CompanionTest, ActionButtonPullsLeversOpensDoorsAndTalks) {
    loadWorld();
    struct {
        const char* what;
        bool lever, door, talk;
        // What the fire control holds after one frame: it stays 1 when the button found something
        // to act on and drops to 0 when nothing was in reach.
        int fireAfter;
    } const cases[] = {{"a lever", true, false, false, 1},
                       {"a door", false, true, false, 1},
                       {"someone to talk to", false, false, true, 1},
                       {"nothing", false, false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Raised events outlive a case. Without this the door's event would still be up in the
        // talk case, which expects it not to be.
        gEventList.clear();
        // The leader is only there to keep the companion active; he stands about 28 units away,
        // out of the button's way.
        makeLeader({-20, 0, -20});
        auto* hero = make<CCommodore>({0, 0, 0});
        // With controlType 0 the controls keep what the test puts in them, which the AI would
        // otherwise set.
        hero->controlType = 0;
        auto* lever = new CLever;
        auto* door = new CDoor;
        auto* priest = static_cast<CTestPriest*>(createActor("CTestPriest"));
        // Lever, door and priest exist in every case. The one under test stands 2 or 3 units ahead
        // of the hero and the others some 30 units off, so a wrong choice would show as a second
        // effect.
        lever->position = CVector(c.lever ? 0.0f : 30.0f, 0, 2);
        // The door's open point moves along with its position, so both are near the hero or both
        // far away.
        door->position = door->openPoint = CVector(c.door ? 0.0f : -30.0f, 0, 2);
        priest->position = CVector(c.talk ? 0.0f : 30.0f, 0, -20);
        if (c.talk) priest->position = CVector(0, 0, 3);
        std::snprintf(priest->talkToMeEvent, sizeof priest->talkToMeEvent, "talkPriest");
        // A braced list in a range-for needs one element type, so the three pointers are cast to
        // their common base.
        for (CVantorActor* a : {static_cast<CVantorActor*>(lever), static_cast<CVantorActor*>(door),
                                static_cast<CVantorActor*>(priest)}) {
            // The orientation is brought up to date after the position was written and before the
            // collision list is rebuilt.
            a->updateOrientation();
            addToSet(a);
        }
        hero->controls.fire = 1;
        run(hero, 1);
        EXPECT_EQ(hero->controls.fire, c.fireAfter);
        EXPECT_EQ(lever->moving, c.lever ? 1 : 0);
        EXPECT_EQ(gEventList.isRaised("defaultDoorOpen"), c.door ? 1 : 0);
        EXPECT_EQ(gEventList.isRaised("talkPriest"), c.talk ? 1 : 0);
        // None of the three actions takes the hero out of his stand state.
        EXPECT_STREQ(stateName(hero), "STAND");
        clearActors();
    }
    // The list is global and the fixture's TearDown doesn't empty it, so the last case's events
    // are cleared here.
    gEventList.clear();
}

namespace {

// A monster that holds whatever it grabs while `holds` is set.
class CTestGrabber : public CTestMonster {
  public:
    int holds = 1;
    int pushedBy(CVantorActor*, const CVector&) override { return holds; }
};

} // namespace

TEST_F(CompanionTest, AGrabTurnsTheHeroAndItsEndStandsHimStill) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = make<CCommodore>({0, 0, 0});
    hero->controlType = 0;
    auto* grabber = new CTestGrabber;
    grabber->position = CVector(5, 0, 0); // on his right: a quarter turn away
    addToSet(grabber);
    // The grab is set directly on the hero, so no attack has to succeed first.
    hero->grabbedBy = grabber;
    hero->grabbedType = 0;
    run(hero, 1);
    const float pi = 3.14159265f;
    // Facing the grabber would take pi/2, but one frame of 1/30 second allows only pi/30, about
    // 0.105, so the turn is cut to the limit and takes several frames.
    EXPECT_NEAR(hero->orient.y, pi / 30.0f, 1e-5f); // at most pi a second
    EXPECT_EQ(hero->grabbedBy.get(), grabber);

    // Fire struggles outside the control states (in them the action button has it first).
    hero->askState(4);
    hero->controls.fire = 1;
    run(hero, 1);
    EXPECT_STREQ(stateName(hero), "STRUGGLE");

    // The grabber lets go: the stand state at once, and no step in that frame.
    grabber->holds = 0;
    // Forward is pressed on purpose: an unchanged position then shows that the step was dropped,
    // not that there was no input.
    hero->controls.forward = 1;
    const CVector before = hero->position;
    run(hero, 1);
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
    EXPECT_STREQ(stateName(hero), "STAND");
    EXPECT_EQ(hero->position.x, before.x);
    EXPECT_EQ(hero->position.z, before.z);
}

TEST_F(CompanionTest, AScriptWalkSetsTheStateFromItsResult) {
    loadWorld();
    makeLeader({0, 0, 9});
    struct {
        CVector goal;
        float farDistance;
        const char* state;
        // The first goal, at 12, is nearer than its far distance, so he walks; the second, 25 away
        // with a far distance of 5, makes him run. The third lies at x = 50, beyond the floor's
        // edge at 32, so he finds no way, stands and complains.
        bool confused;
    } const cases[] = {{{0, 0, 12}, 1e30f, "WALK", false},
                       {{0, 0, 25}, 5.0f, "RUN", false},
                       {{50, 0, 0}, 1e30f, "STAND", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The message is searched for in the whole console text, so an earlier case's output has
        // to go first.
        gConsole->clear();
        // The name is given because the message begins with it; the fixture's own choice would be
        // "Commodore1", with the leader already counted.
        auto* hero = make<CCommodore>({0, 0, 0}, "Commodore");
        hero->AITask = 1; // the walk wins over the AI's wishes
        CLever goal;      // a goal outside the set's lists
        goal.position = c.goal;
        hero->walkTo(&goal, 3.0f, c.farDistance);
        run(hero, 2);
        EXPECT_STREQ(stateName(hero), c.state);
        const bool printed = companionConsoleText().find("Commodore confused while walking to scriptDest!") !=
                             std::string::npos;
        EXPECT_EQ(printed, c.confused) << companionConsoleText();
        // The goal is a local that dies at the end of this pass, so the hero must not keep
        // pointing to it.
        hero->scriptDest = nullptr;
        clearActors();
        // clearActors freed the leader too, so the next case needs a new one.
        makeLeader({0, 0, 9});
    }
}

TEST_F(CompanionTest, HitsInsideTheImmunityHurtOnlyOnceAndEachRestartsIt) {
    loadWorld();
    struct {
        const char* className;
        float immunity;
    } const cases[] = {{"CCommodore", 0.5f}, {"CMillstone", 0.5f}, {"CBoxcar", 3.0f}, {"CMirela", 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        makeLeader({-20, 0, -20});
        auto* hero = static_cast<CCompanionHero*>(makeHero(c.className, {0, 0, 0}));
        hero->controlType = 0;
        hero->hitPoints = 1000.0f; // above anything Mirela heals to
        const float start = hero->hitPoints;
        SDamageInfo hit;
        hit.amount = 10.0f;
        hero->takeHit(&hit);
        EXPECT_EQ(hero->hitPoints, start - 10.0f);
        EXPECT_STREQ(stateName(hero), "HURT");
        // Hits at 0.6 and 1.2 of the immunity: the second keeps it going past the first's end.
        const int frames = static_cast<int>(std::lround(c.immunity * 0.6f / kCompanionStep));
        run(hero, frames);
        SDamageInfo second;
        second.amount = 10.0f;
        hero->takeHit(&second);
        // A refused hit is reported back to its sender by zeroing the amount in the structure.
        EXPECT_EQ(second.amount, 0.0f);
        // The refused hit sets the clock back to its full length instead of letting it run on.
        EXPECT_EQ(hero->invulnerableTime, c.immunity);
        run(hero, frames);
        SDamageInfo third;
        third.amount = 10.0f;
        // With an immunity of 0.5 this comes 0.6 seconds after the first hit but 0.3 after the
        // second, so it is refused only because the second restarted the clock.
        hero->takeHit(&third);
        EXPECT_EQ(hero->hitPoints, start - 10.0f);
        // The third hit restarted the clock as well, so a whole immunity has to pass; the extra
        // frame covers what rounding may leave over.
        run(hero, static_cast<int>(std::lround(c.immunity / kCompanionStep)) + 1);
        SDamageInfo fourth;
        fourth.amount = 10.0f;
        hero->takeHit(&fourth);
        EXPECT_EQ(hero->hitPoints, start - 20.0f);
        clearActors();
    }
}

TEST_F(CompanionTest, ALethalHitGivesOneSwarmAndNoSecondDeath) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = make<CCommodore>({0, 0, 0});
    SDamageInfo hit;
    hit.amount = 500.0f;
    hero->takeHit(&hit);
    // Hit points stop at 0 and don't go negative, though the hit was far larger than what he had.
    EXPECT_EQ(hero->hitPoints, 0.0f);
    EXPECT_STREQ(stateName(hero), "DIE");
    EXPECT_EQ(companionFlySwarms(), 1);
    run(hero, 5);
    const float frame = hero->modelInstance.curFrameNumber;
    // With the immunity gone, only his being dead can keep the second hit from counting.
    hero->invulnerableTime = 0.0f;
    SDamageInfo again;
    again.amount = 500.0f;
    hero->takeHit(&again);
    EXPECT_EQ(companionFlySwarms(), 1);
    // A restarted motion would be back at its beginning instead of on the frame noted before the
    // hit.
    EXPECT_EQ(hero->modelInstance.curFrameNumber, frame); // the dying motion goes on
    // 40 frames are 1.33 seconds, enough for the dying motion to end and hand over to the dead
    // state.
    run(hero, 40);
    EXPECT_STREQ(stateName(hero), "DEAD");
    const CVector at = hero->position;
    hero->controls.forward = 1;
    run(hero, 3);
    EXPECT_EQ(hero->position.z, at.z);
}

TEST_F(CompanionTest, GodModeAndDisallowedDamageKeepHitPoints) {
    loadWorld();
    struct {
        // Each case uses one of the two switches alone, so each has to stop the damage without the
        // other. TearDown puts both back.
        int godMode, allowDamage;
    } const cases[] = {{1, 1}, {0, 0}};
    for (const auto& c : cases) {
        gGame.godMode = c.godMode;
        gGame.allowDamageFlag = c.allowDamage;
        auto* hero = make<CCommodore>({0, 0, 0});
        SDamageInfo hit;
        hit.amount = 30.0f;
        hero->takeHit(&hit);
        // The amount is zeroed just as for a hit inside the immunity.
        EXPECT_EQ(hit.amount, 0.0f);
        EXPECT_EQ(hero->hitPoints, 100.0f);
        EXPECT_EQ(hero->invulnerableTime, 0.5f); // the immunity starts all the same
        EXPECT_STREQ(stateName(hero), "STAND");
        clearActors();
    }
}

namespace {

// A class of the family, made as a recording subclass so its sound strings can be read back.
struct SFamilyClass {
    const char* name;
    CCompanionHero* (*make)();
    // Gives the list inside the recording subclass by reference, so a test can both read and empty
    // it. It may only be given a hero from the same entry's make.
    std::vector<std::string>& (*sounds)(CCompanionHero*);
    // State numbers, as the classes number their states differently; hurtReady is the hurt state
    // with the weapon drawn.
    int hurt, hurtReady, dying, dead, struggle;
    std::vector<std::string> hurtSounds, deathSounds;
};

// Packs a class into one plain entry so that different types fit in one array. The lambdas capture
// nothing and so turn into function pointers; the downcast in the second holds because the first
// creates exactly that type.
template <class T>
SFamilyClass familyClass(const char* name, int hurtReady, int dying, int dead, int struggle,
                         std::vector<std::string> hurtSounds, std::vector<std::string> deathSounds) {
    return {
        name,
        [] { return static_cast<CCompanionHero*>(new CRecording<T>); },
        [](CCompanionHero* h) -> std::vector<std::string>& { return static_cast<CRecording<T>*>(h)->sounds; },
        4,
        hurtReady,
        dying,
        dead,
        struggle,
        std::move(hurtSounds),
        std::move(deathSounds)};
}

} // namespace

// Each class's own states for hurt (unarmed and with the weapon drawn), dying, dead and the struggle, and the
// cries it plays with them.
TEST_F(CompanionTest, EachClassHurtsDiesAndStrugglesInItsOwnStatesWithItsCries) {
    loadWorld();
    // The numbers are hurtReady, dying, dead and struggle. The Commodore has the same hurt state,
    // 4, armed or not, while the others change to 11. An empty list means that no sound at all may
    // be played.
    const SFamilyClass cases[] = {
        familyClass<CCommodore>("CCommodore", 4, 5, 6, 9, {}, {}),
        familyClass<CMillstone>("CMillstone", 11, 8, 9, 17, {}, {}),
        familyClass<CBoxcar>("CBoxcar", 11, 8, 9, 17, {"boxcar_injured??.wav"}, {"boxcar_die01.wav"}),
        familyClass<CMirela>("CMirela", 11, 8, 9, 16, {"mirel-hurt?.wav"}, {"mirel-die.wav"}),
    };
    for (const SFamilyClass& c : cases) {
        SCOPED_TRACE(c.name);
        makeLeader({-20, 0, -20});
        CCompanionHero* hero = c.make();
        // The recording subclass has no class name to be created by, so it is made first and then
        // placed; the fixture frees it.
        placeHero(hero, {0, 0, 0});
        hero->controlType = 0;
        std::vector<std::string>& sounds = c.sounds(hero);
        // A hit of 10 after the immunity of the one before: the state it asks for and the cry it plays.
        auto hurt = [&](int state) {
            hero->invulnerableTime = 0.0f;
            SDamageInfo hit;
            hit.amount = 10.0f;
            hero->takeHit(&hit);
            EXPECT_EQ(hero->currentState(), state);
            EXPECT_EQ(sounds, c.hurtSounds);
            // Emptied after each hit, so the next check sees only its own cry.
            sounds.clear();
        };
        hurt(c.hurt);
        hero->weaponDrawn = 1;
        hurt(c.hurtReady);
        hero->invulnerableTime = 0.0f;
        // Swarms of the classes before are still in the mission's list, which clearActors doesn't
        // empty, so the count is compared with this one.
        const int swarms = companionFlySwarms();
        SDamageInfo lethal;
        lethal.amount = 5000.0f;
        hero->takeHit(&lethal);
        EXPECT_EQ(hero->currentState(), c.dying);
        EXPECT_EQ(sounds, c.deathSounds);
        EXPECT_EQ(companionFlySwarms(), swarms + 1);
        // The dying motions differ in length, so this waits for the state itself, for 5 seconds at
        // most.
        for (int f = 0; f < 150 && hero->currentState() != c.dead; ++f)
            run(hero, 1);
        EXPECT_EQ(hero->currentState(), c.dead);
        clearActors();

        // Fire while held by a grabber, outside the control states: the struggle.
        makeLeader({-20, 0, -20});
        // The first hero is dead, so the struggle needs a new one.
        CCompanionHero* held = c.make();
        placeHero(held, {0, 0, 0});
        held->controlType = 0;
        auto* grabber = new CTestGrabber;
        grabber->position = CVector(0, 0, 2);
        addToSet(grabber);
        held->grabbedBy = grabber;
        held->grabbedType = 0;
        // State 4, the unarmed hurt state of every class here, lies outside the control states, so
        // the action button doesn't take the fire.
        held->askState(4);
        held->controls.fire = 1;
        run(held, 1);
        EXPECT_EQ(held->currentState(), c.struggle);
        clearActors();
    }
}
