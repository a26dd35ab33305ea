// The real program plays the demo mission in its set: from the title menu the developer menu (Ctrl+D)
// starts the mission, whose set file is loaded with its cameras, so the frames show the camera's rendered
// backdrop (not the picture shown before) with the set's rain falling over it.
#include "tests/fixtures/backdrop_render.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The backdrops are drawn through the engine's own static pass: in a child, so this process's set and
// world grid stay as they were.
bool writeBackdropsApart(const std::string& root) {
    const pid_t pid = fork();
    if (pid == 0) _exit(writeDemoSetBackdrops(root) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SetPlay, TheDemoMissionShowsItsSetsBackdropWithRain) {
    const std::string root = makeHeadlessRunTree("set-play");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeBackdropsApart(root));
    // The demo's opening ends its mission; this one keeps it playing.
    std::ofstream(root + "/world/AWAKENING.scr", std::ios::binary) << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const std::vector<SInputLine> in = {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                        {21, "keydown 32"},
                                        {22, "keyup 32"},
                                        {23, "keyup 29"},
                                        {26, "dump " + root + "/menu.png"},
                                        {30, "char 1"}, // play the mission
                                        {90, "dump " + root + "/play1.png"},
                                        {91, "dump " + root + "/play2.png"},
                                        {95, "close"}};
    const int status = runHeadless(root, in);
    EXPECT_EQ(status, 0) << readWholeFile(root + "/stderr.txt");
    SPngImage menu, first, second;
    ASSERT_TRUE(readStoredPng(root + "/menu.png", menu));
    ASSERT_TRUE(readStoredPng(root + "/play1.png", first));
    ASSERT_TRUE(readStoredPng(root + "/play2.png", second));
    ASSERT_EQ(first.width, kBackdropWidth);
    ASSERT_EQ(first.height, kBackdropHeight);
    const std::string backdrop = readWholeFile(root + "/backdrop/demo01.raw");
    const std::string palette = readWholeFile(root + "/backdrop/demo01.ACT");
    ASSERT_EQ(backdrop.size(), static_cast<size_t>(kBackdropWidth * kBackdropHeight));
    ASSERT_EQ(palette.size(), 768u);

    // The first camera's backdrop under the set's light: where the backdrop is brighter the frame is
    // brighter, the brightest third of its pixels against the darkest third (the rain streaks over both).
    auto grey = [](uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    };
    auto level = [&](size_t i) {
        const auto index = static_cast<uint8_t>(backdrop[i]);
        return static_cast<uint8_t>(palette[index * 3u]) + static_cast<uint8_t>(palette[index * 3u + 1]) +
               static_cast<uint8_t>(palette[index * 3u + 2]);
    };
    std::vector<std::pair<int, size_t>> byLevel;
    for (size_t i = 0; i < backdrop.size(); ++i)
        if (level(i)) byLevel.push_back({level(i), i});
    ASSERT_GT(byLevel.size(), 20000u);
    std::sort(byLevel.begin(), byLevel.end());
    const size_t third = byLevel.size() / 3;
    double dark = 0, bright = 0;
    for (size_t k = 0; k < third; ++k) {
        dark += grey(first.pixels[byLevel[k].second]);
        bright += grey(first.pixels[byLevel[byLevel.size() - 1 - k].second]);
    }
    EXPECT_GT(bright / third, dark / third + 10.0);
    int fromMenu = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i)
        fromMenu += first.pixels[i] != menu.pixels[i];
    EXPECT_GT(fromMenu, 100000) << "the frame still shows the menu";

    // Rain: consecutive frames differ by drops and splashes, a few hundred pixels, not the whole picture.
    int moved = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i)
        moved += first.pixels[i] != second.pixels[i];
    EXPECT_GT(moved, 30);
    EXPECT_LT(moved, 20000);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
