// The demo's scenery in the real program, headless, with the hero driven by the keyboard, in a demo tree
// this test edits: the film reel stands on the projector, which plays its start tone and then its loop (the
// game's dumped mix, read by sox); the drip hangs over the hero's start and falls on him (his hit points
// drop); the yard fence, moved across his path in the hall, stops his walk. In a second run the hero picks
// the reel up and places it on the projector himself.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_scenery.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/run_checks.h"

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
constexpr int kWalkDown = 220, kWalkUp = 300, kSaveFrame = 320; // five seconds of walking: 7 units

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// The projector's start tone (660 Hz) and loop tone (330 Hz) by quarters of a second of the dumped mix: the
// first quarter of each, the quarters the loop sounds in, and the levels for a failure's message.
struct SProjectorTones {
    int firstStart = -1, firstLoop = -1, loopQuarters = 0;
    std::string levels;
};
SProjectorTones projectorTones(const std::string& wav, int quarters) {
    SProjectorTones t;
    for (int quarter = 0; quarter < quarters; ++quarter) {
        const double start = bandLevel(wav, quarter / 4.0, 0.25, 640, 680),
                     loop = bandLevel(wav, quarter / 4.0, 0.25, 315, 345);
        if (start < 0.0) {
            t.levels = "unreadable " + wav;
            t.firstStart = t.firstLoop = -1;
            return t;
        }
        t.levels += " " + std::to_string(start) + "/" + std::to_string(loop);
        if (start > 0.002 && t.firstStart < 0) t.firstStart = quarter;
        if (loop > 0.002) {
            if (t.firstLoop < 0) t.firstLoop = quarter;
            ++t.loopQuarters;
        }
    }
    return t;
}

TEST(SceneryKeysEndToEnd, TheProjectorPlaysItsTonesTheDripFallsOnTheHeroAndTheFenceStopsHim) {
    const std::string root = keyboardTree("scenery-keys");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoScenery(root, true)); // the reel on the projector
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

    const fs::path audio = fs::path(root) / "audio";
    fs::create_directories(audio);
    setenv("MORVALE_AUDIO_DUMP", audio.c_str(), 1);
    const std::string saved = playKeys(root, {{17, kWalkDown, kWalkUp}}, kSaveFrame);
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

    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const std::string wav = longestDump(audio.string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    const SProjectorTones tones = projectorTones(wav, 4 * 12);
    EXPECT_GE(tones.firstStart, 0) << "no start tone:" << tones.levels;
    EXPECT_GT(tones.firstLoop, tones.firstStart) << "the loop after the start:" << tones.levels;
    EXPECT_GT(tones.loopQuarters, 16) << "four seconds of loop:" << tones.levels;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The reel lies at the hero's feet, the projector stands beyond it. Ctrl picks the reel up (it goes into
// his inventory), [ selects it and Enter, before the projector, sets it there with his placing motion: the
// projector plays its start tone and then its loop only after that, and F6 saves the reel on the projector,
// out of his inventory.
TEST(SceneryKeysEndToEnd, TheHeroPlacesTheReelOnTheProjectorByKeysAndTheFilmStarts) {
    const std::string root = keyboardTree("scenery-reel-keys");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoScenery(root, false));
    ASSERT_TRUE(startHeroAt(root, kHeroX, kHeroZ));
    constexpr float kReelZ = kHeroZ + 2.0f, kProjectorY = 2.0f, kProjectorZ = kHeroZ + 2.5f;
    const std::string missionFile = root + "/world/AWAKENING.msn";
    std::string mission = readWholeFile(missionFile);
    char place[64];
    std::snprintf(place, sizeof place, "0,%g,0,%g", kHeroX, kReelZ);
    ASSERT_TRUE(setMissionRow(mission, "CFilmReel", "Reel1", "location", place));
    std::snprintf(place, sizeof place, "0,%g,%g,%g", kHeroX, kProjectorY, kProjectorZ);
    ASSERT_TRUE(setMissionRow(mission, "CFilmProjector", "Projector", "location", place));
    ASSERT_TRUE(writeText(missionFile, mission));

    constexpr int kPickUp = 100, kSelect = 150, kUse = 160, kSaveFrame = 320;
    const fs::path audio = fs::path(root) / "audio";
    fs::create_directories(audio);
    setenv("MORVALE_AUDIO_DUMP", audio.c_str(), 1);
    const std::string saved = playKeys(root,
                                       {{29, kPickUp, kPickUp + 4}, // Ctrl: pick the reel up
                                        {26, kSelect, kSelect + 1}, // [: it becomes the current item
                                        {28, kUse, kUse + 1}},      // Enter: use it before the projector
                                       kSaveFrame);
    unsetenv("MORVALE_AUDIO_DUMP");
    ASSERT_FALSE(saved.empty());
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("toolkit: [Warning]"), std::string::npos) << log;
    EXPECT_EQ(log.find("toolkit: [Error]"), std::string::npos) << log;

    const SSavedPlace reel = savedPlace(saved, "CFilmReel", "Reel1");
    EXPECT_NEAR(reel.x, kHeroX, 1e-3f);
    EXPECT_NEAR(reel.y, kProjectorY, 1e-3f);
    EXPECT_NEAR(reel.z, kProjectorZ, 1e-3f) << "the reel on the projector";
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    ASSERT_FALSE(hero.empty());
    EXPECT_EQ(hero.find("CFilmReel \"Reel1\""), std::string::npos) << "no longer carried:\n" << hero;

    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const std::string wav = longestDump(audio.string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    // The dumped mix starts with the mission (about frame 30); Enter is pressed 8 seconds in.
    const SProjectorTones tones = projectorTones(wav, 4 * 17);
    EXPECT_GE(tones.firstStart, 4 * 8) << "the start tone only once the reel is placed:" << tones.levels;
    EXPECT_GT(tones.firstLoop, tones.firstStart) << "the loop after the start:" << tones.levels;
    EXPECT_GT(tones.loopQuarters, 8) << "the loop plays on:" << tones.levels;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
