// The real program headless on the demo tree: the mission's bag, second health item and goggles load as
// their classes, F6's quick save holds them with their properties, and no stand-in of an item speaks.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace
