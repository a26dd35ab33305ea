/*
 * Tests the mission object gSit by way of text: a writer builds a mission file, gSit loads it, and
 * the tests look at the actors, the saved text or the fatal error that results. A second fixture
 * puts actors straight into gSit and runs its process step, which decides which of them are
 * created and carries out queued warps. gSit, gSet, the event flags and the loaded class versions
 * are globals shared by the tests, so the fixtures and some of the tests put them back.
 */
#include "core/mission/mission.h"

#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "core/camera/point_light.h"
#include "core/event/event_list.h"
#include "core/game/player_controls.h"
#include "core/path/world_grid.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Counts the set changes it is told of.
class CSetWatcher : public CVantorActor {
    DECLARE_ACTOR_TYPE(CSetWatcher)
    void onSetChanged() override { ++setChanges; }
    int setChanges = 0;
};
IMPLEMENT_ACTOR_TYPE(CSetWatcher, CVantorActor, 1)

namespace {

class Mission : public ::testing::Test {
  protected:
    void TearDown() override {
        gSit.clear();
        // Drops requests still queued, whose actors may be gone by the next test.
        gSit.deleteCount = 0;
        // Loading a mission sets each class's loadedVersion from the file; left alone, a later
        // test would read its blocks at this mission's versions.
        setLoadedVersionsToCurrent();
    }
};

void loadText(const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    gSit.load(&in, 1);
}

// The check is an EXPECT because an ASSERT can't be used in a function that returns a value.
std::string saveText() {
    COutStreamMemory out;
    EXPECT_EQ(gSit.saveStream(&out), 1);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// Gives the message of the fatal error that loading the text ends in, or an empty string when it
// loads. The mission may be left half loaded, so callers clear gSit before the next load.
std::string fatalOf(const std::string& text) {
    ScopedFatalThrow fatalThrows;
    try {
        loadText(text);
    } catch (const FatalErrorException& e) {
        // The throw leaves the load in the middle of a block; without this the next load could
        // start from that state.
        resetPropertyIo();
        return e.what();
    }
    return "";
}

CMissionFileWriter twoActorMission(int version) {
    CMissionFileWriter w;
    w.version = version;
    w.sets = {"street.set", "cellar.set"};
    w.types = {{"CVantorActor", 8}, {"CTestDoor", 2}, {"CTestLever", 1}};
    // The version of the base actor part follows the mission's: mission version 2 gets base
    // version 1, versions 3 to 7 get 8.
    int base = version < 3 ? 1 : 8;
    w.actors = {{"CTestDoor", "Door1", plainActorBlock("CTestDoor", "Door1", 1, 4, 5, 6, base)},
                {"CTestLever", "Lever 2", plainActorBlock("CTestLever", "Lever 2", 0, -1, 0, 2, base)}};
    return w;
}

TEST_F(Mission, ReadsEveryVersionFromTwoToSeven) {
    for (int version = 2; version <= 7; ++version) {
        SCOPED_TRACE(version);
        // No clear between the rounds: the count of 2 below also shows that a load replaces the
        // mission before it.
        loadText(twoActorMission(version).text());
        EXPECT_EQ(gSit.missionVersion, version);
        EXPECT_STREQ(gSit.rootName, "TESTROOT");
        ASSERT_EQ(gSit.setCount, 2);
        EXPECT_STREQ(gSit.setNames[1], "cellar.set");
        ASSERT_EQ(gSit.countActors(), 2);
        // The file says "Door1", so this also checks that names are found whatever their case.
        CVantorActor* door = gSit.findActor("door1");
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->getActorType(), &CTestDoor::actorType);
        EXPECT_EQ(door->setIndex, 1);
        EXPECT_FLOAT_EQ(door->position.z, 6.0f);
        EXPECT_EQ(gSit.findActor("Lever 2")->position.x, -1.0f);
        EXPECT_EQ(gSit.currentSet, -1);
    }
}

// The list leaves out CTestDoor, which therefore reads at version 1, and names a class that
// doesn't exist, which is no error as long as no actor uses it.
TEST_F(Mission, ClassMissingFromTheTypeListReadsAtVersionOne) {
    CMissionFileWriter w = twoActorMission(5);
    w.types = {{"CVantorActor", 8}, {"CUnknownThing", 3}};
    loadText(w.text());
    EXPECT_EQ(CTestDoor::loadedVersion, 1);
    EXPECT_EQ(CVantorActor::loadedVersion, 8);
}

TEST_F(Mission, SaveThenLoadGivesTheSameTextAndResolvesForwardReferences) {
    auto* door = static_cast<CTestDoor*>(createActor("CTestDoor"));
    auto* lever = static_cast<CTestLever*>(createActor("CTestLever"));
    std::strcpy(lever->name, "Lever1");
    gSit.addActor(door); // unnamed: gets TestDoor0
    gSit.addActor(lever);
    // The door comes first in the file, so while it is read the lever doesn't exist yet; the name
    // can only become a pointer after the lever has been made.
    door->particleSystems[1].owner = lever; // refers to an actor later in the list
    door->position = {1.5f, 2, 3};
    std::strcpy(gSit.rootName, "ROUND");
    gSit.setCount = 1;
    std::strcpy(gSit.setNames[0], "only.set");
    std::string first = saveText();

    loadText(first);
    CVantorActor* loadedDoor = gSit.findActor("TestDoor0");
    ASSERT_NE(loadedDoor, nullptr);
    EXPECT_NE(loadedDoor, door);
    EXPECT_EQ(loadedDoor->particleSystems[1].owner.get(), gSit.findActor("Lever1"));
    EXPECT_FLOAT_EQ(loadedDoor->position.x, 1.5f);
    // Saving the loaded mission must give the first text again, which also covers the saved values
    // that aren't compared one by one above.
    EXPECT_EQ(saveText(), first);
}

TEST_F(Mission, RefusesBadFilesWithAFatalNamingTheRow) {
    struct Case {
        const char* what;
        void (*change)(CMissionFileWriter&);
        const char* message;
    };
    // Each case changes one thing in a sound version 7 mission, so the message can come from that
    // change alone. The upper limits are tried one past the end: 17 sets for 16, 3001 actors for
    // 3000, names of 256 and 32 characters for 255 and 31. Version 8 is refused by its number,
    // version 1 for its missing name.
    const Case cases[] = {
        {"unknown class", [](CMissionFileWriter& w) { w.actors[0].className = "CNoSuchClass"; },
         "Can't create actor of unknown class type: CNoSuchClass"},
        {"abstract class", [](CMissionFileWriter& w) { w.actors[0].className = "CHero"; },
         "Can't create instance of abstract type CHero"},
        {"too new a class version", [](CMissionFileWriter& w) { w.types[1].second = 3; },
         "Actor type CTestDoor is saved in mission in format version 3, but the latest version this .EXE "
         "supports is 2!"},
        {"version 8", [](CMissionFileWriter& w) { w.version = 8; },
         "Invalid mission version number: 8, current version is 7.  (You probably have an old .exe)"},
        {"version 1", [](CMissionFileWriter& w) { w.version = 1; }, "No name in mission"},
        {"actor version 3", [](CMissionFileWriter& w) { w.actorVersion = 3; },
         "This mission uses actor format version 3, which we don't support anymore!"},
        {"unclaimed item",
         [](CMissionFileWriter& w) {
             w.inventory = {{"CTestLever", "Carried"}};
         },
         "CVantorMission::load - actor list count mismatch #3!"}, // the item stays in the list
        {"17 sets", [](CMissionFileWriter& w) { w.sets.assign(17, "a.set"); },
         "CVantorMission::load - too many sets (17, max 16)"},
        {"negative set count", [](CMissionFileWriter& w) { w.setCountOverride = -1; },
         "CVantorMission::load - too many sets (-1, max 16)"},
        {"negative actor count", [](CMissionFileWriter& w) { w.actorCountOverride = -2; },
         "CVantorMission::load - bad actor count (-2, max 3000)"},
        {"3001 actors", [](CMissionFileWriter& w) { w.actorCountOverride = 3001; },
         "CVantorMission::load - bad actor count (3001, max 3000)"},
        {"negative inventory count", [](CMissionFileWriter& w) { w.inventoryCountOverride = -1; },
         "CVantorMission::load - bad inventory actor count (-1)"},
        {"more names than the list holds", [](CMissionFileWriter& w) { w.actorCountOverride = 3; },
         "CVantorMission::load - file ends inside the actor name"}, // the comment row is no name
        {"root name of 256 characters", [](CMissionFileWriter& w) { w.rootName = std::string(256, 'r'); },
         "CVantorMission::load - root name too long (max 255 characters)"},
        {"set name of 256 characters", [](CMissionFileWriter& w) { w.sets[0] = std::string(256, 's'); },
         "CVantorMission::load - set name too long (max 255 characters)"},
        {"actor name of 32 characters",
         [](CMissionFileWriter& w) { w.actors[1].name = std::string(32, 'n'); },
         "CVantorMission::load - actor name too long (max 31 characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMissionFileWriter w = twoActorMission(7);
        c.change(w);
        EXPECT_EQ(fatalOf(w.text()), c.message);
        gSit.clear();
    }
}

// Tries every seventh length from the empty text up, each short of the whole by at least one
// character. An empty message would mean that a cut file had loaded.
TEST_F(Mission, TextCutAnywhereIsAFatalNotAnOverrun) {
    std::string text = twoActorMission(7).text();
    for (size_t cut = 0; cut < text.size(); cut += 7) {
        SCOPED_TRACE(cut);
        std::string message = fatalOf(text.substr(0, cut));
        EXPECT_FALSE(message.empty());
        gSit.clear();
    }
}

TEST_F(Mission, UnnamedActorsGetTheClassNameAndTheNextNumber) {
    auto* first = createActor("CTestLever");
    gSit.addActor(first);
    EXPECT_STREQ(first->name, "TestLever0");
    // The next number is one above the highest in use, not the first free one: after "testlever7"
    // comes TestLever8, though 1 to 6 are unused. Case is ignored, and each class counts for
    // itself, so the door still gets 0.
    auto* named = createActor("CTestLever");
    std::strcpy(named->name, "testlever7");
    gSit.addActor(named);
    auto* next = createActor("CTestLever");
    gSit.addActor(next);
    EXPECT_STREQ(next->name, "TestLever8");
    auto* door = createActor("CTestDoor");
    gSit.addActor(door);
    EXPECT_STREQ(door->name, "TestDoor0");
}

// An actor's light in the frame's lists goes with the actor: nothing drawn after a clear (a quick load's
// frame, say) reads a light freed with it.
TEST_F(Mission, ClearingTheActorsEmptiesTheFramesLightLists) {
    auto* lit = createActor("CTestLever");
    gSit.addActor(lit);
    SPointLight light;
    // The lists are filled by hand, as no frame is drawn here; the pointer is to a local, so it
    // must be out of the lists before the test returns.
    gSetLights.point[0] = &light;
    gSetLights.pointCount = 1;
    gSetLights.viewPointCount = 1;
    gSit.clear();
    EXPECT_EQ(gSetLights.pointCount, 0);
    EXPECT_EQ(gSetLights.viewPointCount, 0);
    EXPECT_EQ(gSetLights.dynamicCount, 0);
}

// The second argument of markActorToDelete decides who frees the actor. With 0 it is only taken
// out of the mission, so `a` can still be read and is destroyed here; with 1 the queue frees it as
// well, so `b` must not be touched after processDeleteQueue.
TEST_F(Mission, DeleteQueueTakesActorsOutAtTheUpdateAndTheHundredthRequestIsFatal) {
    auto* a = createActor("CTestLever");
    auto* b = createActor("CTestLever");
    gSit.addActor(a);
    gSit.addActor(b);
    gSit.markActorToDelete(a, 0);
    gSit.markActorToDelete(a, 0); // twice: taken out once
    gSit.markActorToDelete(b, 1);
    EXPECT_EQ(gSit.countActors(), 2);
    gSit.processDeleteQueue();
    EXPECT_EQ(gSit.countActors(), 0);
    EXPECT_EQ(a->nextInMission, nullptr);
    destroyActor(a);

    // A local actor must be queued with 0, since the queue may not free it. Repeats of one actor
    // each take a place: 99 requests fit and the next one is fatal.
    CTestLever held;
    for (int i = 0; i < 99; ++i)
        gSit.markActorToDelete(&held, 0);
    ScopedFatalThrow fatalThrows;
    EXPECT_THROW(
        {
            try {
                gSit.markActorToDelete(&held, 0);
            } catch (const FatalErrorException& e) {
                // The message is checked here and the exception thrown on, so that EXPECT_THROW
                // still sees its type.
                EXPECT_STREQ(e.what(), "CVantorMission::markActorToDelete - Too many of them!");
                throw;
            }
        },
        FatalErrorException);
    // Empties the 99 places while `held` is still alive.
    gSit.processDeleteQueue();
}

// Of two sets with set 0 current, index 2 is out of range and index 0 is refused as the current
// set, which leaves 1 as the one that may be renamed.
TEST_F(Mission, ChangeSetNameChecksItsIndex) {
    gSit.setCount = 2;
    gSit.currentSet = 0;
    ScopedFatalThrow fatalThrows;
    EXPECT_THROW(gSit.changeSetName(2, "x.set"), FatalErrorException);
    EXPECT_THROW(gSit.changeSetName(0, "x.set"), FatalErrorException);
    gSit.changeSetName(1, "new.set");
    EXPECT_STREQ(gSit.setNames[1], "new.set");
    // The fixture's TearDown doesn't reset the current set, so it is done here.
    gSit.currentSet = -1;
}

TEST_F(Mission, NamesThatLeaveTheirFolderAreNotPlain) {
    for (const char* bad : {"", "..", "../x.msn", "a\\b.msn", "/etc/passwd", "c:x.msn"})
        EXPECT_FALSE(isPlainDataName(bad)) << bad;
    EXPECT_TRUE(isPlainDataName("AWAKENING.msn"));
}

} // namespace

namespace {

class ActiveList : public ::testing::Test {
  protected:
    // No set current, as after a mission load: a test that cleared its mission may have left its set.
    void SetUp() override { gSit.currentSet = -1; }
    // A flag such as "doorOpen" left set would meet the condition of an actor in a later test at
    // once.
    void TearDown() override {
        gSit.clear();
        gSit.currentSet = -1;
        gEventList.clear();
    }
    // The creation fields are filled in before the actor joins the mission, so the first process
    // step already sees them. The mission owns the actor from then on, and TearDown's clear frees
    // it.
    CVantorActor* add(float createProb, const char* createEvent, int setIndex = 0) {
        CVantorActor* a = createActor("CTestLever");
        a->createProb = createProb;
        std::snprintf(a->createEvent, sizeof a->createEvent, "%s", createEvent);
        a->setIndex = setIndex;
        gSit.addActor(a);
        return a;
    }
};

// wasCreated is 0 while undecided, 1 once created and 2 when the draw went against the actor. Both
// "none" and an empty event mean no condition, so `always` and `never` are drawn in the first
// step, while `later` waits for its flag and `elsewhere` for its set.
TEST_F(ActiveList, CreationIsDrawnOnceAndAConditionWaitsUntilItHolds) {
    gSit.currentSet = 0;
    CVantorActor* always = add(1.0f, "none");
    CVantorActor* never = add(0.0f, "");
    CVantorActor* later = add(1.0f, "doorOpen");
    CVantorActor* elsewhere = add(1.0f, "none", 1);
    gSit.process();
    EXPECT_EQ(always->wasCreated, 1);
    EXPECT_EQ(never->wasCreated, 2);
    EXPECT_EQ(later->wasCreated, 0);
    EXPECT_EQ(elsewhere->wasCreated, 0);
    ASSERT_EQ(gSit.activeActorCount, 1);
    EXPECT_EQ(gSit.activeActors[0], always);

    gEventList.setGameFlag("doorOpen", 1);
    gSit.process();
    EXPECT_EQ(later->wasCreated, 1);
    EXPECT_EQ(gSit.activeActorCount, 2);
    gSit.process();
    EXPECT_EQ(gSit.activeActorCount, 2); // decided once and for all
}

TEST_F(ActiveList, AWarpToAnotherSetSwitchesSetsAndAsksForACamera) {
    CToolkitScreen screen(32); // the switch clears and presents the screen
    ASSERT_TRUE(writeStakeModel(screen.root()));
    // Two sets over one room: the first with one camera, the second with two.
    const std::vector<uint8_t> room = geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid());
    screen.write("data/room.geo", std::string(room.begin(), room.end()));
    for (const char* name : {"a", "b"}) {
        SSetFile set;
        set.geometry = "room.geo";
        set.skyOn = 0;
        SSetFileCamera camera;
        camera.name = std::string(name) + "01";
        // The list holds a copy, so renaming `camera` below for the second entry leaves the first
        // one as it is.
        camera.position = {20, 6, 4};
        set.cameras = {camera};
        if (name[0] == 'b') {
            camera.name = "b02";
            set.cameras.push_back(camera);
        }
        screen.write("models/" + std::string(name) + ".set", writeSetFile(set));
    }
    // The sets load into a set and world grid of this test's own.
    auto ownSet = std::make_unique<CVantorSet>();
    CVantorSet* const savedSet = gSet;
    gSet = ownSet.get();
    // Declared after ownSet, so it is destroyed first: gSet points back at the old set before the
    // test's own set is freed, even when an ASSERT leaves the test early.
    struct SPutBack {
        CVantorSet* set;
        ~SPutBack() {
            gWorldGrid.clear();
            gSet = set;
        }
    } putBack{savedSet};
    gSit.setCount = 2;
    std::strcpy(gSit.setNames[0], "a.set");
    std::strcpy(gSit.setNames[1], "b.set");
    CVantorActor* hero = createActor("CStandInHero");
    gSit.addActor(hero);
    // The hero is put in the hero list by hand because createHeros isn't run here; the warp moves
    // the local hero.
    heroes[0] = static_cast<CHero*>(hero);
    heroCount = 1;
    localHeroIndex = 0;
    gSit.setCurrentSet(0);
    ASSERT_EQ(gSet->cameraCount, 1); // the set file was loaded
    EXPECT_STREQ(gSet->cameras[0].name, "a01");
    CVantorActor* stay = add(1.0f, "none", 0);
    auto* watcher = static_cast<CSetWatcher*>(createActor("CSetWatcher"));
    watcher->setIndex = 1;
    gSit.addActor(watcher);
    gSit.process();
    // These are the hero and `stay`; the watcher belongs to set 1 and isn't among them.
    ASSERT_EQ(gSet->setActors.count, 2); // the set plays the first set's created actors
    // Both marks are zeroed so that the values checked after the warp can only come from it.
    gScript.focusChanged = 0;
    gMouseWalk.setChanged = 0;

