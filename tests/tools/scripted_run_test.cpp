// The real program, headless at a fixed step, driven by an input script: the script's dump writes the
// frame it names and its close ends the program normally.
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/program_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ScriptedRun, TheInputScriptDumpsAFrameAndClosesTheProgram) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("scripted-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    std::error_code ec;
    fs::create_hard_link(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale", ec);
    if (ec) fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale");
    ASSERT_TRUE(writeProgramTree(root.string(), SProgramTreeOptions{}));
    const std::string dump = (root / "frame4.png").string();
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), {{4, "dump " + dump}, {7, "close"}}));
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
    // The PNG header's width and height (big-endian, after the signature and the IHDR chunk head).
    std::ifstream png(dump, std::ios::binary);
    unsigned char head[24] = {};
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(head), sizeof head)) << "no frame dumped";
    auto word = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(word(16), 640);
    EXPECT_EQ(word(20), 480);
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
