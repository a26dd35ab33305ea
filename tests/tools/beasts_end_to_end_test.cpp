// The demo's beast corner in the real program, headless at a fixed step: the hero starts at the way point
// "beastCorner", which raises "beasts"; the bug swarm a few steps away creeps up to him and climbs him.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_beasts.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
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
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{180, "keydown 64"}, {181, "keyup 64"}, {200, "close"}}); // F6
    EXPECT_EQ(runHeadless(root, input), 0);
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

} // namespace
