// The demo's turret in the real program, headless at a fixed step: after the walker's first round the
// script powers it for 20 s; it powers up and tracks him with its red sight, then searches with its green
// one and powers down, its sight gone. It always finds its guard zone. The game's mix, dumped as WAV, holds
// the burst loop (the demo's 500 Hz tone) while it fires and then its tail (2,000 Hz), which sox finds.
#include "tests/fixtures/audio_dump.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_melee.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Pixels where one channel stands well above the other two: the sight's red or green beam. The beam
// pulses over three frames; the bounds take its dimmer frames too.
struct SSightPixels {
    int red = 0, green = 0;
};

SSightPixels sightPixels(const SPngImage& image) {
    SSightPixels n;
    for (uint32_t p : image.pixels) {
        const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        if (r > 100 && r > g + 70 && r > b + 70) ++n.red;
        if (g > 100 && g > r + 70 && g > b + 70) ++n.green;
    }
    return n;
}

constexpr int kFrames = 1000;

TEST(MeleeEndToEnd, TheTurretPowersUpFiresAtTheWalkerAndPowersDown) {
    const std::string rootText = makeHeadlessRunTree("melee-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    const bool sox = onPath("sox");
    fs::create_directories(root / "audio");
    ASSERT_TRUE(writeDemoWalker(rootText));
    ASSERT_TRUE(writeDemoMelee(rootText));
    std::vector<SInputLine> input = {
        {20, "keydown 29"}, {21, "keydown 32"}, {22, "keyup 32"}, {23, "keyup 29"}, {30, "char 1"}};
    for (int frame = 200; frame < kFrames; frame += 16)
        input.push_back({frame, "dump f" + std::to_string(frame) + ".png"});
    input.push_back({kFrames, "close"});
    // The program inherits the dump folder.
    setenv("MORVALE_AUDIO_DUMP", (root / "audio").c_str(), 1);
    const int status = runHeadless(rootText, input);
    unsetenv("MORVALE_AUDIO_DUMP");
    const std::string log = readWholeFile((root / "stderr.txt").string());
    ASSERT_EQ(status, 0) << log;
    const std::string console = readWholeFile((root / "console.txt").string());
    EXPECT_EQ(console.find("has no guard trigger"), std::string::npos) << console;
    // The sight by dump: none during the walker's first round, red while the turret tracks him, none
    // once it has searched and powered down.
    std::string timeline;
    int quietBefore = 0, redWhileTracking = 0, greenWhileSearching = 0, quietAfter = 0;
    for (int frame = 200; frame < kFrames; frame += 16) {
        SPngImage image;
        ASSERT_TRUE(readStoredPng((root / ("f" + std::to_string(frame) + ".png")).string(), image)) << frame;
        const SSightPixels n = sightPixels(image);
        timeline +=
            " " + std::to_string(frame) + ":" + std::to_string(n.red) + "r" + std::to_string(n.green) + "g";
        if (frame < 360 && n.red + n.green == 0) ++quietBefore;
        if (frame >= 456 && frame < 632 && n.red > 40) ++redWhileTracking;
        if (frame >= 648 && frame < 744 && n.green > 10) ++greenWhileSearching;
        if (frame >= 760 && n.red + n.green == 0) ++quietAfter;
    }
    EXPECT_EQ(quietBefore, 10) << timeline;
    EXPECT_GE(redWhileTracking, 6) << timeline;    // of 11 dumps; the beam may be hidden in some
    EXPECT_GE(greenWhileSearching, 4) << timeline; // of 6 dumps
    EXPECT_EQ(quietAfter, 15) << timeline;

    // The sound, second by second at the fixed step of 1/16 s: the loop while it fires, then the tail.
    if (!sox) GTEST_SKIP() << "sox missing";
    const std::string wav = longestDump((root / "audio").string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    std::string levels;
    int firstLoop = -1, lastLoop = -1, firstTail = -1, loudLoopSeconds = 0;
    for (int second = 0; second < kFrames / 16; ++second) {
        const double loop = bandLevel(wav, second, 1.0, 470, 530),
                     tail = bandLevel(wav, second, 1.0, 1950, 2050);
        ASSERT_GE(loop, 0.0) << wav;
        levels += " " + std::to_string(second) + ":" + std::to_string(loop) + "/" + std::to_string(tail);
        if (loop > 0.005) {
            if (firstLoop < 0) firstLoop = second;
            lastLoop = second;
            ++loudLoopSeconds;
        }
        if (tail > 0.005 && firstTail < 0) firstTail = second;
    }
    EXPECT_GT(firstLoop, 200 / 16) << "no burst before the script's flag:" << levels;
    EXPECT_GE(loudLoopSeconds, 5) << levels;
    EXPECT_EQ(loudLoopSeconds, lastLoop - firstLoop + 1) << "one burst without a gap:" << levels;
    EXPECT_GE(firstTail, lastLoop) << "the tail ends the burst:" << levels;
    EXPECT_LE(firstTail, lastLoop + 1) << levels;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
