#include "core/mission/saved_game.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/path/world_grid.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/beam_fixtures.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/gore_block_writer.h"
#include "tests/fixtures/hero_writer.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/replace_fault.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/saved_game_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/fixtures/two_room_set.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string textOf(COutStreamMemory& out) {
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

std::string eventBlock() {
    COutStreamMemory out;
    gEventList.saveState(&out);
    return textOf(out);
}

std::string scriptBlock() {
    COutStreamMemory out;
    gScript.saveState(&out);
    return textOf(out);
}

// A running mission: a hero made at its placeholder, a door and a lever that refers to it; its set has
// the lights given.
void startMission(const std::vector<SSetFileLight>& lights = {}) {
    // Its set, in the tree the test runs in.
    const std::string root = std::filesystem::current_path().string();
    ASSERT_TRUE(writeOneRoomSet(root, "a.set"));
    if (!lights.empty()) {
        SSetFile set;
        set.geometry = "room.geo";
        set.skyOn = 0;
        set.lights = lights;
        std::ofstream(std::filesystem::path(root) / "models" / "a.set", std::ios::binary)
            << writeSetFile(set);
    }
    CMissionFileWriter w;
    w.rootName = "NOSCRIPT";
    w.sets = {"a.set"};
    w.types = {{"CVantorActor", 8}, {"CHeroPlaceholder", 2}};
    w.actors = {{"CHeroPlaceholder", "HeroPlaceholder0",
                 CPropertyBlockWriter("CHeroPlaceholder", "HeroPlaceholder0")
                     .baseActor(8, 0, 1, 2, 3, 0, 0, 0)
                     .intValue(0, "index")
                     .quoted("CRook", "heroName")
                     .finish()},
                {"CTestDoor", "Door1", plainActorBlock("CTestDoor", "Door1", 0, 4, 5, 6)},
                {"CTestLever", "Lever1", plainActorBlock("CTestLever", "Lever1", 0, 7, 8, 9)}};
    std::string text = w.text();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    gSit.load(&in, 1);
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    ASSERT_EQ(gSit.prepareRun(), 1);
}

std::string savedText() {
    setPropertyCommentsOff(1);
    COutStreamMemory out;
    EXPECT_EQ(writeSavedGameText(&out), 1);
    setPropertyCommentsOff(0);
    return textOf(out);
}

// The picture the loading indicator draws while a game loads.
void writeLoadScreen(CToolkitScreen& screen) {
    screen.write("art/loadscreen.raw", std::string(640 * 480, '\x01'));
    screen.write("art/loadscreen.act", std::string(768, '\0'));
}

int readText(const std::string& text, std::string& refusal) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    return readSavedGameText(&in, 1, refusal);
}

// A scratch tree of its own with a screen for the boxes, the loading screen and the hero's files, and the
// running mission of startMission.
struct SMissionTree {
    CTempTree tree;
    CToolkitScreen screen{32, tree.root()};
    // False when the files cannot be written or the mission does not start.
    bool start() {
        writeLoadScreen(screen);
        if (!writeStakeModel(tree.root()) || !writeRookFiles(tree.root())) return false;
        startMission();
        return !::testing::Test::HasFatalFailure();
    }
};

class SavedGame : public ::testing::Test {
  protected:
    // The heroes are characters: their set-up loads the shared stake model from the current tree.
    CTempTree tree_;
    void SetUp() override {
        ASSERT_TRUE(writeStakeModel(tree_.root()));
        ASSERT_TRUE(writeRookFiles(tree_.root()));           // the missions' hero
        ASSERT_TRUE(writeOneRoomSet(tree_.root(), "a.set")); // the missions' set, loaded as they start
    }
    void TearDown() override {
        gSit.clear();
        gSit.currentSet = -1; // clearing the mission keeps the set it was in; the next load resets it
        gWorldGrid.clear();
        setLoadedVersionsToCurrent();
        gSavedLightStates = SSavedLightStates();
        gGame.missionTime = gGame.totalTime = 0;
        gGame.bodyCount = gGame.totalBodyCount = 0;
        gGame.letterboxMode = 0;
        lastFileName[0] = 0;
    }
};

