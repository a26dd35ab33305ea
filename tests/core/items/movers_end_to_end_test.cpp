// The real program headless on the demo tree with the movers: the hero starts on the lift, whose pad sends
// it up while he stands there; F6 quick-saves mid-rise, F9 quick-loads once the lift has arrived, and F6
// saves again at once: only the load can have put the lift back under way. The car laps meanwhile, no
// stand-in traces for these classes appear, and the demo's sounds read as WAVE files. With the keyboard,
// the hero walks onto the lift and rises with it, steps onto the belt and is carried along it, and walks
// into the teleport and stands at its destination.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_movers.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The property lines of the named actor's block in a saved game's text (no comments there); none when
// the block is missing.
std::vector<std::string> blockLines(const std::string& text, const std::string& head) {
    std::vector<std::string> lines;
    const size_t begin = text.find("{ " + head + "\n");
    if (begin == std::string::npos) return lines;
    std::istringstream in(text.substr(begin));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("} ", 0) != 0)
        lines.push_back(line);
    return lines;
}

// The y of a block's location line "\tset,x,y,z".
float locationY(const std::vector<std::string>& lines) {
    int set = 0;
    float x = 0, y = -1, z = 0;
    if (lines.empty() || std::sscanf(lines[0].c_str(), "%d,%f,%f,%f", &set, &x, &y, &z) != 4) return -1.0f;
    return y;
}

// The line `offset` after the first line equal to `line`; "" when there is none.
std::string after(const std::vector<std::string>& lines, const std::string& line, int offset) {
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i)
        if (lines[static_cast<size_t>(i)] == line)
            return i + offset >= 0 && i + offset < count ? lines[static_cast<size_t>(i + offset)] : "";
    return "";
}

} // namespace

TEST(MoversEndToEnd, TheLiftRisesSavesMidRiseAndResumesAfterTheLoad) {
    const std::string rootText = makeHeadlessRunTree("movers-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    ASSERT_TRUE(writeDemoMovers(rootText));
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"},     // play a mission
                                              {80, "keydown 64"}, // F6, mid-rise
                                              {81, "keyup 64"},
                                              {200, "keydown 67"}, // F9, the lift long arrived
                                              {201, "keyup 67"},
                                              {215, "keydown 28"}, // "Restore quick saved game?"
                                              {216, "char 13"},
                                              {217, "keyup 28"},
                                              {225, "keydown 64"}, // F6 in the loaded game
                                              {226, "keyup 64"},
                                              {240, "close"}});
    const std::string log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    // No stand-in trace names a mover.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[seam]") == std::string::npos) continue;
        for (const char* word : {"platform", "vehicle", "ladder", "conveyor", "teleport", "stairs"})
            EXPECT_EQ(line.find(word), std::string::npos) << line;
    }

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal),
              1)
        << refusal;
    // The lift is under way again: without the load it would rest at its end (4 up) by now.
    const std::vector<std::string> lift = blockLines(text, "CPlatform \"Lift\"");
    ASSERT_FALSE(lift.empty()) << text;
    EXPECT_EQ(after(lift, "\t2,4,2", 2), "\t3"); // state: moving up
    const float param = std::stof(after(lift, "\t2,4,2", 3).substr(1));
    EXPECT_GT(param, 0.0f);
    EXPECT_LT(param, 1.0f);
    const float y = locationY(lift);
    EXPECT_FLOAT_EQ(y, 4.0f * param);
    // Its pad and its ladder ride with it.
    EXPECT_FLOAT_EQ(locationY(blockLines(text, "CTrigger \"LiftPad\"")), y);
    EXPECT_FLOAT_EQ(locationY(blockLines(text, "CLadder \"LiftLadder\"")), y);
    // The car is on its lap, raised above its course.
    const std::vector<std::string> car = blockLines(text, "CVehicle \"Car\"");
    EXPECT_GT(std::stof(after(car, "\t\"chicpath.pth\"", -2).substr(1)), 0.0f);
    EXPECT_FLOAT_EQ(locationY(car), 3.7f);

    for (const char* wav :
         {"lift-hum.wav", "lift-stop.wav", "model-t-horn1.wav", "ext-modelt-fast_01.wav", "skid_01.wav"}) {
        const std::string command = "soxi '" + (root / "sound" / wav).string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << wav;
    }
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

namespace {

// W, the walk key.
constexpr int kWalkKey = 17;

// The keyboard tree of the demo's start with the movers, the hero at (x, 0, z) turned to `heading`; ""
// when it cannot be laid.
std::string moverKeyboardTree(const std::string& name, float x, float z, float heading) {
    const std::string root = keyboardTree(name);
    if (root.empty() || !writeDemoMovers(root) || !startHeroAt(root, x, z) || !turnHeroTo(root, heading))
        return "";
    return root;
}

void removeUnlessFailed(const std::string& root) {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace

TEST(MoverRidesEndToEnd, TheHeroWalksOntoTheLiftAndRisesWithIt) {
    // South of the lift's slab (x and z 0..4, half a unit high), facing it.
    const std::string root = moverKeyboardTree("movers-lift-ride", 2.0f, 5.0f, 3.14159265f);
    ASSERT_FALSE(root.empty());
    const std::string saved = playKeys(root, {{kWalkKey, 40, 70}}, 100);
    ASSERT_FALSE(saved.empty());
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    const SSavedPlace lift = savedPlace(saved, "CPlatform", "Lift");
    ASSERT_TRUE(hero.found && lift.found);
    // Mid-rise, with him standing on its top.
    EXPECT_GT(lift.y, 0.5f);
    EXPECT_LT(lift.y, 3.5f);
    EXPECT_NEAR(hero.y, lift.y + 0.5f, 0.05f);
    EXPECT_GE(hero.z, 0.0f);
    EXPECT_LE(hero.z, 4.0f);
    removeUnlessFailed(root);
}

TEST(MoverRidesEndToEnd, TheBeltCarriesTheHeroStandingOnIt) {
    // West of the belt (x 18..22, z 2..10, carrying toward -z at 2 a second), facing +x: he walks onto it
    // across its way, then stands.
    const std::string root = moverKeyboardTree("movers-belt-ride", 16.5f, 9.0f, 1.57079633f);
    ASSERT_FALSE(root.empty());
    const std::string saved = playKeys(root, {{kWalkKey, 40, 70}}, 100);
    ASSERT_FALSE(saved.empty());
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_GE(hero.x, 18.0f);
    EXPECT_LE(hero.x, 22.0f);
    EXPECT_LT(hero.z, 9.0f - 3.0f) << "about 2 s on the belt";
    removeUnlessFailed(root);
}

TEST(MoverRidesEndToEnd, TheHeroWalksIntoTheTeleportAndStandsAtItsDestination) {
    // South of the teleport (5 by 5 round (6, 36)), facing it; "HallArrival" is at (20, 0, 20).
    const std::string root = moverKeyboardTree("movers-teleport-ride", 6.0f, 32.0f, 0.0f);
    ASSERT_FALSE(root.empty());
    const std::string saved = playKeys(root, {{kWalkKey, 40, 70}}, 100);
    ASSERT_FALSE(saved.empty());
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_NEAR(hero.x, 20.0f, 3.0f);
    EXPECT_NEAR(hero.z, 20.0f, 3.0f);
    removeUnlessFailed(root);
}
