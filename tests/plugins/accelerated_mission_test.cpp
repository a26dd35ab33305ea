// The real program on the demo tree with the OpenGL plug-in, headless at a fixed step with an input
// script: the developer menu starts the mission, frames presented by the plug-in while it plays count as
// presented frames, so the script goes on, dumps a frame of the mission and closes the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/renderer_demo.h"
#include "tests/plugins/game_process.h"

namespace {

namespace fs = std::filesystem;

TEST(AcceleratedMission, PluginPresentsAdvanceTheInputScriptAndReachTheFrameDump) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("accel-mission-" + std::to_string(getpid()));
    prepareGameFolder(root, {"morvale", "zand3d.so"});
    SProgramTreeOptions options;
    options.movie = false;
    options.sounds = false;
    options.firstTimeFlag = 0; // the first run would turn the plug-in off for the monitor calibration
    ASSERT_TRUE(writeProgramTree(root.string(), options));
    ASSERT_TRUE(writeRendererDemo(root.string()));
    ASSERT_TRUE(writeDemoBackdrops(root.string())); // the mission plays in the demo set
    // The demo's opening ends its mission; this script keeps the mission playing.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const std::string menuFrame = (root / "menu.png").string(),
                      missionFrame = (root / "mission.png").string();
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), {{20, "keydown 29"}, // Ctrl+D: developer menu
                                                                 {21, "keydown 32"},
                                                                 {22, "keyup 32"},
                                                                 {23, "keyup 29"},
                                                                 {28, "dump " + menuFrame},
                                                                 {30, "char 1"}, // play a mission
                                                                 {80, "dump " + missionFrame},
                                                                 {85, "close"}}));
    const pid_t pid = spawnChild({(root / "morvale").string()},
                                 {"XDG_RUNTIME_DIR=" + (root / "run").string(), "MORVALE_FIXED_STEP=0.0625",
                                  "MORVALE_INPUT=" + (root / "input.txt").string()});
    ASSERT_GT(pid, 0);
    // A script that stops counting frames never reaches its "close": the run is killed.
    EXPECT_EQ(finishChild(pid, 120), 0) << "the input script stalled";

    const std::string log = readText(root / "stderr.txt");
    ASSERT_NE(log.find("zand3d.so loaded, GL renderer "), std::string::npos) << log;
    // The plug-in stayed in use through the mission.
    EXPECT_NE(readText(root / "system" / "morvale.ini").find("useDirect3D=1\n"), std::string::npos);

    SPngImage menu, mission;
    ASSERT_TRUE(readStoredPng(menuFrame, menu));
    ASSERT_TRUE(readStoredPng(missionFrame, mission)) << "no frame of the mission was dumped";
    ASSERT_EQ(mission.width, 640);
    ASSERT_EQ(mission.height, 480);
    EXPECT_NE(mission.pixels, menu.pixels);
    // A picture, not an empty frame.
    const std::set<uint32_t> colours(mission.pixels.begin(), mission.pixels.end());
    EXPECT_GT(colours.size(), 4u);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
