// The demo's vampire scene in the real program, headless at a fixed step: the hero starts at the way point
// "vampireCorner", the demo script turns "vampires" on, the boss floats between his way points, summons
// and turns into the bat while his bats dive; F6 quick-saves in the middle of the morph and F9 restores
// it, then the window closes. The run must end cleanly and the saved game hold the boss mid-morph.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_vampires.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The run's tree: the demo walker's, monsters' and vampires' scenes with the hero at "vampireCorner", 13 from
// the boss's first way point (too far for him to leave it, so he summons from there). "" when it cannot be
// written.
std::string vampireTree(const std::string& name) {
    const std::string root = makeHeadlessRunTree(name);
    if (root.empty() || !writeDemoWalker(root) || !writeDemoMonsters(root) || !writeDemoVampires(root) ||
        !startHeroAt(root, 6, 34))
        return "";
    return root;
}

TEST(VampiresEndToEnd, AtTheCornerTheBossSummonsMorphsAndSurvivesASaveAndLoad) {
    const std::string root = vampireTree("vampires-e2e");
    ASSERT_FALSE(root.empty());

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
    EXPECT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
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

// The boss's first gesture (seed 7) calls his bats; they leave their places 4 above him and dive at the hero
// for 3 s, circling within about 4 of him. F6 in the middle of the dive saves all three within 6.0 of the
// hero (horizontally), where they wait 13 from him, and the hero bitten.
TEST(VampiresEndToEnd, TheSummonedBatsDiveAtTheHeroAndBiteHim) {
    const std::string root = vampireTree("vampire-bats-e2e");
    ASSERT_FALSE(root.empty());
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{184, "keydown 64"}, // F6
                               {185, "keyup 64"},
                               {186, "dump dive.png"},
                               {190, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    EXPECT_NE(readWholeFile(root + "/stderr.txt").find("SOUND: Loaded sample voicusummon.wav"),
              std::string::npos);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    for (const char* bat : {"VampireBat1", "VampireBat2", "VampireBat3"}) {
        const SSavedPlace place = savedPlace(text, "CTVBat", bat);
        ASSERT_TRUE(place.found) << bat;
        EXPECT_LT(std::hypot(place.x - 6.0f, place.z - 34.0f), 6.0f)
            << bat << " at " << place.x << ", " << place.z;
        EXPECT_GT(place.y, 2.0f) << bat; // above him, not fallen
    }
    // The hero's hit points: the first row after his actor base's, whose last row names particle system 4.
    const size_t hero = text.find("{ CRook \"Rook0\"\n");
    const size_t base = text.find("// ParticleSystem4\n", hero);
    ASSERT_NE(base, std::string::npos);
    EXPECT_LT(std::atof(text.c_str() + base + 19), 100.0f); // bitten
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
