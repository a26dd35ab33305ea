// The real program, headless, on the whole demo tree: the hero walks from the hall through its door into
// the yard, where the yard's zone brings the storm and wakes the grave.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_world.h"
#include "tests/fixtures/headless_run.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// Replaces the first `from` of the file by `to`; false when it is not there.
bool replaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = readWholeFile(file.string());
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// The demo tree in a run folder with the end-to-end settings (those of makeHeadlessRunTree, kept over the
// demo's own) and no opening movie; the hero starts at (x, 0, z) facing -z. "" when it cannot be made.
std::string demoRunTree(const std::string& name, float x, float z) {
    const std::string root = makeHeadlessRunTree(name, "logConsoleFlag=1\n");
    if (root.empty()) return "";
    const std::string settings = readWholeFile(root + "/system/morvale.ini");
    std::string error;
    if (!writeDemoWorld(root, &error)) {
        ADD_FAILURE() << error;
        return "";
    }
    std::error_code ec;
    fs::remove(fs::path(root) / "video" / "opening.avi", ec);
    std::ofstream(fs::path(root) / "system" / "morvale.ini", std::ios::binary) << settings;
    // His placeholder is the mission's first actor: its location, then its orient (pitch, bank, heading).
    char place[64];
    std::snprintf(place, sizeof place, "\t0,%g,0,%g    // location\n", x, z);
    if (!startHeroAt(root, x, z) || !replaceInFile(fs::path(root) / "world" / "AWAKENING.msn",
                                                   std::string(place) + "\t0,0,0    // orient",
                                                   std::string(place) + "\t0,0,3.14159274    // orient"))
        return "";
    return root;
}

TEST(DemoRouteEndToEnd, TheHeroWalksThroughTheHallDoorIntoTheYardsStorm) {
    const std::string root = demoRunTree("demo-route", 20, 10);
    ASSERT_FALSE(root.empty());
    std::vector<SInputLine> input = playMissionInput();
    input.push_back({200, "keydown 17"}); // walk on
    input.push_back({420, "keyup 17"});
    input.push_back({430, "keydown 64"}); // F6: the quick save tells where he got to
    input.push_back({431, "keyup 64"});
    input.push_back({450, "close"});
    const int status = runHeadless(root, input, "7");
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("[seam]"), std::string::npos) << log;
    EXPECT_EQ(log.find("atal"), std::string::npos) << log;
    const std::string console = readWholeFile(root + "/console.txt");
    const size_t rising = console.find("YardZombie rising from the grave");
    EXPECT_NE(rising, std::string::npos) << console;
    EXPECT_NE(console.find("can see hero", rising), std::string::npos) << console;
    for (const char* sound : {"rain", "light?", "thndr?"})
        EXPECT_EQ(console.find(std::string("Can't find wav: ") + sound + ".wav"), std::string::npos)
            << console;

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    // He stands in the yard: the door opened before him.
    const SSavedPlace hero = savedPlace(text, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_LT(hero.z, -4.0f);
    EXPECT_GT(hero.x, kDemoYard.x0);
    EXPECT_LT(hero.x, kDemoYard.x1);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
