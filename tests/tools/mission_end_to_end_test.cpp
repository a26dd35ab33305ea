// The real program on the demo tree, headless at a fixed step with an input script: the developer
// menu starts the mission, F6 quick-saves, F9 quick-loads (answering the question), then the window
// closes. The quick save is checked with the data layer's decoder.
#include "support/codec/lzw.h"
#include "support/stream/stream.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/program_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MissionEndToEnd, QuickSaveAndQuickLoadInAHeadlessRun) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("mission-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0; // no monitor calibration before the title menu
    // The console keeps its log in console.txt; the demo's opening would end its mission.
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, true));
    EXPECT_EQ(runHeadless(root.string(), {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                          {21, "keydown 32"},
                                          {22, "keyup 32"},
                                          {23, "keyup 29"},
                                          {30, "char 1"},     // play a mission
                                          {65, "keydown 64"}, // F6
                                          {66, "keyup 64"},
                                          {85, "keydown 67"}, // F9
                                          {86, "keyup 67"},
                                          {100, "keydown 28"}, // "Restore quick saved game?"
                                          {101, "char 13"},
                                          {102, "keyup 28"},
                                          {155, "close"}}),
              0);

    const std::string file = readFile(root / "save" / "quicksavedgame.mor");
    ASSERT_GE(file.size(), 4u) << "no quick save";
    EXPECT_EQ(file.compare(0, 4, std::string("EFD\0", 4)), 0);
    CLZWDecompress codec(0x8000, 8);
    codec.begin();
    CInStreamMemory in(file.data() + 4, static_cast<int>(file.size() - 4));
    COutStreamMemory out;
    ASSERT_EQ(codec.process(&in, &out), 1);
    ASSERT_EQ(codec.finish(&out), 1);
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    EXPECT_EQ(text.compare(0, 24, "// .MOR file version\n10\n"), 0);
    EXPECT_NE(text.find("AWAKENING\n"), std::string::npos);
    EXPECT_NE(text.find("Game stats\n"), std::string::npos);

    const std::string log = readFile(root / "stderr.txt");
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos);
    // The mission inside the save ends with its gore block, which the quick load read back.
    EXPECT_NE(text.find("--- Gore ---\n0\n0\n"), std::string::npos);
    // The loop of the loaded game reports its loading indicator.
    EXPECT_NE(readFile(root / "console.txt").find("gLevelIndicator: Used"), std::string::npos);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
