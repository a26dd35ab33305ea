// The real program headless on the demo tree: F6 quick-saves while the passage blade swings and the spike
// gate cycles, F9 some seconds later quick-loads that save and F6 saves again at once. The blade's phase and
// timers and the gate's state in the second save are those of the first, moved on by the frame or two
// between the load and the save, and far from where they would be had the load not restored them. The
// blade's creaks and swooshes sound in the dumped mix at their phases, and the flies show in a frame.
#include "core/mission/saved_game.h"
#include "tests/fixtures/audio_dump.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_traps.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The demo's traps without the emitters and the spike gate: the blade and the flies alone move.
void bladeAndFlies(CMissionFileWriter& mission) {
    addDemoTraps(mission);
    std::erase_if(mission.actors, [](const SMissionFileActor& a) {
        return a.className == "CEmitter" || a.className == "CSpike";
    });
}
void bladeAlone(CMissionFileWriter& mission) {
    bladeAndFlies(mission);
    std::erase_if(mission.actors, [](const SMissionFileActor& a) { return a.className == "CFlies"; });
}

// The blade's sounds as tones, each its own band: the creaks 600 Hz, the swoosh 1,800 Hz, a fifth of a
// second each. In the dumped mix the creaks come every half period (pi / 2 s for the demo's 8-unit blade),
// at phases 0 and 0.5, and a swoosh halfway between two creaks, at 0.25 and 0.75. The flies over the
// refuse: the same frame of a run without them differs from it in a small patch only.
TEST(TrapsEndToEnd, TheBladeCreaksAndSwooshesAtItsPhasesAndTheFliesShow) {
    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const std::string rootText = makeHeadlessRunTree("traps-sound");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    ASSERT_TRUE(writeDemoTraps(rootText));
    const std::string creak = wavFile(pcm16Bytes(sineTone16(4410, 1, 22050, 600.0, 0.5)));
    for (const char* name : {"pend-creak1.wav", "pend-creak2.wav"})
        std::ofstream(root / "sound" / name, std::ios::binary) << creak;
    std::ofstream(root / "sound" / "pend-swoosh.wav", std::ios::binary)
        << wavFile(pcm16Bytes(sineTone16(4410, 1, 22050, 1800.0, 0.5)));
    // No rain: its drops would fall differently in the two runs.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "setWeather(none)\nfadeIn\n:play\nwait(1.0)\ngoto play\n";
    constexpr int kShot = 150;
    std::vector<SInputLine> input = playMissionInput();
    input.push_back({kShot, "dump flies.png"});
    input.push_back({kShot + 1, "close"});

    // Without the flies first; then with them, the mix dumped.
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(1, bladeAlone);
    ASSERT_EQ(runHeadless(rootText, input, "7"), 0) << readWholeFile(root.string() + "/stderr.txt");
    fs::rename(root / "flies.png", root / "no-flies.png");
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(1, bladeAndFlies);
    fs::create_directories(root / "audio");
    setenv("MORVALE_AUDIO_DUMP", (root / "audio").c_str(), 1); // the program inherits the dump folder
    const int status = runHeadless(rootText, input, "7");
    unsetenv("MORVALE_AUDIO_DUMP");
    ASSERT_EQ(status, 0) << readWholeFile(root.string() + "/stderr.txt");

    SPngImage with, without;
    ASSERT_TRUE(readStoredPng((root / "flies.png").string(), with));
    ASSERT_TRUE(readStoredPng((root / "no-flies.png").string(), without));
    ASSERT_EQ(with.pixels.size(), without.pixels.size());
    int differing = 0, left = with.width, right = -1, top = with.height, bottom = -1;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if ((with.at(x, y) & 0xFFFFFF) != (without.at(x, y) & 0xFFFFFF)) {
                ++differing;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    printf("flies: %d pixels in x %d..%d, y %d..%d\n", differing, left, right, top, bottom);
    EXPECT_GE(differing, 10) << "flies in the frame";
    EXPECT_LT(right - left, 120);
    EXPECT_LT(bottom - top, 120);

    const std::string wav = longestDump((root / "audio").string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    constexpr double kWindow = 1.0 / 64.0, kQuarter = 3.14159265 / 4.0;
    const std::vector<double> creakLevels = bandEnvelope(wav, 560, 640, kWindow),
                              swooshLevels = bandEnvelope(wav, 1650, 1950, kWindow);
    ASSERT_FALSE(creakLevels.empty());
    const auto half = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()) / 2; };
    const std::vector<double> creaks = onsets(creakLevels, kWindow, half(creakLevels)),
                              swooshes = onsets(swooshLevels, kWindow, half(swooshLevels));
    std::string times = "creaks";
    for (double t : creaks)
        times += " " + std::to_string(t);
    times += "; swooshes";
    for (double t : swooshes)
        times += " " + std::to_string(t);
    ASSERT_GE(creaks.size(), 3u) << times;
    for (size_t i = 1; i < creaks.size(); ++i)
        EXPECT_NEAR(creaks[i] - creaks[i - 1], 2 * kQuarter, 0.15) << times; // frames and mix blocks
    EXPECT_NEAR((creaks.back() - creaks.front()) / static_cast<double>(creaks.size() - 1), 2 * kQuarter, 0.05)
        << times;
    // Each swoosh a quarter period after the creak before it.
    int between = 0;
    for (double s : swooshes) {
        const auto next = std::upper_bound(creaks.begin(), creaks.end(), s);
        if (next == creaks.begin()) continue;
        EXPECT_NEAR(s - *(next - 1), kQuarter, 0.1) << times;
        ++between;
    }
    EXPECT_GE(between, 2) << times;
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
