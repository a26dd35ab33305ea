// The real program headless on the demo tree: the mission's bag, second health item and goggles load as
// their classes, F6's quick save holds them with their properties, and no stand-in of an item speaks; the
// pick-ups lying on the hall's floor (a golden frame).
#include "core/mission/saved_game.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(GunsEndToEnd, TheDemoRoomsPickUpsAreSavedAsTheirOwnClasses) {
    const std::string rootText = makeHeadlessRunTree("guns-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\n"
           "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"},     // play a mission
                                              {90, "keydown 64"}, // F6
                                              {91, "keyup 64"},
                                              {120, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    for (const char* standIn : {"[seam] CAmmo", "[seam] CGun", "[seam] CHealthItem", "[seam] CKeyActor"})
        EXPECT_EQ(log.find(standIn), std::string::npos) << standIn;

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    SCOPED_TRACE(text.substr(0, 4000));
    const size_t bag = text.find("{ CAmmoBox \"AmmoBag0\"");
    ASSERT_NE(bag, std::string::npos);
    const std::string bagBlock = text.substr(bag, text.find("} CAmmoBox", bag) - bag);
    EXPECT_NE(bagBlock.find("\"CGun\""), std::string::npos) << bagBlock;
    EXPECT_NE(bagBlock.find("\t12"), std::string::npos) << bagBlock;
    EXPECT_NE(text.find("{ CGoggles \"Goggles0\""), std::string::npos);
    EXPECT_NE(text.find("{ CHealthItem \"Tonic1\""), std::string::npos);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

// The ammunition (the cartridges and the bag), both health items and the floor key in a row on the hall's
// floor before the hero, framed as the hall's figures are: the bag, the cartridge box and the bottles with
// their sparkles, the key upright at the right.
TEST(GunsEndToEnd, ThePickUpsLieOnTheHallsFloor) {
    const std::string root = makeHeadlessRunTree("pickups-frame", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const struct {
        const char* head;
        float x;
    } items[] = {{"{ CAmmoBox \"AmmoBag0\"", 18.4f},
                 {"{ CAmmo \"Bullets0\"", 19.2f},
                 {"{ CHealthItem \"Tonic0\"", 20.0f},
                 {"{ CHealthItem \"Tonic1\"", 20.8f},
                 {"{ CKeyActor \"FloorKey\"", 21.6f}};
    for (const auto& item : items)
        ASSERT_TRUE(placeMissionActor(root, item.head, item.x, 30.0f)) << item.head;
    ASSERT_TRUE(startHeroAt(root, 20.0f, 32.5f));
    ASSERT_TRUE(frameHallFigures(root, 20.0f, 30.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{94, "dump " + root + "/pickups.png"}, {96, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(compareGoldenPng(root + "/pickups.png", "pickups_on_the_floor"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
