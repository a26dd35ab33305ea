// The real program on the demo tree, headless at a fixed step with an input script: the developer
// menu starts the mission, F6 quick-saves, F9 quick-loads (answering the question), then the window
// closes. The quick save is checked with the data layer's decoder. On the tree mkdemo writes, a quick save
// cut in half is refused by F9 with one box while the program goes on.
#include "core/mission/saved_game.h"
#include "support/codec/lzw.h"
#include "support/stream/stream.h"
#include "tests/fixtures/demo_run_tree.h"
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

// The demo tree with the first half of its saved game (the game's own) as the quick save: F9 restores it.
class DamagedQuickSave : public DemoRunTest {
  protected:
    DamagedQuickSave() : DemoRunTest("damaged-quick-save") {}
};

// The cut quick save is refused with one box and the game goes on: START again from the title menu, and F6
// writes a whole save.
TEST_F(DamagedQuickSave, F9RefusesACutSaveWithABoxAndTheGameGoesOn) {
    const std::string good = readFile(root_ / "save" / "demo.mor");
    ASSERT_GT(good.size(), 1000u);
    std::ofstream(root_ / "save" / "quicksavedgame.mor", std::ios::binary) << good.substr(0, good.size() / 2);
    // START; F9 answered yes; the refusal's box; back at the title, START again and F6.
    const fs::path input = root_ / "input.txt";
    ASSERT_TRUE(writeInputScript(input.string(), {{80, "keydown 28"},
                                                  {83, "keyup 28"},
                                                  {200, "keydown 67"},
                                                  {201, "keyup 67"},
                                                  {206, "keydown 28"},
                                                  {207, "keyup 28"},
                                                  {400, "keydown 28"},
                                                  {403, "keyup 28"},
                                                  {520, "keydown 64"},
                                                  {521, "keyup 64"},
                                                  {530, "close"}}));
    EXPECT_EQ(runProgram(input.string(), 600), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << text;
    EXPECT_EQ(occurrences(text, "toolkit: [Error]"), 1) << text;
    EXPECT_NE(text.find("toolkit: [Error] Can't load saved game: "), std::string::npos) << text;
    EXPECT_EQ(text.find("atal"), std::string::npos) << text;
    std::string saved, refusal;
    ASSERT_EQ(expandSavedGameFile(readFile(root_ / "save" / "quicksavedgame.mor"), saved, refusal), 1)
        << refusal;
    EXPECT_EQ(saved.compare(0, 24, "// .MOR file version\n10\n"), 0);
    EXPECT_NE(saved.find("Game stats\n"), std::string::npos);
    const std::string end = "//-- END FIELD NOTES --------------------------------\n";
    ASSERT_GE(saved.size(), end.size());
    EXPECT_EQ(saved.compare(saved.size() - end.size(), end.size(), end), 0) << "the save is not whole";
}

} // namespace
