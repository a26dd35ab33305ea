// The real program headless on the demo tree with the weapons of fire and light: the doorway's light cone
// shows and goes with the script's flags in the dumped frames, the weapons lying by the doorway load as
// their own classes (the quick save holds them), and no stand-in of an item speaks.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_fire_weapons.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

long long brightness(const SPngImage& image) {
    long long sum = 0;
    for (uint32_t p : image.pixels)
        sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum;
}

TEST(FireWeaponsEndToEnd, TheDoorwayConeFollowsTheFlagsAndTheLyingWeaponsAreTheirOwnClasses) {
    const std::string rootText = makeHeadlessRunTree("fireweapons-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    ASSERT_TRUE(writeDemoLights(rootText)); // the cone's texture
    ASSERT_TRUE(writeDemoFireWeapons(rootText));
    // 16 frames a second: the cone comes on 3 s into the mission and goes 3 s later.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\nwait(3.0)\nflagOn(coneOn)\nwait(3.0)\nflagOff(coneOn)\nflagOn(coneOff)\n"
           ":idle\nwait(1.0)\ngoto idle\n";
    const std::string dumps = rootText + "/";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"}, // play a mission
                                              {70, "dump " + dumps + "off1.png"},
                                              {120, "dump " + dumps + "on.png"},
                                              {170, "dump " + dumps + "off2.png"},
                                              {180, "keydown 64"}, // F6
                                              {181, "keyup 64"},
                                              {200, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    for (const char* standIn : {"[seam] CCrossbow", "[seam] CDynamite", "[seam] CFlashlight",
                                "[seam] CLantern", "[seam] CLightCone", "[seam] CLightGun"})
        EXPECT_EQ(log.find(standIn), std::string::npos) << standIn;

    SPngImage off1, on, off2;
    ASSERT_TRUE(readStoredPng(dumps + "off1.png", off1));
    ASSERT_TRUE(readStoredPng(dumps + "on.png", on));
    ASSERT_TRUE(readStoredPng(dumps + "off2.png", off2));
    const long long before = brightness(off1), lit = brightness(on), after = brightness(off2);
    EXPECT_GT(lit, before + before / 50) << "the cone adds its light";
    EXPECT_LT(after, lit - (lit - before) / 2) << "and takes it away again";

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    for (const char* block :
         {"{ CCrossbow \"Crossbow0\"", "{ CDynamite \"Dynamite1\"", "{ CFlashlight \"Flashlight0\"",
          "{ CLantern \"Lantern0\"", "{ CLightCone \"DoorwayCone\""})
        EXPECT_NE(text.find(block), std::string::npos) << block;
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
