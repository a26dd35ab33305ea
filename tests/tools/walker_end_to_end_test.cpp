// The demo's walking box-man in the real program, headless at a fixed step: the developer menu starts the
// mission, a frame is dumped every second of his round, F6 quick-saves and F9 quick-loads, then the window
// closes. The walker must not get lost on his round.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/program_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The box-man's warm brown against the room's neutral greys and the rain's blue: how many such pixels a
// frame holds and their mean column.
struct SWarmPixels {
    int count = 0;
    double meanX = 0;
};

SWarmPixels warmPixels(const SPngImage& image) {
    SWarmPixels warm;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            if (r >= g && r > b + 6) {
                ++warm.count;
                warm.meanX += x;
            }
        }
    if (warm.count) warm.meanX /= warm.count;
    return warm;
}

// The opening ends near frame 190; the frames dumped from there, one a second.
constexpr int kFirstFrame = 210, kFrames = 16;

TEST(WalkerEndToEnd, TheWalkerWalksHisRound) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("walker-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, false));
    ASSERT_TRUE(writeDemoWalker(root.string()));
    std::vector<SInputLine> input = {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                     {21, "keydown 32"},
                                     {22, "keyup 32"},
                                     {23, "keyup 29"},
                                     {30, "char 1"}}; // play a mission
    // A frame every second once the opening is over: about a round and a half.
    for (int frame = kFirstFrame; frame < kFirstFrame + kFrames * 16; frame += 16)
        input.push_back({frame, "dump f" + std::to_string(frame) + ".png"});
    input.insert(input.end(), {{480, "keydown 64"}, // F6
                               {481, "keyup 64"},
                               {500, "keydown 67"}, // F9
                               {501, "keyup 67"},
                               {515, "keydown 28"},
                               {516, "char 13"},
                               {517, "keyup 28"},
                               {550, "close"}});
    EXPECT_EQ(runHeadless(root.string(), input), 0);
    const std::string console = readFile(root / "console.txt");
    EXPECT_EQ(console.find("confused"), std::string::npos) << console;
    EXPECT_EQ(console.find("go somewhere failed"), std::string::npos);
    EXPECT_EQ(console.find("can't figure out next waypoint"), std::string::npos);
    // He is in sight on his round, his place on the screen sweeping across the room's middle.
    int seen = 0;
    double left = 1e9, right = -1e9;
    std::string seenAt; // frame:pixels@column, for the failure message
    for (int frame = kFirstFrame; frame < kFirstFrame + kFrames * 16; frame += 16) {
        SPngImage image;
        ASSERT_TRUE(readStoredPng((root / ("f" + std::to_string(frame) + ".png")).string(), image));
        const SWarmPixels warm = warmPixels(image);
        seenAt += " " + std::to_string(frame) + ":" + std::to_string(warm.count) + "@" +
                  std::to_string(static_cast<int>(warm.meanX));
        if (warm.count < 20) continue;
        ++seen;
        left = std::min(left, warm.meanX);
        right = std::max(right, warm.meanX);
    }
    EXPECT_GE(seen, kFrames / 2) << seenAt;
    EXPECT_GT(right - left, 100.0) << seenAt;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The walker's place in the quick save of a run: the run starts the mission, quick-saves on frame 300,
// then plays its own extra lines and closes. False when the save or his block cannot be read.
bool walkerPlaceAfterRun(const char* name, const std::vector<SInputLine>& extra, float place[3]) {
    const std::string root = makeHeadlessRunTree(name);
    if (root.empty() || !writeDemoWalker(root)) return false;
    std::vector<SInputLine> input = {{20, "keydown 29"}, {21, "keydown 32"}, {22, "keyup 32"},
                                     {23, "keyup 29"},   {30, "char 1"},     {300, "keydown 64"},
                                     {301, "keyup 64"}};
    input.insert(input.end(), extra.begin(), extra.end());
    const int last = input.back().frame;
    input.push_back({last + 10, "close"});
    if (runHeadless(root, input) != 0) return false;
    std::string text, refusal;
    if (expandSavedGameFile(readFile(fs::path(root) / "save" / "quicksavedgame.mor"), text, refusal) != 1)
        return false;
    // The block's first line is his place: set, x, y, z.
    const size_t block = text.find("{ CNPC \"Walker\"\n");
    if (block == std::string::npos) return false;
    const size_t lineStart = text.find('\n', block) + 1;
    int setIndex = 0;
    if (std::sscanf(text.c_str() + lineStart, " %d,%f,%f,%f", &setIndex, &place[0], &place[1], &place[2]) !=
        4)
        return false;
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return true;
}

float distance(const float a[3], const float b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Three runs at the same fixed step: the place saved on frame 300; the place 50 frames on without a load;
// the place just after F9 restores the frame-300 save on frame 340. The load puts him back where the save
// had him, not where his round had taken him.
TEST(WalkerEndToEnd, AQuickLoadPutsTheWalkerBackWhereTheSaveHadHim) {
    float saved[3], walkedOn[3], restored[3];
    ASSERT_TRUE(walkerPlaceAfterRun("walker-saved", {}, saved));
    ASSERT_TRUE(walkerPlaceAfterRun("walker-on", {{350, "keydown 64"}, {351, "keyup 64"}}, walkedOn));
    ASSERT_TRUE(walkerPlaceAfterRun("walker-restored",
                                    {{340, "keydown 67"}, // F9, then Enter on the question
                                     {341, "keyup 67"},
                                     {345, "keydown 28"},
                                     {346, "char 13"},
                                     {347, "keyup 28"},
                                     {350, "keydown 64"}, // F6 again
                                     {351, "keyup 64"}},
                                    restored));
    EXPECT_GT(distance(saved, walkedOn), 1.0f) << "he walks on between the frames";
    EXPECT_LT(distance(saved, restored), 0.25f * distance(saved, walkedOn));
}

} // namespace
