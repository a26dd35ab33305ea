// The real program headless on the demo tree with the weapons of fire and light: the doorway's light cone
// switched on by the script's flag and the weapons lying by the doorway load as their own classes (the
// quick save holds them, the cone on), and no stand-in of an item speaks.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_fire_weapons.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(FireWeaponsEndToEnd, TheDoorwayConeFollowsTheFlagsAndTheLyingWeaponsAreTheirOwnClasses) {
    const std::string rootText = makeHeadlessRunTree("fireweapons-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    ASSERT_TRUE(writeDemoLights(rootText)); // the cone's texture
    ASSERT_TRUE(writeDemoFireWeapons(rootText));
    // 16 frames a second: the cone (off in the mission file) comes on 3 s into the mission.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\nwait(3.0)\nflagOn(coneOn)\n:idle\nwait(1.0)\ngoto idle\n";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"},      // play a mission
                                              {180, "keydown 64"}, // F6
                                              {181, "keyup 64"},
                                              {200, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    for (const char* standIn : {"[seam] CCrossbow", "[seam] CDynamite", "[seam] CFlashlight",
                                "[seam] CLantern", "[seam] CLightCone", "[seam] CLightGun"})
        EXPECT_EQ(log.find(standIn), std::string::npos) << standIn;

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    for (const char* block :
         {"{ CCrossbow \"Crossbow0\"", "{ CDynamite \"Dynamite1\"", "{ CFlashlight \"Flashlight0\"",
          "{ CLantern \"Lantern0\"", "{ CLightCone \"DoorwayCone\""})
        EXPECT_NE(text.find(block), std::string::npos) << block;
    // Saved after the flag: the cone is on, its conditions kept.
    const size_t cone = text.find("{ CLightCone \"DoorwayCone\"");
    ASSERT_NE(cone, std::string::npos);
    const std::string coneBlock = text.substr(cone, text.find("} CLightCone", cone) - cone);
    EXPECT_NE(coneBlock.find("\t1\n\t\"coneOn\"\n\t\"coneOff\"\n"), std::string::npos) << coneBlock;
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