TEST_F(SavedGame, ARunningMissionSavesAndLoadsBackFieldByField) {
    startMission();
    gSit.findActor("Door1")->position = {-1.5f, 0.25f, 2};
    gSit.markActorToDelete(gSit.findActor("Lever1"), 1);
    gSit.processDeleteQueue();
    gSit.addActor(createActor("CTestLever")); // TestLever0
    gGame.missionTime = 65.5f;
    gGame.totalTime = 100.25f;
    gGame.bodyCount = 3;
    gGame.totalBodyCount = 7;
    gSavedLightStates.count = 3; // read from an earlier save and not yet taken by a set
    gSavedLightStates.on[0] = 1;
    gSavedLightStates.on[2] = 1;
    gSavedLightStates.waiting = 1;
    std::string first = savedText();

    gSit.clear();
    gGame.missionTime = gGame.totalTime = 0;
    gGame.bodyCount = gGame.totalBodyCount = 0;
    gSavedLightStates = SSavedLightStates();
    std::string refusal;
    ASSERT_EQ(readText(first, refusal), 1) << refusal;
    EXPECT_EQ(heroCount, 1);
    ASSERT_NE(localHero(), nullptr);
    EXPECT_STREQ(localHero()->name, "Rook0");
    EXPECT_EQ(gSit.findActor("Lever1"), nullptr);
    EXPECT_NE(gSit.findActor("TestLever0"), nullptr);
    EXPECT_FLOAT_EQ(gSit.findActor("Door1")->position.x, -1.5f);
    EXPECT_FLOAT_EQ(gGame.missionTime, 65.5f);
    EXPECT_FLOAT_EQ(gGame.totalTime, 100.25f);
    EXPECT_EQ(gGame.bodyCount, 3);
    EXPECT_EQ(gGame.totalBodyCount, 7);
    EXPECT_EQ(gSavedLightStates.count, 3);
    EXPECT_EQ(gSavedLightStates.on[2], 1);
    EXPECT_EQ(gSavedLightStates.waiting, 1);
    EXPECT_EQ(savedText(), first); // load then save: byte for byte
}

// A spot light switched off in play is saved off, not as the last loaded game had it, and a freshly
// loaded set starts with it off.
TEST_F(SavedGame, ASpotLightSwitchedInPlayComesBackSwitched) {
    std::vector<SSetFileLight> lights(3);
    lights[0].name = "lamp";
    lights[1].name = "glow"; // an omni light: no on flag of its own in the saved states
    lights[2].name = "torch";
    for (SSetFileLight& light : lights) {
        light.type = &light == &lights[1] ? 1 : 0;
        light.mapWidth = light.mapHeight = 8;
    }
    startMission(lights);
    gSet->initScene();
    ASSERT_NE(gSet->masterSpotList[1], nullptr);
    ASSERT_EQ(gSet->masterSpotList[0]->on, 1);
    // A script's condition switches the lamp off; the condition itself is gone by the time of the save.
    gEventList.setPersistentEvent("lampoff", 1);
    gSet->processLights();
    gEventList.clear();
    ASSERT_EQ(gSet->masterSpotList[0]->on, 0);
    const std::string text = savedText();
    EXPECT_NE(text.find("Light state\n2\n0\n1\n"), std::string::npos);

    gSet->releaseScene();
    gSit.clear();
    std::string refusal;
    ASSERT_EQ(readText(text, refusal), 1) << refusal;
    // The next game loop's start: the scene is built, then the saved states are applied.
    gSet->initScene();
    EXPECT_EQ(gSet->masterSpotList[0]->on, 1);
    applySavedLightStates();
    EXPECT_EQ(gSet->masterSpotList[0]->on, 0);
    EXPECT_EQ(gSet->masterSpotList[1]->on, 1);
    gSet->releaseScene();
}

// Light states still waiting from a saved game refused after reading them (its set's block damaged) are
// not applied to the next mission started: that mission saves its own set's states.
TEST_F(SavedGame, AMissionStartedAfterARefusedLoadKeepsItsOwnLightStates) {
    gSavedLightStates.count = 2;
    gSavedLightStates.on[0] = gSavedLightStates.on[1] = 0;
    gSavedLightStates.waiting = 1;
    std::vector<SSetFileLight> lights(2);
    lights[0].name = "lamp";
    lights[1].name = "torch";
    for (SSetFileLight& light : lights) {
        light.type = 0; // spot lights, which have their on flags saved
        light.mapWidth = light.mapHeight = 8;
    }
    startMission(lights);
    EXPECT_EQ(gSavedLightStates.waiting, 0);
    gSet->initScene();
    EXPECT_NE(savedText().find("Light state\n2\n1\n1\n"), std::string::npos) << "both lamps as the set has them";
    gSet->releaseScene();
}

