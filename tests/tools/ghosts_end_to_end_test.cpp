// The demo's haunted corner in the real program, headless at a fixed step: the hero starts by the way point
// "hauntCorner", the demo script turns "haunts" on, the phantom hand rises beside him, the black dog trots
// to its meat and eats it; F6's quick save holds the hand risen and no meat.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_ghosts.h"
#include "tests/fixtures/demo_monsters.h"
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

TEST(GhostsEndToEnd, TheHandRisesAndTheDogEatsItsMeat) {
    const std::string root = makeHeadlessRunTree("ghosts-e2e");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root));
    ASSERT_TRUE(writeDemoGhosts(root));
    ASSERT_TRUE(startHeroAt(root, kHauntCorner[0], kHauntCorner[1]));

    // At 1/16 s a frame: the dog looks for meat each second, trots about 7 units and eats for 5 s.
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{400, "keydown 64"}, {401, "keyup 64"}, {440, "close"}}); // F6
    EXPECT_EQ(runHeadless(root, input), 0);
    std::string save, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), save, refusal), 1)
        << refusal;
    EXPECT_NE(save.find("HauntDog"), std::string::npos);
    EXPECT_EQ(save.find("HauntMeat"), std::string::npos);
    const size_t hand = save.find("{ CHand \"HauntHand\"");
    ASSERT_NE(hand, std::string::npos);
    const std::string handBlock = save.substr(hand, save.find("} CHand", hand) - hand);
    EXPECT_EQ(handBlock.find("\"under\","), std::string::npos) << handBlock;
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("Can't find wav: dog"), std::string::npos) << log;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
