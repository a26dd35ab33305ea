// The demo's scenery in the real program, headless, with the hero driven by the keyboard, in a demo tree
// this test edits: the film reel stands on the projector, which plays its start tone and then its loop (the
// game's dumped mix, read by sox) and its film into the screen filter of a spot light over the hall's
// floor, so the lit floor changes from frame to frame; the drip hangs over the hero's start and falls on
// him (his hit points drop); the yard fence, moved across his path in the hall, stops his walk.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_scenery.h"
#include "tests/fixtures/filter_writer.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/run_checks.h"
#include "tests/fixtures/set_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kHeroX = 20.0f, kHeroZ = 12.0f; // facing +z, in the hall door camera's view
constexpr float kFenceZ = 17.0f;
constexpr int kWalkDown = 220, kWalkUp = 280, kSaveFrame = 300;
constexpr int kFilmFrame = 150; // two dumps in a row from here

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// The summed absolute difference of two frames' channels over the pixels x0 <= x < x1, y0 <= y < y1.
double difference(const SPngImage& a, const SPngImage& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF));
        }
    return sum;
}

TEST(SceneryKeysEndToEnd, TheFilmPlaysWithItsTonesTheDripFallsOnTheHeroAndTheFenceStopsHim) {
    const std::string root = keyboardTree("scenery-keys");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoScenery(root, true));
    ASSERT_TRUE(startHeroAt(root, kHeroX, kHeroZ));
    // The drip right over him, falling straight; the fence across the hall ahead of him.
    const std::string missionFile = root + "/world/AWAKENING.msn";
    std::string mission = readWholeFile(missionFile);
    char place[64];
    std::snprintf(place, sizeof place, "0,%g,9,%g", kHeroX, kHeroZ);
    ASSERT_TRUE(setMissionRow(mission, "CDrip", "Drip", "location", place));
    ASSERT_TRUE(setMissionRow(mission, "CDrip", "Drip", "homePos", place + 2));
    ASSERT_TRUE(setMissionRow(mission, "CDrip", "Drip", "dripRadius", "0"));
    std::snprintf(place, sizeof place, "0,%g,0,%g", kHeroX, kFenceZ);
    ASSERT_TRUE(setMissionRow(mission, "CBarrier", "YardFence", "location", place));
    ASSERT_TRUE(setMissionRow(mission, "CBarrier", "YardFence", "size", "12,5,1"));
    ASSERT_TRUE(writeText(missionFile, mission));
    // The movie screen: a spot light through the screen filter, shining down on the floor the door camera
    // sees.
    SSetFile set = demoSet(false);
    SSetFileLight screen;
    screen.name = "movieScreen";
    screen.position = {20, 11, 24};
    screen.angles = {1.5f, 0, 0};
    screen.fieldOfView = 50;
    screen.type = 0;
    screen.radius = 30;
    screen.filters = {{0.0f, 0, "movscrn.raw"}};
    screen.visibleFrom = {{0, {0, 319, 0, 239}}, {1, {0, 319, 0, 239}}};
    set.lights.push_back(screen);
    ASSERT_TRUE(writeText(root + "/models/demo.set", writeSetFile(set)));
    ASSERT_TRUE(writeText(root + "/art/movscrn.raw", filterBytes(128, [](int, int) { return uint8_t(16); })));

    const fs::path audio = fs::path(root) / "audio";
    fs::create_directories(audio);
    setenv("MORVALE_AUDIO_DUMP", audio.c_str(), 1);
    const std::string saved = playKeys(root, {{17, kWalkDown, kWalkUp}}, kSaveFrame,
                                       {{kFilmFrame, "dump film0.png"}, {kFilmFrame + 1, "dump film1.png"}});
    unsetenv("MORVALE_AUDIO_DUMP");
    ASSERT_FALSE(saved.empty());
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("[seam]"), std::string::npos) << log;

    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    int set0 = 0;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(hero.c_str() + hero.find('\n') + 1, " %d,%f,%f,%f", &set0, &x, &y, &z), 4);
    EXPECT_GT(z, kHeroZ + 1.0f) << "he walked";
    EXPECT_LT(z, kFenceZ - 0.5f) << "the fence stopped him";
    EXPECT_LT(valueBelow(hero, "// ParticleSystem4", 1), 100.0f) << "the drip hit him";

    SPngImage film0, film1;
    ASSERT_TRUE(readStoredPng(root + "/film0.png", film0));
    ASSERT_TRUE(readStoredPng(root + "/film1.png", film1));
    std::printf("film: brightness %g %g, difference %g\n", brightness(film0, 0, 0, 640, 480),
                brightness(film1, 0, 0, 640, 480), difference(film0, film1, 0, 0, 640, 480));

    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const std::string wav = longestDump(audio.string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    std::string levels;
    int firstStart = -1, firstLoop = -1, loopSeconds = 0;
    for (int quarter = 0; quarter < 4 * 12; ++quarter) {
        const double start = bandLevel(wav, quarter / 4.0, 0.25, 640, 680),
                     loop = bandLevel(wav, quarter / 4.0, 0.25, 315, 345);
        ASSERT_GE(start, 0.0) << wav;
        levels += " " + std::to_string(start) + "/" + std::to_string(loop);
        if (start > 0.002 && firstStart < 0) firstStart = quarter;
        if (loop > 0.002) {
            if (firstLoop < 0) firstLoop = quarter;
            ++loopSeconds;
        }
    }
    EXPECT_GE(firstStart, 0) << "no start tone:" << levels;
    EXPECT_GT(firstLoop, firstStart) << "the loop after the start:" << levels;
    EXPECT_GT(loopSeconds, 16) << levels;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