SSavedGameParts partsOfVersion(int version) {
    // The script still names the actors of the last mission loaded, which are gone.
    gScript.focusActor = nullptr;
    gScript.whoIsSpeaking = nullptr;
    CMissionFileWriter w;
    w.rootName = "NOSCRIPT";
    w.sets = {"a.set"};
    w.types = {{"CVantorActor", 8}, {"CStandInHero", 1}, {"CHero", 17}};
    w.actors = {{"CStandInHero", "Hero0", heroBlock(SHeroBlock{})}};
    SSavedGameParts p;
    p.version = version;
    p.missionText = w.text();
    p.heroNames = {"Hero0"};
    p.eventBlock = eventBlock();
    p.scriptBlock = scriptBlock();
    p.lights = {1, 0};
    p.missionTime = 12.5f;
    p.totalBodyCount = 4;
    return p;
}

TEST_F(SavedGame, ReadsVersionsThreeToTenWithTheirGates) {
    for (int version = 3; version <= 10; ++version) {
        SCOPED_TRACE(version);
        gSavedLightStates = SSavedLightStates();
        gGame.missionTime = 1.0f;
        std::string refusal;
        ASSERT_EQ(readText(savedGameText(partsOfVersion(version)), refusal), 1) << refusal;
        EXPECT_STREQ(localHero()->name, "Hero0");
        EXPECT_EQ(gSavedLightStates.waiting, version >= 6 ? 1 : 0);
        EXPECT_EQ(gSavedLightStates.count, version >= 6 ? 2 : 0);
        EXPECT_FLOAT_EQ(gGame.missionTime, version >= 8 ? 12.5f : 1.0f); // older files keep the running stats
        gSit.clear();
    }
}

