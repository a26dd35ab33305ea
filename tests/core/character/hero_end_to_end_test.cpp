// The real program headless on the demo tree: the fire button picks up the key lying in front of the hero,
// F6's quick save holds it in the hero's inventory, Left Ctrl + Numpad minus opens the game hook's pick
// list, and the game loop's console starts with the hook's banner.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(HeroEndToEnd, TheFireKeyPicksUpTheFloorKeyIntoTheInventory) {
    const std::string rootText = makeHeadlessRunTree("hero-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    // The demo's opening gives the starting items, then ends its mission; this one gives them and plays on.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\n"
           "addItemToInventory($, Tonic0)\naddItemToInventory($, Key0)\n"
           "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const int status =
        runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                               {21, "keydown 32"},
                               {22, "keyup 32"},
                               {23, "keyup 29"},
                               {30, "char 1"},              // play a mission
                               {100, "press left 320 240"}, // fire: the action found is a pick-up
                               {104, "release left 320 240"},
                               {110, "keydown 64"}, // F6
                               {111, "keyup 64"},
                               {120, "keydown 29"}, // Left Ctrl + Numpad minus
                               {121, "keydown 74"},
                               {122, "keyup 74"},
                               {123, "keyup 29"},
                               {130, "keydown 1"}, // Esc closes the pick list
                               {131, "keyup 1"},
                               {150, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [-- Select Debug Flag --]"), std::string::npos) << log;
    EXPECT_NE(readWholeFile(root.string() + "/console.txt").find("GameHook enabled."), std::string::npos);

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    const size_t begin = text.find("{ // Inventory\n");
    const size_t end = text.find("} // End inventory\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string inventory = text.substr(begin, end - begin);
    SCOPED_TRACE(inventory);
    EXPECT_NE(inventory.find("// itemCount\n\t\t5\n"), std::string::npos);
    EXPECT_EQ(occurrences(inventory, "{ CKeyActor \"FloorKey\""), 1);
    EXPECT_EQ(occurrences(text, "{ CKeyActor \"FloorKey\""), 1); // not also among the mission's actors
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
