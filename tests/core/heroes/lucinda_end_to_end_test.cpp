// The real program headless with heroNumber 0: she is the player's hero; the right button draws the demo's
// revolver, and "draw-f.wav" sounds in the mission's mix at that frame; the left fires, Q is pressed for the
// light; F6 saves her, she walks on, and F9 brings her back to where she was saved.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/lucinda_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(LucindaEndToEnd, HeroNumberZeroPlaysHerAndTheQuickSaveHoldsHer) {
    const std::string rootText = makeHeadlessRunTree("lucinda-play", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root(rootText);
    {
        std::ifstream in(root / "system" / "morvale.ini", std::ios::binary);
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t graphics = settings.find("[Graphics]\n");
        ASSERT_NE(graphics, std::string::npos);
        settings.insert(graphics + 11, "heroNumber=0\n");
        std::ofstream(root / "system" / "morvale.ini", std::ios::binary) << settings;
    }
    // The demo's opening ends its mission; this one plays on.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, "
           "Bullets0)\nfadeIn\n:play\nwait(1.0)\ngoto play\n";
    const std::vector<SInputLine> input = {{20, "keydown 29"},
                                           {21, "keydown 32"},
                                           {22, "keyup 32"},
                                           {23, "keyup 29"},
                                           {30, "char 1"},
                                           {80, "press right 320 240"},
                                           {81, "release right 320 240"},
                                           {120, "press left 320 240"},
                                           {122, "release left 320 240"},
                                           {130, "keydown 16"},
                                           {131, "keyup 16"},
                                           {150, "keydown 64"},
                                           {151, "keyup 64"},
                                           {152, "keydown 17"}, // W: a second's walk away
                                           {168, "keyup 17"},
                                           {172, "keydown 67"}, // F9 puts her back
                                           {173, "keyup 67"},
                                           {185, "keydown 64"},
                                           {186, "keyup 64"},
                                           {200, "close"}};
    ASSERT_TRUE(writeDemoLucindaFiles(rootText)); // her sounds
    fs::create_directories(root / "audio");
    setenv("MORVALE_AUDIO_DUMP", (root / "audio").c_str(), 1); // the child takes it
    const int status = runHeadless(rootText, input);
    unsetenv("MORVALE_AUDIO_DUMP");
    EXPECT_EQ(status, 0) << readWholeFile(rootText + "/stderr.txt");
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(rootText + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    // The second quick save, after the restore: she stands where the first found her, at the start, and not
    // a second's walk (about 4) on; her revolver is still hers.
    const size_t block = text.find("{ CLucinda \"");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(text.find("{ CRook \""), std::string::npos);
    int set = -1;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find('\n', block) + 1, " %d,%f,%f,%f", &set, &x, &y, &z), 4);
    EXPECT_LT(std::hypot(x, z), 0.3f) << x << "," << z;
    const size_t gun = text.find("{ CGun \"Revolver0\"", block);
    ASSERT_NE(gun, std::string::npos);
    EXPECT_NE(text.find("// carriedByActor", gun), std::string::npos);
    // "draw-f.wav" (a 280 Hz tone of 0.2 s) in the mission's mix: it starts on the frame in which her draw
    // blend passes 0.49, 1.1 x 0.49 s after the right button (frame 80 + 8.6). The mix is stereo at 22050
    // Hz and ends when the window closes at frame 200, 16 frames a second.
    if (onPath("sox")) {
        const std::vector<int16_t> mix = soxSamples((root / "audio" / "output-1.wav").string());
        constexpr size_t kWindow = 441; // 20 ms
        std::vector<double> level;
        for (size_t w = 0; 2 * (w + kWindow) <= mix.size(); w += kWindow) {
            double re = 0, im = 0;
            for (size_t i = 0; i < kWindow; ++i) {
                const double phase = 2.0 * M_PI * 280.0 * static_cast<double>(w + i) / 22050.0;
                re += mix[2 * (w + i)] * std::cos(phase);
                im += mix[2 * (w + i)] * std::sin(phase);
            }
            level.push_back(std::sqrt(re * re + im * im) / kWindow);
        }
        double loudest = 0;
        for (double l : level)
            loudest = std::max(loudest, l);
        size_t onset = 0;
        while (onset < level.size() && level[onset] < loudest / 2)
            ++onset;
        ASSERT_GT(loudest, 1000.0) << "no draw-f.wav in the mix";
        // Its onset, counted back from the end: the mix runs ahead of the frames by at most the mixer's
        // queue, so the onset may show a few frames early; nothing of it before the button.
        const double onsetFrame =
            200.0 - static_cast<double>(mix.size() / 2 - onset * kWindow) / 22050.0 * 16.0;
        EXPECT_NEAR(onsetFrame, 89.0, 4.0);
        const size_t drawWindows = (89 - 80) * 22050 / 16 / kWindow; // from the button to the sound
        const size_t pressed = onset > drawWindows ? onset - drawWindows : 0;
        for (size_t w = 0; w < pressed && w < level.size(); ++w)
            ASSERT_LT(level[w], loudest / 20) << "280 Hz before the draw, window " << w;
    } else {
        std::printf("sox missing: the draw sound is not looked for in the mix\n");
    }
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(rootText, ec);
}

