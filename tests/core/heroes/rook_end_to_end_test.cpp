// The real program headless on the demo tree with the main hero: W walks him, Shift+W runs him further
// in the same time, and F6's quick save holds where he stands; the draw button (the right mouse button)
// draws his revolver and the fire button (the left one) fires it.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SSaved {
    bool ok = false;
    float x = 0, y = 0, z = 0;
};

// Plays the demo mission from the developer menu with the keys held from frame 100 to 140, saves at 150.
SSaved playAndSave(const char* name, const std::vector<int>& keys) {
    SSaved saved;
    const std::string rootText = makeHeadlessRunTree(name, "logConsoleFlag=1\n");
    if (rootText.empty()) return saved;
    // The demo's opening ends its mission; this one plays on.
    std::ofstream(fs::path(rootText) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    std::vector<SInputLine> input = {
        {20, "keydown 29"}, {21, "keydown 32"}, {22, "keyup 32"}, {23, "keyup 29"}, {30, "char 1"}};
    for (int key : keys)
        input.push_back({100, "keydown " + std::to_string(key)});
    for (int key : keys)
        input.push_back({140, "keyup " + std::to_string(key)});
    input.push_back({150, "keydown 64"}); // F6
    input.push_back({151, "keyup 64"});
    input.push_back({170, "close"});
    const int status = runHeadless(rootText, input);
    EXPECT_EQ(status, 0) << readWholeFile(rootText + "/stderr.txt");
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(rootText + "/save/quicksavedgame.mor"), text, refusal) != 1) {
        ADD_FAILURE() << refusal;
        return saved;
    }
    const size_t block = text.find("{ CRook \"Rook0\"");
    if (block == std::string::npos) {
        ADD_FAILURE() << "no hero in the saved game";
        return saved;
    }
    const size_t line = text.find('\n', block) + 1;
    int set = -1; // the location line: set index, then x, y, z
    saved.ok = std::sscanf(text.c_str() + line, " %d,%f,%f,%f", &set, &saved.x, &saved.y, &saved.z) == 4;
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(rootText, ec);
    return saved;
}

float distance(const SSaved& a, const SSaved& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST(RookEndToEnd, WalkingAndRunningMoveTheSavedHero) {
    const SSaved still = playAndSave("rook-still", {});
    const SSaved walked = playAndSave("rook-walk", {17});
    const SSaved ran = playAndSave("rook-run", {42, 17});
    ASSERT_TRUE(still.ok && walked.ok && ran.ok);
    EXPECT_GT(distance(still, walked), 0.5f);
    EXPECT_GT(distance(still, ran), distance(still, walked) + 0.5f);
    EXPECT_NEAR(walked.y, still.y, 0.01f);
}

// The rounds in the saved game's revolver after the demo plays with the revolver and bullets given, the
// draw button pressed at frame 100 and, when `fire`, the fire button at frame 180; -1 when the save does
// not read.
int savedRevolverRounds(const char* name, bool fire) {
    const std::string rootText = makeHeadlessRunTree(name, "logConsoleFlag=1\n");
    if (rootText.empty()) return -1;
    std::ofstream(fs::path(rootText) / "world" / "AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, "
           "Bullets0)\nfadeIn\n:play\nwait(1.0)\ngoto "
           "play\n";
    std::vector<SInputLine> input = {{20, "keydown 29"},
                                     {21, "keydown 32"},
                                     {22, "keyup 32"},
                                     {23, "keyup 29"},
                                     {30, "char 1"},
                                     {100, "press right 320 240"},
                                     {101, "release right 320 240"}};
    if (fire) input.insert(input.end(), {{180, "press left 320 240"}, {181, "release left 320 240"}});
    input.insert(input.end(), {{200, "keydown 64"}, {201, "keyup 64"}, {220, "close"}});
    const int status = runHeadless(rootText, input);
    EXPECT_EQ(status, 0) << readWholeFile(rootText + "/stderr.txt");
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(rootText + "/save/quicksavedgame.mor"), text, refusal) != 1) {
        ADD_FAILURE() << refusal;
        return -1;
    }
    // The inventory's copy of the revolver: its weapon state, then its rounds, follow its carrier.
    const size_t block = text.find("{ CGun \"Revolver0\"");
    const size_t carrier = text.find("// carriedByActor", block);
    if (block == std::string::npos || carrier == std::string::npos) {
        ADD_FAILURE() << "no revolver in the saved game";
        return -1;
    }
    const size_t state = text.find('\n', carrier) + 1;
    const size_t rounds = text.find('\n', state) + 1;
    const int count = std::atoi(text.c_str() + rounds);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(rootText, ec);
    return count;
}

TEST(RookEndToEnd, TheDrawButtonDrawsTheRevolverAndTheFireButtonFiresOneRound) {
    const int held = savedRevolverRounds("rook-draw", false);
    const int fired = savedRevolverRounds("rook-fire", true);
    ASSERT_GT(held, 0);
    EXPECT_EQ(fired, held - 1);
}

} // namespace
