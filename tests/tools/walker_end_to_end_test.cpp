// The demo's walking box-man in the real program, headless at a fixed step: the developer menu starts the
// mission, two frames are dumped a few seconds apart, F6 quick-saves and F9 quick-loads, then the window
// closes. The walker must not get lost on his round.
#include "tests/fixtures/demo_walker.h"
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

TEST(WalkerEndToEnd, TheWalkerWalksHisRound) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("walker-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, false));
    ASSERT_TRUE(writeDemoWalker(root.string()));
    ASSERT_TRUE(
        writeInputScript((root / "input.txt").string(), {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                                         {21, "keydown 32"},
                                                         {22, "keyup 32"},
                                                         {23, "keyup 29"},
                                                         {30, "char 1"}, // play a mission
                                                         {120, "dump a.png"},
                                                         {160, "dump b.png"},
                                                         {165, "keydown 64"}, // F6
                                                         {166, "keyup 64"},
                                                         {185, "keydown 67"}, // F9
                                                         {186, "keyup 67"},
                                                         {200, "keydown 28"},
                                                         {201, "char 13"},
                                                         {202, "keyup 28"},
                                                         {240, "close"}}));
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("MORVALE_HEADLESS", "1", 1);
        setenv("MORVALE_FIXED_STEP", "0.0625", 1);
        setenv("MORVALE_INPUT", (root / "input.txt").c_str(), 1);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string console = readFile(root / "console.txt");
    EXPECT_EQ(console.find("confused"), std::string::npos) << console;
    EXPECT_EQ(console.find("go somewhere failed"), std::string::npos);
    EXPECT_EQ(console.find("can't figure out next waypoint"), std::string::npos);
    // He is somewhere else on his round in the second frame.
    EXPECT_NE(readFile(root / "a.png"), readFile(root / "b.png"));
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
