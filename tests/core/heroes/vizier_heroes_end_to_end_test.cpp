// The real program headless on the demo tree with the Vizier's heroes: with heroNumber 3 the player's Quill
// calls the Vizier behind him with the draw key (a golden frame), and a quick save and load keep the scene;
// the script's "vizierAtPillar" brings the Vizier in his shell where he stands.
#include "core/heroes/mordant.h"
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_vizier_heroes.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/mission_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The quick save's text; empty (and a failure) when it cannot be read.
std::string quickSaveText(const std::string& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1) {
        ADD_FAILURE() << refusal;
        return "";
    }
    return text;
}

// A tree with the Vizier's heroes and the guns' models, playing on after the opening with `script` lines
// first.
std::string vizierTree(const std::string& name, const std::string& script) {
    const std::string root = makeHeadlessRunTree(name, "logConsoleFlag=1\n");
    if (root.empty() || !writeDemoVizierHeroes(root) || !fixture::writeGunModels(root)) return "";
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n"
        << script << ":play\nwait(1.0)\ngoto play\n";
    return root;
}

} // namespace

TEST(VizierHeroesEndToEnd, QuillsDrawKeyCallsTheVizierBehindHimAndALoadKeepsTheScene) {
    const std::string root = vizierTree("vizier-quill", "");
    ASSERT_FALSE(root.empty());
    const fs::path ini = fs::path(root) / "system" / "morvale.ini";
    std::string settings = readWholeFile(ini.string());
    settings.replace(settings.find("[Graphics]\n"), 11, "[Graphics]\nheroNumber=3\n");
    std::ofstream(ini, std::ios::binary) << settings;
    // Quill starts in the hall's middle facing the door camera, which looks at him from near by.
    ASSERT_TRUE(startHeroAt(root, 20.0f, 30.0f));
    ASSERT_TRUE(turnHeroTo(root, 3.14159265f));
    ASSERT_TRUE(frameHallFigures(root, 20.0f, 31.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{80, "press right 320 240"}, // draw: the Vizier
                               {81, "release right 320 240"},
                               {140, "dump " + root + "/called.png"},
                               {150, "keydown 64"}, // F6
                               {151, "keyup 64"},
                               {152, "keydown 17"}, // W: a second's walk away
                               {168, "keyup 17"},
                               {172, "keydown 67"}, // F9 puts the scene back
                               {173, "keyup 67"},
                               {185, "keydown 64"},
                               {186, "keyup 64"},
                               {200, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string text = quickSaveText(root);
    const size_t quill = text.find("{ CQuill \"");
    ASSERT_NE(quill, std::string::npos) << "no Quill in the saved game";
    const std::string quillName = text.substr(quill + 10, text.find('"', quill + 10) - quill - 10);
    const SSavedPlace q = savedPlace(text, "CQuill", quillName);
    const SSavedPlace v = savedPlace(text, "CVizier", "Vizier");
    ASSERT_TRUE(q.found && v.found);
    // Quill where the first save found him, at the start, not a second's walk on; the Vizier summoned and
    // 2 behind him (Quill faces -z).
    EXPECT_LT(std::hypot(q.x - 20.0f, q.z - 30.0f), 0.3f) << q.x << "," << q.z;
    EXPECT_NEAR(std::hypot(v.x - q.x, v.z - q.z), 2.0f, 0.2f) << v.x << "," << v.z;
    EXPECT_GT(v.z, q.z);
    const std::string vizier = savedBlock(text, "CVizier", "Vizier");
    // His last three rows: summonEvent, goAwayEvent and summoned.
    EXPECT_NE(vizier.find("\t\"vizierAtPillar\"\n\t\"none\"\n\t1\n"), std::string::npos) << vizier;
    EXPECT_EQ(compareGoldenPng(root + "/called.png", "vizier_called_by_quill"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

// The script raises "vizierAtPillar" 3 s into the mission: before it the Vizier is nowhere to be seen, after
// it he stands where the mission put him in the smoke he gives off (golden frames), and the save has him
// summoned there.
TEST(VizierHeroesEndToEnd, TheScriptsConditionBringsTheVizierWhereHeStands) {
    const std::string root = vizierTree("vizier-pillar", "wait(3.0)\nflagOn(vizierAtPillar)\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(placeMissionActor(root, "{ CVizier \"Vizier\"", 20.0f, 33.0f));
    ASSERT_TRUE(frameHallFigures(root, 20.0f, 33.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{60, "dump " + root + "/before.png"},
                               {140, "dump " + root + "/after.png"},
                               {150, "keydown 64"}, // F6
                               {151, "keyup 64"},
                               {170, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string text = quickSaveText(root);
    const SSavedPlace v = savedPlace(text, "CVizier", "Vizier");
    ASSERT_TRUE(v.found);
    EXPECT_NEAR(v.x, 20.0f, 0.1f);
    EXPECT_NEAR(v.z, 33.0f, 0.1f);
    const std::string vizier = savedBlock(text, "CVizier", "Vizier");
    EXPECT_NE(vizier.find("\t\"vizierAtPillar\"\n\t\"none\"\n\t1\n"), std::string::npos) << vizier;
    EXPECT_EQ(compareGoldenPng(root + "/before.png", "vizier_pillar_before"), "");
    EXPECT_EQ(compareGoldenPng(root + "/after.png", "vizier_pillar_after"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

// Mordant, 4 to the left of the hero at the hall's far wall, follows him as he walks 5 s toward the door;
// the script's "mordantToDemon" then changes him. Golden frames before the change, during it and after it;
// the save has him in his demon form, moved after the hero.
TEST(VizierHeroesEndToEnd, MordantFollowsAndTheScriptsConditionChangesHim) {
    const std::string root =
        vizierTree("vizier-mordant", "setHeroTask(Mordant, follow)\nwait(8.0)\nflagOn(mordantToDemon)\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(joinDemoMission(root, [](CMissionFileWriter& mission) {
        CMordant mordant;
        addClassRows(mission, mordant.getActorType());
        mission.actors.push_back({"CMordant", "Mordant", savedBlock(mordant, "Mordant", CVector(16, 0, 39))});
    }));
    ASSERT_TRUE(startHeroAt(root, 20.0f, 39.0f));
    ASSERT_TRUE(turnHeroTo(root, 3.14159265f));
    ASSERT_TRUE(frameHallFigures(root, 18.0f, 37.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{95, "dump " + root + "/before.png"},
                               {100, "keydown 17"}, // W: he walks for 5 s
                               {180, "keyup 17"},
                               {229, "dump " + root + "/during.png"}, // a second into the change
                               {262, "dump " + root + "/after.png"},
                               {266, "keydown 64"}, // F6
                               {267, "keyup 64"},
                               {285, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string text = quickSaveText(root);
    const SSavedPlace m = savedPlace(text, "CMordant", "Mordant");
    ASSERT_TRUE(m.found);
    EXPECT_LT(m.z, 38.0f) << m.x << "," << m.z;
    const std::string mordant = savedBlock(text, "CMordant", "Mordant");
    // His last rows: the two conditions, then inHumanForm, morphing and morphTimer: a demon, the change over.
    EXPECT_NE(mordant.find("\t\"mordantToDemon\"\n\t\"mordantToHuman\"\n\t0\n\t0\n\t0\n"), std::string::npos)
        << mordant;
    EXPECT_EQ(readWholeFile(root + "/console.txt").find("confused while walking"), std::string::npos);
    EXPECT_EQ(compareGoldenPng(root + "/before.png", "mordant_change_before"), "");
    EXPECT_EQ(compareGoldenPng(root + "/during.png", "mordant_change_during"), "");
    EXPECT_EQ(compareGoldenPng(root + "/after.png", "mordant_change_after"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}
