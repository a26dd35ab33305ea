// The demo's torches, panes and flame can in the real program, headless at a fixed step: the developer
// menu starts the mission, two frames are dumped, the can lit at the start blows up beside the pane, F6
// quick-saves and F9 quick-loads, then the window closes. The torches flicker, the pane stays broken and
// the can is gone.
#include "support/codec/lzw.h"
#include "support/stream/stream.h"
#include "tests/fixtures/demo_fire_props.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/png_reader.h"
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

std::string savedGameText(const std::string& file) {
    if (file.size() < 4) return "";
    CLZWDecompress codec(0x8000, 8);
    codec.begin();
    CInStreamMemory in(file.data() + 4, static_cast<int>(file.size() - 4));
    COutStreamMemory out;
    if (codec.process(&in, &out) != 1 || codec.finish(&out) != 1) return "";
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The n-th property line (from 1) of the named actor's block; a saved game writes them without
// descriptions, in the class's order (the actor base's 15 lines first).
std::string blockLine(const std::string& text, const std::string& header, int n) {
    size_t at = text.find(header);
    if (at == std::string::npos) return "";
    for (int i = 0; i < n; ++i) {
        at = text.find('\n', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    std::string line = text.substr(at, text.find('\n', at) - at);
    line.erase(0, line.find_first_not_of('\t'));
    return line;
}

TEST(FirePropsEndToEnd, TorchesFlickerAndTheCanBlowsThePaneIn) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("fire-props-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, true));
    ASSERT_TRUE(writeDemoProps(root.string()));  // the crate's model
    ASSERT_TRUE(writeDemoWalker(root.string())); // the walker the mission holds, and his round
    ASSERT_TRUE(writeDemoFireProps(root.string()));
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), {{20, "keydown 29"}, // the developer menu
                                                                 {21, "keydown 32"},
                                                                 {22, "keyup 32"},
                                                                 {23, "keyup 29"},
                                                                 {30, "char 1"}, // play a mission
                                                                 {60, "dump a.png"},
                                                                 {61, "dump b.png"},
                                                                 {150, "keydown 64"}, // F6
                                                                 {151, "keyup 64"},
                                                                 {170, "keydown 67"}, // F9
                                                                 {171, "keyup 67"},
                                                                 {185, "keydown 28"},
                                                                 {186, "char 13"},
                                                                 {187, "keyup 28"},
                                                                 {220, "keydown 64"}, // F6 again
                                                                 {221, "keyup 64"},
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
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(root / "stderr.txt");

    // Two frames in a row differ: the torches flicker.
    SPngImage a, b;
    ASSERT_TRUE(readStoredPng((root / "a.png").string(), a));
    ASSERT_TRUE(readStoredPng((root / "b.png").string(), b));
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            differing += a.at(x, y) != b.at(x, y);
    EXPECT_GT(differing, 0);

    // Saved after the explosion, and again after the quick load: the pane broken, the can gone.
    const std::string text = savedGameText(readFile(root / "save" / "quicksavedgame.mor"));
    ASSERT_FALSE(text.empty()) << "no quick save";
    EXPECT_EQ(blockLine(text, "{ CGlass \"HallPane\"", 16), "4,4,0.1"); // glassSize
    EXPECT_EQ(blockLine(text, "{ CGlass \"HallPane\"", 19), "1");       // shattered
    EXPECT_EQ(text.find("\"FuelCan\""), std::string::npos);
    EXPECT_EQ(blockLine(text, "{ CFlame \"TorchLeft\"", 21), "1"); // flameState
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