// The demo's companion Lucinda (task "follow") follows the hero as he walks from the hall's far wall toward
// the door: the frames before and after (both golden, the door camera brought near and the hall lit) show
// the two, and
// the quick save has her within her follow distance of where he stopped; she never lost her way.
TEST(LucindaEndToEnd, TheCompanionFollowsTheWalkingHero) {
    const std::string rootText = makeHeadlessRunTree("lucinda-follow", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root(rootText);
    ASSERT_TRUE(writeDemoLucinda(rootText));
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    // The hero at the far wall, (20, 0, 39), facing the door camera; she stands 4 to his left.
    ASSERT_TRUE(startHeroAt(rootText, 20.0f, 39.0f));
    ASSERT_TRUE(turnHeroTo(rootText, 3.14159265f));
    ASSERT_TRUE(frameHallFigures(rootText, 18.0f, 37.0f));
    ASSERT_TRUE(placeMissionActor(rootText, "{ CLucinda \"Lucinda\"", 16.0f, 39.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{95, "dump " + (root / "before.png").string()},
                               {100, "keydown 17"}, // W: he walks for 3 s
                               {148, "keyup 17"},
                               {220, "dump " + (root / "after.png").string()},
                               {260, "keydown 64"}, // F6
                               {261, "keyup 64"},
                               {280, "close"}});
    ASSERT_EQ(runHeadless(rootText, input, "7"), 0) << readWholeFile(rootText + "/stderr.txt");
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(rootText + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    auto place = [&](const std::string& head, float* x, float* z) {
        const size_t block = text.find(head);
        int set = 0;
        float y = 0;
        return block != std::string::npos &&
               std::sscanf(text.c_str() + text.find('\n', block) + 1, " %d,%f,%f,%f", &set, x, &y, z) == 4;
    };
    float hx = 0, hz = 0, lx = 0, lz = 0;
    ASSERT_TRUE(place("{ CRook \"", &hx, &hz));
    ASSERT_TRUE(place("{ CLucinda \"Lucinda\"", &lx, &lz));
    // He walked about 4 toward the camera; she walked after him and stopped within her follow distance, 4.
    EXPECT_LT(hz, 36.0f) << hz;
    EXPECT_LT(lz, 38.0f) << lx << "," << lz;
    EXPECT_LT(std::hypot(hx - lx, hz - lz), 4.5f) << "hero " << hx << "," << hz << " her " << lx << "," << lz;
    EXPECT_EQ(readWholeFile(rootText + "/console.txt").find("confused while walking"), std::string::npos);
    for (const char* name : {"before", "after"})
        EXPECT_EQ(compareGoldenPng((root / (std::string(name) + ".png")).string(),
                                   std::string("lucinda_follow_") + name),
                  "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(rootText, ec);
}
