// The demo's vampire scene in the real program, headless at a fixed step: the hero starts at the way point
// "vampireCorner", the demo script turns "vampires" on, the boss floats between his way points, summons
// and turns into the bat while his bats dive; F6 quick-saves in the middle of the morph and F9 restores
// it, then the window closes. The run must end cleanly and the saved game hold the boss mid-morph.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_vampires.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The boss's form and morphT in a quick-saved game: the last two rows of his block (saved games carry no
// comments); false when the save or the block is missing.
bool bossFormInSave(const std::string& root, int* form, float* morphT) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1)
        return false;
    const size_t end = text.find("} CVampireBoss \"Vampire\"");
    if (text.find("{ CVampireBoss \"Vampire\"\n") == std::string::npos || end == std::string::npos)
        return false;
    const size_t last = text.rfind('\n', end - 2);
    const size_t before = text.rfind('\n', last - 1);
    return std::sscanf(text.c_str() + before + 1, " %d", form) == 1 &&
           std::sscanf(text.c_str() + last + 1, " %f", morphT) == 1;
}

TEST(VampiresEndToEnd, AtTheCornerTheBossSummonsMorphsAndSurvivesASaveAndLoad) {
    const std::string root = makeHeadlessRunTree("vampires-e2e");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root));
    ASSERT_TRUE(writeDemoVampires(root));
    ASSERT_TRUE(startHeroAt(root, 6, 34));

    std::vector<SInputLine> input = {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                     {21, "keydown 32"},
                                     {22, "keyup 32"},
                                     {23, "keyup 29"},
                                     {30, "char 1"}}; // play a mission
    for (int frame = 220; frame <= 310; frame += 10)
        input.push_back({frame, "dump v" + std::to_string(frame) + ".png"});
    input.insert(input.end(), {{320, "keydown 64"}, // F6
                               {321, "keyup 64"},
                               {360, "keydown 67"}, // F9
                               {361, "keyup 67"},
                               {375, "keydown 28"},
                               {376, "char 13"},
                               {377, "keyup 28"},
                               {390, "dump v390.png"},
                               {480, "dump v480.png"},
                               {520, "close"}});
    EXPECT_EQ(runHeadless(root, input), 0) << readWholeFile(root + "/stderr.txt");
    int form = -1;
    float morphT = -1.0f;
    ASSERT_TRUE(bossFormInSave(root, &form, &morphT));
    // Saved in the middle of turning into the bat (he regains 5 hit points in 6 s, then turns for 5 s).
    EXPECT_EQ(form, 1);
    EXPECT_GT(morphT, 0.1f);
    EXPECT_LT(morphT, 0.95f);
    const std::string console = readWholeFile(root + "/console.txt");
    EXPECT_EQ(console.find("Need 4 waypoints"), std::string::npos) << console;
    for (int frame = 220; frame <= 310; frame += 10)
        EXPECT_TRUE(fs::exists(root + "/v" + std::to_string(frame) + ".png")) << frame;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
