// The demo's gang corner in the real program, headless at a fixed step: the hero starts at the way point
// "gangCorner", which raises "gangsters"; the mobster taunts and goes for the tommy gun. A mimic stands
// behind the way point "mirror1" in front of the hero, his mirror image, until the walker's round arms it. F6
// saves them; after the mimic has turned into a ghoul and gone, F9 restores it to the mirror.
#include "core/math/matrix.h"
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_gangsters.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/run_checks.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string quickSave(const std::string& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1) return "";
    return text;
}

// The location and orient rows of the block "{ <className> "<name>"" of a saved game (the orient row is
// pitch, bank, heading); false when missing.
bool savedPlace(const std::string& text, const std::string& className, const std::string& name, CVector& at,
                CVector& angles) {
    const size_t block = text.find("{ " + className + " \"" + name + "\"\n");
    if (block == std::string::npos) return false;
    const char* rows = text.c_str() + text.find('\n', block) + 1;
    int set = 0;
    return std::sscanf(rows, " %d,%f,%f,%f %f,%f,%f", &set, &at.x, &at.y, &at.z, &angles.x, &angles.z,
                       &angles.y) == 7;
}

// Pixels of the frame's middle strip, below the horizon, with more red than the hall's dark and its green
// floor have: the mimic standing at the hero's image straight ahead of the door camera above him.
int figurePixels(const std::string& png) {
    SPngImage image;
    if (!readStoredPng(png, image) || image.width != 640 || image.height != 480) return -1;
    int n = 0;
    for (int y = 300; y < 480; ++y)
        for (int x = 300; x < 340; ++x)
            n += (image.at(x, y) >> 16 & 0xFF) > 25 ? 1 : 0;
    return n;
}

// Seconds of the mission's mix in which the band lo..hi Hz is louder than `floor`, as " s" rows.
std::string loudSeconds(const std::string& wav, int lo, int hi, double floor) {
    std::string seconds;
    for (int second = 0; second < 30; ++second)
        if (bandLevel(wav, second, 1.0, lo, hi) > floor) seconds += " " + std::to_string(second);
    return seconds;
}

TEST(GangstersEndToEnd, TheMobsterTauntsAndFiresAndTheMirroredMimicIsRestored) {
    const std::string root = makeHeadlessRunTree("gangsters-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoMonsters(root)); // the ghoul the mimic turns into
    ASSERT_TRUE(writeDemoGangsters(root));
    ASSERT_TRUE(fixture::writeGunSounds(root));
    ASSERT_TRUE(writeDrifterFiles(root)); // the mimic's coat
    ASSERT_TRUE(startHeroAt(root, kGangCorner[0], kGangCorner[1]));
    fs::create_directories(root + "/audio");
    std::vector<SInputLine> input = playMissionInput();
    // F6 saves the mimic waiting at the mirror; once it has morphed and is gone, F9 loads that save.
    input.insert(input.end(), {{185, "dump mirrored.png"},
                               {190, "keydown 64"}, // F6
                               {191, "keyup 64"},
                               {400, "dump gone.png"},
                               {410, "keydown 67"}, // F9
                               {411, "keyup 67"},
                               {425, "keydown 28"}, // "Restore quick saved game?"
                               {426, "char 13"},
                               {427, "keyup 28"},
                               {450, "dump restored.png"},
                               {600, "close"}});
    setenv("MORVALE_AUDIO_DUMP", (root + "/audio").c_str(), 1);
    const int status = runHeadless(root, input, "7");
    unsetenv("MORVALE_AUDIO_DUMP");
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load saved game"), std::string::npos) << log;

    // Saved while waiting, the mimic stood at the hero's image in the plane z = kGangMirrorZ.
    const std::string save = quickSave(root);
    CVector hero, heroAngles, mimic, mimicAngles;
    ASSERT_TRUE(savedPlace(save, "CRook", "Rook0", hero, heroAngles));
    ASSERT_TRUE(savedPlace(save, "CMimic", "Mimic", mimic, mimicAngles));
    EXPECT_NEAR(mimic.x, hero.x, 1e-3);
    EXPECT_NEAR(mimic.z, 2 * kGangMirrorZ - hero.z, 1e-3);
    // Its turn: the hero's reflected in the plane, then about its own x axis, a rotation again.
    CMatrix heroTurn, mimicTurn;
    heroTurn.fromEulerAngles(heroAngles);
    mimicTurn.fromEulerAngles(mimicAngles);
    const CMatrix flipZ{{1, 0, 0, 0, 1, 0, 0, 0, -1}}, flipX{{-1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const CMatrix expected = flipZ.multiply(heroTurn).multiply(flipX);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(mimicTurn.m[i], expected.m[i], 1e-3) << i;
    // It is drawn there before the save; once armed it walked out and turned into the ghoul, and is gone
    // from the strip; the load brings it back to the mirror, as the save holds it.
    EXPECT_GT(figurePixels(root + "/mirrored.png"), 100);
    EXPECT_EQ(figurePixels(root + "/gone.png"), 0);
    EXPECT_GT(figurePixels(root + "/restored.png"), 100);
    const std::string console = readWholeFile(root + "/console.txt");
    const size_t morphed = console.find("Mimic morphing into type CGhoul");
    EXPECT_NE(console.find("Mimic attacking hero"), std::string::npos) << console;
    EXPECT_NE(morphed, std::string::npos) << console;

    // In the mix: the taunts (the mobster's lines are tones of 230 to 340 Hz; nothing else in this tree
    // sounds in 262..345 Hz before the ghoul comes) and the tommy gun's bursts (its clicks, the only sound
    // above 8 kHz).
    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const std::string wav = longestDump(root + "/audio");
    ASSERT_FALSE(wav.empty());
    const std::string taunts = loudSeconds(wav, 262, 345, 0.003);
    const std::string bursts = loudSeconds(wav, 8000, 11000, 0.003);
    EXPECT_FALSE(taunts.empty());
    EXPECT_FALSE(bursts.empty()) << "taunts at" << taunts;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
