// The demo's monsters in the real program, headless at a fixed step: the hero starts by the way point
// "ghoulCorner", the demo script turns "ghouls" on as the walker walks his round, the four monsters are
// created and chase; F6 quick-saves and F9 quick-loads them back, then the window closes. The run must end
// cleanly with no monster lost on its way.
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(MonstersEndToEnd, AtTheCornerTheMonstersAppearChaseAndSurviveASaveAndLoad) {
    const std::string root = makeHeadlessRunTree("monsters-e2e");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root));
    ASSERT_TRUE(startHeroAt(root, 34, 6));

    const std::vector<SInputLine> input = {
        {20, "keydown 29"}, // Ctrl+D: the developer menu
        {21, "keydown 32"},  {22, "keyup 32"},    {23, "keyup 29"}, {30, "char 1"}, // play a mission
        {330, "keydown 64"},                                                        // F6
        {331, "keyup 64"},   {350, "keydown 67"},                                   // F9
        {351, "keyup 67"},   {365, "keydown 28"}, {366, "char 13"}, {367, "keyup 28"}, {440, "close"}};
    EXPECT_EQ(runHeadless(root, input), 0);
    EXPECT_TRUE(fs::exists(root + "/save/quicksavedgame.mor"));
    const std::string console = readWholeFile(root + "/console.txt");
    EXPECT_EQ(console.find("confused while walking"), std::string::npos) << console;
    EXPECT_EQ(console.find("gave up chase"), std::string::npos) << console;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