    // Queueing only notes the target; the next process step makes the switch and sets warpSet back
    // to -1, meaning no warp is waiting.
    gSit.queueHeroWarp(CVector(5, 0, 2), 1);
    gSit.process();
    EXPECT_EQ(gSit.currentSet, 1);
    ASSERT_EQ(gSet->cameraCount, 2);
    EXPECT_STREQ(gSet->cameras[1].name, "b02");
    EXPECT_EQ(hero->setIndex, 1);
    EXPECT_FLOAT_EQ(hero->position.x, 5.0f);
    EXPECT_FLOAT_EQ(hero->position.z, 2.0f);
    EXPECT_EQ(gSit.warpSet, -1);
    EXPECT_EQ(gScript.focusChanged, 2);
    EXPECT_EQ(gMouseWalk.setChanged, 1);
    EXPECT_EQ(watcher->setChanges, 1);
    ASSERT_EQ(gSet->setActors.count, 2); // every actor of the new set, the hero first
    EXPECT_EQ(gSet->setActors.actors[0], hero);
    EXPECT_EQ(gSet->setActors.actors[1], watcher);
    EXPECT_EQ(stay->setIndex, 0);

    // A warp inside the set only moves the hero.
    gSit.queueHeroWarp(CVector(1, 0, 1), 1);
    // Set 1 is already current, so this step must neither ask for a camera nor tell the watcher
    // again.
    gScript.focusChanged = 0;
    gSit.process();
    EXPECT_EQ(gScript.focusChanged, 0);
    EXPECT_EQ(watcher->setChanges, 1);
    EXPECT_FLOAT_EQ(hero->position.x, 1.0f);
    gMouseWalk.setChanged = 0;
    // Cleared while gSet is still the test's own set, whose actor list would otherwise keep
    // pointers to freed actors.
    gSit.clear();
    EXPECT_EQ(gSet->setActors.count, 0);
}

// The last case fills every field: 3723.07 seconds are 3600 + 120 + 3.07, so one hour, two
// minutes, three seconds and seven hundredths.
TEST(MissionTime, ShowsHoursMinutesSecondsAndHundredthsWithZeros) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{65.5f, "00:01:05.50"}, {0.0f, "00:00:00.00"}, {3723.07f, "01:02:03.07"}};
    for (const auto& c : cases) {
        char text[32];
        formatMissionTime(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

} // namespace