TEST_F(SavedGame, RefusesFilesItCannotTrust) {
    struct Case {
        const char* what;
        std::string text;
        const char* refusal;
    };
    SSavedGameParts fiveHeroes = partsOfVersion(10);
    fiveHeroes.heroCount = 5;
    SSavedGameParts badLocal = partsOfVersion(10);
    badLocal.localHero = 1;
    SSavedGameParts missingHero = partsOfVersion(10);
    missingHero.heroNames = {"Nobody"};
    SSavedGameParts manyLights = partsOfVersion(10);
    manyLights.lightCountOverride = 201;
    // The mission inside the save holds the gore block (version 5 on): a bad one refuses the game.
    SSavedGameParts badGore = partsOfVersion(10);
    const std::string emptyGore = "--- Gore ---\n0\n0\n";
    badGore.missionText.replace(badGore.missionText.rfind(emptyGore), emptyGore.size(),
                                goreBlockText(std::vector<SGoreBlockPool>(33), {}));
    // A root name row longer than the mission's name field; the reader's own error is the refusal's.
    SSavedGameParts longRoot = partsOfVersion(10);
    const std::string rootRow = "// Root name of mission\nNOSCRIPT\n";
    longRoot.missionText.replace(longRoot.missionText.find(rootRow), rootRow.size(),
                                 "// Root name of mission\n" + std::string(5000, 'R') + "\n");
    // A file cut where the mission's actor blocks begin.
    std::string cutMission = savedGameText(partsOfVersion(10));
    cutMission.erase(cutMission.find("// actor data list\n") + 19);
    const Case cases[] = {
        {"the oldest layout", "CInventory stuff\n", "old"},
        {"version 2", "// .MOR file version\n2\n", "old"},
        {"an empty file", "", "damaged"},
        {"the comment alone", "// .MOR file version\n", "damaged"},
        {"garbage", std::string("\x89\x01garbage\xff\n\x7f\x02 more\n", 19), "damaged"},
        {"a root name of 5,000 characters", savedGameText(longRoot),
         "Can't load saved game: CVantorMission::load - root name too long (max 255 characters)"},
        {"a file cut where the actors' blocks begin", cutMission,
         "Can't load saved game: Start of actor file tag mismatch for class CStandInHero"},
        {"five heroes", savedGameText(fiveHeroes), "Can't load saved game: bad hero list."},
        {"local hero outside the list", savedGameText(badLocal), "Can't load saved game: bad hero list."},
        {"a missing hero", savedGameText(missingHero), "Can't find hero Nobody.  Sorry."},
        {"201 light states", savedGameText(manyLights), "Can't load saved game: bad light states."},
        {"33 blood pools", savedGameText(badGore),
         "Can't load saved game: Can't load gore block: the pool count 33 is outside 0..32."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        EXPECT_EQ(readText(c.text, refusal), 0);
        EXPECT_EQ(refusal, c.refusal);
        gSit.clear();
    }
}

TEST_F(SavedGame, AMalformedFireStateRefusesTheGameAndAGoodOneBringsItsCraters) {
    for (const auto& [name, block] : malformedFireStates()) {
        if (block.empty()) continue; // the writer's default; a cut block is among the others
        SCOPED_TRACE(name);
        SSavedGameParts parts = partsOfVersion(10);
        parts.fireStateBlock = block;
        std::string refusal;
        EXPECT_EQ(readText(savedGameText(parts), refusal), 0);
        EXPECT_EQ(refusal.rfind("Can't load saved game: Fire state: ", 0), 0u) << refusal;
        gSit.clear();
    }
    SSavedGameParts parts = partsOfVersion(10);
    parts.fireStateBlock = goodFireState();
    std::string refusal;
    ASSERT_EQ(readText(savedGameText(parts), refusal), 1) << refusal;
    EXPECT_EQ(gCraterPool.records[3].active, 1);
    EXPECT_EQ(gCraterPool.records[3].pending, 1);
    gFire.reset();
}

TEST_F(SavedGame, ThreeFileFormsGiveTheSameText) {
    std::string text = savedGameText(partsOfVersion(10));
    for (SavedGameForm form : {SavedGameForm::Efd, SavedGameForm::Lzw, SavedGameForm::Plain}) {
        std::string expanded, refusal;
        ASSERT_EQ(expandSavedGameFile(savedGameFile(text, form), expanded, refusal), 1);
        EXPECT_EQ(expanded, text);
    }
    std::string expanded, refusal;
    ASSERT_EQ(expandSavedGameFile(compressSavedGameText(text), expanded, refusal), 1);
    EXPECT_EQ(expanded, text);
}

TEST_F(SavedGame, ACutLzwBodyNeverCrashes) {
    std::string file = savedGameFile(savedGameText(partsOfVersion(10)), SavedGameForm::Efd);
    for (size_t cut = 4; cut < file.size(); cut += 13) {
        std::string expanded, refusal;
        if (!expandSavedGameFile(file.substr(0, cut), expanded, refusal)) continue;
        ScopedFatalThrow fatalThrows;
        try {
            readText(expanded, refusal);
        } catch (const FatalErrorException&) {
            resetPropertyIo();
        }
        gSit.clear();
    }
}

TEST_F(SavedGame, ExpansionAboveTheBoundIsRefused) {
    std::string expanded, refusal;
    EXPECT_EQ(expandSavedGameFile(savedGameFile(std::string(1000, 'a'), SavedGameForm::Efd), expanded,
                                  refusal, 999),
              0);
    EXPECT_EQ(refusal, "Saved game file is too large.");
    EXPECT_EQ(expandSavedGameFile(std::string(1000, 'a'), expanded, refusal, 999), 0);
    EXPECT_EQ(refusal, "Saved game file is too large.");
}

TEST_F(SavedGame, AFailedSaveKeepsTheLastFileWhichStillLoads) {
    SMissionTree mission;
    ASSERT_TRUE(mission.start());
    CTempTree& tree = mission.tree;
    CToolkitScreen& screen = mission.screen;
    ASSERT_EQ(saveGame("slot.mor"), 1);
    const std::string good = tree.read("save/slot.mor");
    ASSERT_EQ(good.compare(0, 4, std::string("EFD\0", 4)), 0);
    gSit.findActor("Door1")->position.x = 99;
    for (platform::ReplaceStep step : kReplaceStepsBeforeRename) {
        CScopedReplaceFault fault(step);
        screen.thenKey(kKeyEnter, '\r'); // "Warning!  Your game didn't save."
        EXPECT_EQ(saveGame("slot.mor"), 0);
        EXPECT_EQ(tree.read("save/slot.mor"), good);
    }
    // A save killed at any moment leaves the old file whole.
    for (int attempt = 0; attempt < 6; ++attempt) {
        pid_t child = fork();
        if (child == 0) {
            for (;;)
                saveGame("slot.mor");
        }
        for (int i = 0; i < attempt * 50; ++i)
            usleep(0);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string now = tree.read("save/slot.mor");
        EXPECT_EQ(now.compare(0, 4, std::string("EFD\0", 4)), 0);
        std::string expanded, refusal;
        ASSERT_EQ(expandSavedGameFile(now, expanded, refusal), 1);
        gSit.clear();
        ASSERT_EQ(readText(expanded, refusal), 1) << refusal;
    }
    gSit.clear();
    ASSERT_EQ(loadGame("slot.mor", 0), 1);
    EXPECT_NE(gSit.findActor("Door1"), nullptr);
}

TEST_F(SavedGame, ARefusedGivenNameIsShownOnceAndTheFileIsLeftAlone) {
    CTempTree tree;
    CToolkitScreen screen(32, tree.root());
    writeLoadScreen(screen);
    screen.write("save/old.mor", "CInventory\n");
    screen.thenKey(kKeyEnter, '\r'); // "Can't load old save game file old.mor.  Sorry."
    EXPECT_EQ(loadGame("old.mor", 1), 0);
    EXPECT_EQ(tree.read("save/old.mor"), "CInventory\n");
    EXPECT_EQ(gGame.loadingGame, 0);
}

// Files that are no saved game at all get their own words; the oldest layout keeps its own.
TEST_F(SavedGame, DamagedFilesAreRefusedInTheirOwnWords) {
    CTempTree tree;
    CToolkitScreen screen(32, tree.root());
    writeLoadScreen(screen);
    const struct {
        const char* name;
        std::string bytes;
        const char* box;
    } cases[] = {
        {"empty.mor", "", "Can't load damaged save game file empty.mor.  Sorry."},
        {"header.mor", std::string("EFD\0", 4), "Can't load damaged save game file header.mor.  Sorry."},
        {"lzwheader.mor", "LZW", "Can't load damaged save game file lzwheader.mor.  Sorry."},
        {"garbage.mor", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "Can't load damaged save game file garbage.mor.  Sorry."},
        {"old.mor", "CInventory\n", "Can't load old save game file old.mor.  Sorry."},
        {"two.mor", "// .MOR file version\n2\n", "Can't load old save game file two.mor.  Sorry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.write(std::string("save/") + c.name, c.bytes);
        screen.thenKey(kKeyEnter, '\r');
        const size_t boxes = toolkitDialogLog().size();
        EXPECT_EQ(loadGame(c.name, 1), 0);
        ASSERT_EQ(toolkitDialogLog().size(), boxes + 1);
        EXPECT_EQ(toolkitDialogLog().back().title, "Error");
        EXPECT_EQ(toolkitDialogLog().back().text, c.box);
    }
}

// A save killed between making its temporary and renaming it leaves "<name>.mor.tmp"; the next save
// clears every one of them and nothing else.
TEST_F(SavedGame, TheNextSaveClearsTemporariesThatKilledSavesLeft) {
    SMissionTree mission;
    ASSERT_TRUE(mission.start());
    CTempTree& tree = mission.tree;
    tree.write("save/slot.mor.tmp", "EFD");
    tree.write("save/OTHER.MOR.TMP", "half a save");
    tree.write("save/notes.tmp", "not ours");
    tree.write("save/keep.mor", "another save");
    ASSERT_EQ(saveGame("new.mor"), 1);
    EXPECT_FALSE(tree.exists("save/slot.mor.tmp"));
    EXPECT_FALSE(tree.exists("save/OTHER.MOR.TMP"));
    EXPECT_FALSE(tree.exists("save/new.mor.tmp"));
    EXPECT_EQ(tree.read("save/notes.tmp"), "not ours");
    EXPECT_EQ(tree.read("save/keep.mor"), "another save");
    EXPECT_TRUE(tree.exists("save/new.mor"));
}

// What the player types in the save box names the file as far as it can stand in a file name: never a
// hidden one, and the load list offers it under that name.
TEST_F(SavedGame, ATypedNameStaysReadableAndTheLoadListShowsIt) {
    const struct {
        const char* typed;
        const char* listed; // as the load list shows it
    } cases[] = {
        // The box takes no "/": "....EVIL".
        {"../../evil", "EVIL.MOR"}, {".hidden", "HIDDEN.MOR"},      {"slot.sav", "SLOT.MOR"},
        {"a<b>|c?", "ABC.MOR"},     {"2nd.try.mor", "2ND.TRY.MOR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SMissionTree mission;
        ASSERT_TRUE(mission.start());
        CToolkitScreen& screen = mission.screen;
        screen.thenType(c.typed);
        screen.thenKey(kKeyEnter, '\r');
        ASSERT_EQ(saveGame(nullptr), 1);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mission.tree.root() + "/save"))
            files.push_back(entry.path().filename().string());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(files[0][0], '.');
        screen.thenKey(kKeyEnter, '\r'); // the first (only) file of the list
        char picked[kEdFileNameSize] = {};
        ASSERT_EQ(CEditorTools::pickFile("Select file to load", "save", "*.mor", picked, 0), 1);
        EXPECT_STREQ(picked, c.listed);
        gSit.clear();
        EXPECT_EQ(loadGame(picked, 0), 1);
        gGame.loadingGame = 0;
        gSit.clear();
    }
}

TEST_F(SavedGame, SavingDuringACinematicIsRefused) {
    CToolkitScreen screen;
    gGame.letterboxMode = 1;
    screen.thenKey(kKeyEnter, '\r');
    EXPECT_EQ(saveGame("x.mor"), 0);
}

} // namespace
