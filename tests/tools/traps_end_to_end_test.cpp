// The real program headless on the demo tree: F6 quick-saves while the passage blade swings and the spike
// gate cycles, F9 some seconds later quick-loads that save and F6 saves again at once. The blade's phase and
// timers and the gate's state in the second save are those of the first, moved on by the frame or two
// between the load and the save, and far from where they would be had the load not restored them.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_traps.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/mission_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A saved game's blocks carry no comments: the value `offset` lines after the model name line of the block
// "{ <class> "<actor>""; NaN when missing.
double blockValue(const std::string& text, const std::string& actor, int offset) {
    const bool blade = actor == "PassageBlade";
    const size_t block =
        text.find(std::string("{ ") + (blade ? "CPendulum" : "CSpike") + " \"" + actor + "\"");
    if (block == std::string::npos) return NAN;
    size_t at = text.find(blade ? "\t\"pend.kfm\"\n" : "\t\"bgate.kfm\"\n", block);
    if (at == std::string::npos) return NAN;
    for (int i = 0; i < offset; ++i)
        at = text.find('\n', at) + 1;
    return std::atof(text.c_str() + at + 1);
}
// Rows after the model name: the blade's phase and decay timer, the gate's extension.
constexpr int kPhase = 3, kDecayTimer = 12, kGateParam = 15;

std::string savedText(const fs::path& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root.string() + "/save/quicksavedgame.mor"), text, refusal) != 1)
        return "";
    return text;
}

TEST(TrapsEndToEnd, QuickLoadRestoresTheBladesPhaseAndTheGatesState) {
    const std::string rootText = makeHeadlessRunTree("traps-e2e");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    // The demo's traps (models, sounds) in the demo mission, without the walker's art.
    ASSERT_TRUE(writeDemoTraps(rootText));
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(1, addDemoTraps);
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    // First: play, F6 at frame 80, close.
    int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                        {21, "keydown 32"},
                                        {22, "keyup 32"},
                                        {23, "keyup 29"},
                                        {30, "char 1"}, // play a mission
                                        {80, "keydown 64"},
                                        {81, "keyup 64"},
                                        {90, "close"}});
    std::string log = readWholeFile(root.string() + "/stderr.txt");
    ASSERT_EQ(status, 0) << log;
    const std::string first = savedText(root);
    ASSERT_FALSE(first.empty());
    const double phase = blockValue(first, "PassageBlade", kPhase);
    const double decayTimer = blockValue(first, "PassageBlade", kDecayTimer);
    const double gate = blockValue(first, "SpikeGate", kGateParam);
    ASSERT_FALSE(std::isnan(phase) || std::isnan(decayTimer) || std::isnan(gate))
        << first.substr(first.find("{ CPendulum"), 3000);
    EXPECT_GT(decayTimer, 1.0); // it has been swinging
    // Second: play, F9 some seconds in (the blade well off that phase), answer, F6 at once.
    status = runHeadless(rootText, {{20, "keydown 29"},
                                    {21, "keydown 32"},
                                    {22, "keyup 32"},
                                    {23, "keyup 29"},
                                    {30, "char 1"},
                                    {150, "keydown 67"}, // F9
                                    {151, "keyup 67"},
                                    {165, "keydown 28"}, // "Restore quick saved game?"
                                    {166, "char 13"},
                                    {167, "keyup 28"},
                                    {170, "keydown 64"}, // F6 in the loaded game
                                    {171, "keyup 64"},
                                    {185, "close"}});
    log = readWholeFile(root.string() + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    const std::string second = savedText(root);
    ASSERT_FALSE(second.empty());
    // A few 1/16 s frames at most between the load and the save: the timers moved on by under half a
    // second, the phase by under a sixth of a cycle (period pi), the gate by under one extension.
    const double laterTimer = blockValue(second, "PassageBlade", kDecayTimer);
    EXPECT_GE(laterTimer, decayTimer);
    EXPECT_LT(laterTimer - decayTimer, 0.5);
    const double turn = std::fmod(blockValue(second, "PassageBlade", kPhase) - phase + 1.0, 1.0);
    EXPECT_LT(turn, 0.16) << phase;
    EXPECT_LE(std::fabs(blockValue(second, "SpikeGate", kGateParam) - gate), 1.0);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
