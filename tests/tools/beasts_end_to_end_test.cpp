// The demo's beast corner in the real program, headless at a fixed step: the hero starts at the way point
// "beastCorner", which raises "beasts"; the bug swarm a few steps away creeps up to him and climbs him, the
// chained werewolf strains at its chain. A quick load brings the beasts back into a game that had none. For
// the swarm's golden frame the door camera is brought near the hero and the hall lit (frameHallFigures).
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_beasts.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(BeastsEndToEnd, TheSwarmClimbsTheHero) {
    const std::string root = makeHeadlessRunTree("beasts-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root)); // the ghoul's body, which the swarm's character part loads
    ASSERT_TRUE(writeDemoBeasts(root));
    ASSERT_TRUE(startHeroAt(root, kBeastCorner[0], kBeastCorner[1]));
    ASSERT_TRUE(frameHallFigures(root, kBeastCorner[0], kBeastCorner[1]));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{175, "dump " + root + "/swarm.png"},
                               {180, "keydown 64"}, // F6
                               {181, "keyup 64"},
                               {200, "close"}});
    EXPECT_EQ(runHeadless(root, input, "7"), 0);
    // The hero in the corner with the bugs on his body and round his feet.
    EXPECT_EQ(compareGoldenPng(root + "/swarm.png", "beasts-swarm-175"), "");
    std::string save, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), save, refusal), 1)
        << refusal;
    // Its location: "0,x,y,z". On the ground the swarm keeps to the floor; climbing, it follows its bugs'
    // box up the hero's body.
    const size_t swarm = save.find("{ CBugs \"Roaches\"\n\t");
    ASSERT_NE(swarm, std::string::npos);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(
        std::sscanf(save.c_str() + swarm + std::strlen("{ CBugs \"Roaches\"\n\t"), "0,%f,%f,%f", &x, &y, &z),
        3);
    EXPECT_GT(y, 0.5f) << "the swarm stayed on the floor at " << x << ", " << z;
    const std::string console = readWholeFile(root + "/console.txt");
    EXPECT_NE(console.find("Roaches swarming on Rook0 at LOD"), std::string::npos) << console;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The location row "set,x,y,z" of the block "{ <className> "<name>"" of a saved game; false when missing.
bool savedLocation(const std::string& text, const std::string& className, const std::string& name, float* x,
                   float* y, float* z) {
    const size_t block = text.find("{ " + className + " \"" + name + "\"\n");
    if (block == std::string::npos) return false;
    int set = 0;
    return std::sscanf(text.c_str() + text.find('\n', block) + 1, " %d,%f,%f,%f", &set, x, y, z) == 4;
}

std::string quickSaveText(const std::string& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1) return "";
    return text;
}

TEST(BeastsEndToEnd, TheWolfStrainsAtItsChainAndAQuickLoadBringsTheBeastsBack) {
    const std::string root = makeHeadlessRunTree("beasts-chain-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root));
    ASSERT_TRUE(writeDemoBeasts(root));
    ASSERT_TRUE(startHeroAt(root, kBeastCorner[0], kBeastCorner[1]));
    // The swarm stays on the floor: climbing, its bites would kill the hero before the wolf has him.
    const fs::path missionPath = fs::path(root) / "world" / "AWAKENING.msn";
    std::string mission = readTreeFile(missionPath);
    const auto edit = [&](const std::string& head,
                          const std::function<std::string(const std::string&)>& change) {
        const size_t at = mission.find(head);
        if (at != std::string::npos) mission = mission.substr(0, at) + change(mission.substr(at));
        return at != std::string::npos;
    };
    ASSERT_TRUE(edit("{ CBugs \"Roaches\"\n",
                     [](const std::string& b) { return withRow(b, "allowSwarmEvent", "\"never\""); }));
    ASSERT_TRUE(writeTreeFile(missionPath, mission));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{420, "keydown 64"}, {421, "keyup 64"}, {440, "close"}}); // F6
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    // The chain's length from its ring to the wolf's head, each frame it holds: pulled taut (5) as the
    // wolf lunges at the hero beyond its reach, and held there, never let out much farther than a
    // frame's run.
    const std::string console = readWholeFile(root + "/console.txt");
    const char* const kStretch = "Chain stretched to ";
    float longest = 0.0f;
    int taut = 0;
    for (size_t at = console.find(kStretch); at != std::string::npos; at = console.find(kStretch, at + 1)) {
        const float length = std::strtof(console.c_str() + at + std::strlen(kStretch), nullptr);
        longest = std::max(longest, length);
        taut += length > 4.9f ? 1 : 0;
    }
    EXPECT_GT(taut, 10) << console;
    EXPECT_LT(longest, 6.5f);
    const std::string first = quickSaveText(root);
    float wolf[3], x = 0, y = 0, z = 0;
    ASSERT_TRUE(savedLocation(first, "CWerewolf", "ChainedWolf", &wolf[0], &wolf[1], &wolf[2])) << first;
    ASSERT_TRUE(savedLocation(first, "CShadow", "Shade", &x, &y, &z));
    const fs::path savePath = fs::path(root) / "save" / "quicksavedgame.mor";
    const auto firstWritten = fs::last_write_time(savePath) - std::chrono::seconds(1);
    fs::last_write_time(savePath, firstWritten); // so that the second save shows by its time

    // Again, the hero far from the corner: nothing raises the beasts until F9 loads the save that holds
    // them; F6 saves them again soon after, the chained wolf where it was.
    ASSERT_TRUE(startHeroAt(root, 24, 14));
    input = playMissionInput();
    input.insert(input.end(), {{200, "keydown 67"}, // F9, the opening's letterbox gone
                               {201, "keyup 67"},
                               {215, "keydown 28"}, // "Restore quick saved game?"
                               {216, "char 13"},
                               {217, "keyup 28"},
                               {260, "keydown 64"}, // F6
                               {261, "keyup 64"},
                               {280, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    EXPECT_GT(fs::last_write_time(savePath), firstWritten) << "F6 saved nothing after the load";
    const std::string second = quickSaveText(root);
    ASSERT_TRUE(savedLocation(second, "CWerewolf", "ChainedWolf", &x, &y, &z)) << second;
    EXPECT_LT(std::hypot(x - wolf[0], z - wolf[2]), 3.0f) << x << "," << z;
    // The shadow beast hunts on in the seconds between; that it is there at all is the load's doing.
    EXPECT_TRUE(savedLocation(second, "CShadow", "Shade", &x, &y, &z));
    EXPECT_NE(second.find("{ CBugs \"Roaches\"\n"), std::string::npos);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
