// The demo tree's mission: loaded through the file layer, started, saved and loaded again.
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/script/script.h"
#include "core/seams/hero_seams.h"
#include "tests/fixtures/demo_saved_game.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DemoMission, StartsSavesAndLoadsBack) {
    CTempTree tree;
    CToolkitScreen screen(32, tree.root());
    installFileHooks();
    SProgramTreeOptions options;
    options.movie = false;
    options.sounds = false;
    std::string error;
    ASSERT_TRUE(writeProgramTree(tree.root(), options, &error)) << error;

    gSit.load("AWAKENING.msn", 0);
    EXPECT_STREQ(gSit.rootName, "AWAKENING");
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    ASSERT_EQ(gSit.prepareRun(), 1);
    EXPECT_GT(gScript.lineCount(), 0);
    gGame.missionTime = 3.25f;
    ASSERT_EQ(saveGame("quicksavedgame.mor"), 1);
    const std::string file = tree.read("save/quicksavedgame.mor");
    ASSERT_EQ(file.compare(0, 4, std::string("EFD\0", 4)), 0);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(file, text, refusal), 1);
    EXPECT_EQ(text.compare(0, 24, "// .MOR file version\n10\n"), 0);

    gSit.clear();
    gGame.missionTime = 0;
    ASSERT_EQ(loadGame("quicksavedgame.mor", 0), 1);
    EXPECT_FLOAT_EQ(gGame.missionTime, 3.25f);
    ASSERT_NE(localHero(), nullptr);
    EXPECT_STREQ(localHero()->name, "StandInHero0");
    gGame.loadingGame = 0;
    gGame.missionTime = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
}

TEST(DemoMission, TheDemoTreesSavedGameLoads) {
    CTempTree tree;
    CToolkitScreen screen(32, tree.root());
    installFileHooks();
    SProgramTreeOptions options;
    options.movie = false;
    options.sounds = false;
    std::string error;
    ASSERT_TRUE(writeProgramTree(tree.root(), options, &error)) << error;
    ASSERT_TRUE(writeDemoSavedGame(tree.root(), &error)) << error;
    EXPECT_EQ(tree.read("art/title_cv.raw").size(), 640u * 480u);
    ASSERT_EQ(tree.read("save/demo.mor").compare(0, 4, std::string("EFD\0", 4)), 0);

    ASSERT_EQ(loadGame("demo.mor", 0), 1);
    EXPECT_STREQ(gSit.rootName, "AWAKENING");
    ASSERT_NE(localHero(), nullptr);
    EXPECT_EQ(gSit.countActors(), 1); // the placeholder made way for the hero
    gGame.loadingGame = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
}

} // namespace
