// The real program headless on the demo tree: the mission's script sets off one explosion, F6 quick-saves
// its crater, a second explosion follows, F9 quick-loads the save and F6 saves again at once. Only the
// first crater can be in the last save, and only the load can have put it there.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The 20 crater records of the "Fire state" block, nine lines each; empty when the block is not whole.
std::vector<std::vector<std::string>> craterRecords(const std::string& text) {
    const size_t at = text.find("Fire state\n1\n");
    if (at == std::string::npos) return {};
    std::istringstream in(text.substr(at + 13));
    std::vector<std::vector<std::string>> records(20);
    for (auto& record : records)
        for (int i = 0; i < 9; ++i) {
            std::string line;
            if (!std::getline(in, line)) return {};
            record.push_back(line);
        }
    return records;
}

TEST(BlastEndToEnd, TheScriptedExplosionsCraterSurvivesQuickSaveAndQuickLoad) {
    const std::string rootText = makeHeadlessRunTree("blast-e2e");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    // A blast of size 2 with a crater of radius 3 on the floor (y = 0) in one corner of the room, and
    // 8 s later another in the opposite corner; then the mission plays on.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\ncreateExplosion(2, 8, 1, 32, 3)\nwait(8.0)\ncreateExplosion(2, 32, 1, 8, 3)\n"
           ":play\nwait(1.0)\ngoto play\n";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"},     // play a mission
                                              {80, "keydown 64"}, // F6, between the two blasts
                                              {81, "keyup 64"},
                                              {200, "keydown 67"}, // F9, after the second
                                              {201, "keyup 67"},
                                              {215, "keydown 28"}, // "Restore quick saved game?"
                                              {216, "char 13"},
                                              {217, "keyup 28"},
                                              {230, "keydown 64"}, // F6 in the loaded game
                                              {231, "keyup 64"},
                                              {245, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load saved game"), std::string::npos) << log;

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    const std::vector<std::vector<std::string>> records = craterRecords(text);
    ASSERT_EQ(records.size(), 20u) << text;
    std::vector<std::vector<std::string>> live;
    for (const auto& record : records)
        if (record[0].rfind("1,", 0) == 0) live.push_back(record);
    ASSERT_EQ(live.size(), 1u) << text.substr(text.find("Fire state\n"), 2000);
    const std::vector<std::string>& crater = live[0];
    SCOPED_TRACE(crater[0] + " / " + crater[1]);
    // Live, past its first 0.1 s and already baked into the backdrop, so no longer pending.
    EXPECT_EQ(crater[0].rfind("1,0,0.000000,", 0), 0u);
    // Centre on the floor under the blast; corners 3 either side, 0.15 above the floor.
    EXPECT_EQ(crater[1], "8.000000,0.000000,32.000000");
    EXPECT_EQ(crater[5], "5.000000,0.150000,29.000000");
    EXPECT_EQ(crater[6], "11.000000,0.150000,29.000000");
    EXPECT_EQ(crater[7], "11.000000,0.150000,35.000000");
    EXPECT_EQ(crater[8], "5.000000,0.150000,35.000000");
    // The smoke points lie within half the radius of the centre, on the floor.
    for (int i = 2; i < 5; ++i) {
        float x = 0, y = 1, z = 0;
        ASSERT_EQ(std::sscanf(crater[i].c_str(), "%f,%f,%f", &x, &y, &z), 3) << crater[i];
        EXPECT_LE(std::abs(x - 8.0f), 1.5f) << crater[i];
        EXPECT_EQ(y, 0.0f) << crater[i];
        EXPECT_LE(std::abs(z - 32.0f), 1.5f) << crater[i];
    }
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
