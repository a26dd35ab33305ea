// The real program headless on the demo tree: the mission's opening regroups, disables and enables the
// set's cameras, holds and releases a camera, changes an ambient level and the sun, steps and adds a spot
// light filter and works the hero's weapon and buttons. F6 then quick-saves: the set's block carries the
// cameras' enabled flags the script left, and nothing of it went through a stand-in.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/set_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(SetScriptEndToEnd, TheOpeningWorksTheSetsCamerasAndLightsForReal) {
    const std::string rootText = makeHeadlessRunTree("set-script-e2e");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    // Both demo cameras join group 4, the group is switched off, then demo01 alone comes back.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n"
           "setCameraGroup(demo0?, 4)\n"
           "enableCameraGroup(4, FALSE)\n"
           "enableCamera(demo01, TRUE)\n"
           "switchCamera(demo01, 2.0)\n"
           "cancelCameraHold\n"
           "setCameraAmbient(demo01, 15)\n"
           "setGroupAmbient(4, 15)\n"
           "setSunlight(0, -1, 0, 0.5)\n"
           "advanceLightFilter(lamp1)\n"
           "addLightFilter(lamp1, window.raw, 0.5)\n"
           "setLightFilterFrame(lamp1, 1)\n"
           "holsterWeapon($, FALSE)\n"
           "pressButton($, run)\n"
           "releaseButton($, run)\n"
           ":play\nwait(1.0)\ngoto play\n";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"},     // play a mission
                                              {90, "keydown 64"}, // F6
                                              {91, "keyup 64"},
                                              {110, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("[seam] event list"), std::string::npos) << log;
    EXPECT_EQ(log.find("[seam] script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    // demo01 on, demo02 off, every other camera of the set as it was.
    const size_t cameras = demoSet().cameras.size();
    std::string enabled =
        "// Set state version\n1\n// Camera count, enabled list\n" + std::to_string(cameras) + "\n1\n0\n";
    for (size_t i = 2; i < cameras; ++i)
        enabled += "1\n";
    EXPECT_NE(text.find(enabled), std::string::npos) << text.substr(0, 2000);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
