// The demo's monsters in the real program, headless at a fixed step: the hero starts by the way point
// "ghoulCorner", the demo script turns "ghouls" on as the walker walks his round, the four monsters are
// created and chase; F6 quick-saves and F9 quick-loads them back, then the window closes. The run must end
// cleanly with no monster lost on its way.
#include "tests/fixtures/demo_monsters.h"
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
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MonstersEndToEnd, AtTheCornerTheMonstersAppearChaseAndSurviveASaveAndLoad) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("monsters-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, false));
    ASSERT_TRUE(writeDemoWalker(root.string()));
    ASSERT_TRUE(writeDemoMonsters(root.string()));
    // The hero starts at the corner (the first location of the mission is the hero's placeholder).
    const fs::path mission = root / "world" / "AWAKENING.msn";
    std::string text = readFile(mission);
    const std::string origin = "\t0,0,0,0    // location";
    const size_t at = text.find(origin);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, origin.size(), "\t0,34,0,6    // location");
    std::ofstream(mission, std::ios::binary) << text;

    std::vector<SInputLine> input = {
        {20, "keydown 29"}, // Ctrl+D: the developer menu
        {21, "keydown 32"},  {22, "keyup 32"},    {23, "keyup 29"}, {30, "char 1"}, // play a mission
        {330, "keydown 64"},                                                        // F6
        {331, "keyup 64"},   {350, "keydown 67"},                                   // F9
        {351, "keyup 67"},   {365, "keydown 28"}, {366, "char 13"}, {367, "keyup 28"}, {440, "close"}};
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), input));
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
    EXPECT_TRUE(fs::exists(root / "save" / "quicksavedgame.mor"));
    const std::string console = readFile(root / "console.txt");
    EXPECT_EQ(console.find("confused while walking"), std::string::npos) << console;
    EXPECT_EQ(console.find("gave up chase"), std::string::npos) << console;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
