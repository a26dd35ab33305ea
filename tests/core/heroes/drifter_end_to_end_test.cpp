// The real program headless on the demo's start with heroNumber 2 and the hall's ladder: he walks toward
// the ladder, draws both pistols, fires them in turn, holsters them and climbs; F6's quick save holds him.
#include "core/mission/saved_game.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text of an actor's block in a saved game, from its opening line to its closing one ("" when missing).
std::string savedBlock(const std::string& text, const std::string& className) {
    const size_t open = text.find("{ " + className + " \"");
    const size_t close = open == std::string::npos ? open : text.find("} " + className + " \"", open);
    return close == std::string::npos ? "" : text.substr(open, close - open);
}

// The input: play the mission, the keys and buttons at their frames, F6 at saveFrame, then close.
std::vector<SInputLine> drifterInput(const std::vector<SInputLine>& presses, int saveFrame) {
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), presses.begin(), presses.end());
    input.push_back({saveFrame, "keydown 64"});
    input.push_back({saveFrame + 1, "keyup 64"});
    input.push_back({saveFrame + 20, "close"});
    return input;
}

} // namespace

TEST(DrifterEndToEnd, HeWalksDrawsBothPistolsFiresAndClimbsTheHallLadder) {
    const std::string root = makeHeadlessRunTree("drifter-play", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoDrifter(root)); // "HallLadder" stands at (8, 0, 0.5), its face toward the hall
    ASSERT_TRUE(fixture::writeGunSounds(root));
    {
        std::string settings = readWholeFile(root + "/system/morvale.ini");
        const size_t graphics = settings.find("[Graphics]\n");
        ASSERT_NE(graphics, std::string::npos);
        settings.insert(graphics + 11, "heroNumber=2\n");
        std::ofstream(root + "/system/morvale.ini", std::ios::binary) << settings;
    }
    // He carries the demo's revolver and plays on.
    std::ofstream(root + "/world/AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\nfadeIn\n:play\nwait(1.0)\n"
           "goto play\n";
    // 5 in front of the ladder, facing it.
    ASSERT_TRUE(startHeroAt(root, 8.0f, 5.5f));
    ASSERT_TRUE(turnHeroTo(root, 3.14159265f));
    const std::vector<SInputLine> presses = {
        {40, "keydown 17"}, // W: a walk of a second toward the ladder
        {56, "keyup 17"},
        {70, "press right 320 240"}, // both pistols drawn
        {71, "release right 320 240"},
        {110, "press left 320 240"}, // a shot from one pistol
        {111, "release left 320 240"},
        {125, "press left 320 240"}, // and one from the other
        {126, "release left 320 240"},
        {140, "press right 320 240"}, // holstered
        {141, "release right 320 240"},
        {180, "press left 320 240"}, // with empty hands the button climbs the ladder
        {181, "release left 320 240"},
    };
    ASSERT_EQ(runHeadless(root, drifterInput(presses, 200), "7"), 0) << readWholeFile(root + "/stderr.txt");
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    const std::string hero = savedBlock(text, "CDrifter");
    ASSERT_FALSE(hero.empty()) << "no CDrifter in the saved game";
    EXPECT_EQ(text.find("{ CRook \""), std::string::npos);
    // On the ladder: lined up 2 in front of it and on his way up (he started 5 away from it, beyond the
    // climb's reach of 4, so he walked to it).
    EXPECT_NE(hero.find("\"HallLadder\"\t\t// ladderToClimb"), std::string::npos) << hero;
    EXPECT_NE(hero.find("\"climbup\","), std::string::npos) << hero;
    int set = -1;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(hero.c_str() + hero.find('\n') + 1, " %d,%f,%f,%f", &set, &x, &y, &z), 4) << hero;
    EXPECT_NEAR(x, 8.0f, 0.05f);
    EXPECT_NEAR(z, 2.5f, 0.05f);
    EXPECT_GT(y, 1.0f);
    float pitch = 0, bank = 0, heading = 0; // the orient row ends with the heading
    const size_t orient = hero.find('\n', hero.find('\n') + 1) + 1;
    ASSERT_EQ(std::sscanf(hero.c_str() + orient, " %f,%f,%f", &pitch, &bank, &heading), 3) << hero;
    EXPECT_NEAR(std::cos(heading), -1.0f, 1e-3f) << heading << " (facing the ladder: -z)";
    EXPECT_NE(readWholeFile(root + "/console.txt").find("Climbing ladder HallLadder"), std::string::npos);
    // Two presses with the pistols drawn fired two of the revolver's six rounds (its weaponState, then
    // its ammoCount).
    const size_t gun = hero.find("{ CGun \"Revolver0\"");
    ASSERT_NE(gun, std::string::npos) << hero;
    const size_t carried = hero.find("\"Drifter0\"\t\t// carriedByActor", gun);
    ASSERT_NE(carried, std::string::npos) << hero;
    int weaponState = -1, ammo = -1;
    ASSERT_EQ(std::sscanf(hero.c_str() + hero.find('\n', carried) + 1, " %d %d", &weaponState, &ammo), 2);
    EXPECT_EQ(ammo, 4);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}
