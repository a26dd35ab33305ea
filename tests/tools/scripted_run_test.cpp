// The real program, headless at a fixed step, driven by an input script: the script's dump writes the
// frame it names and its close ends the program normally.
#include "tests/fixtures/headless_run.h"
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
    EXPECT_EQ(runHeadless(root.string(), {{4, "dump " + dump}, {7, "close"}}), 0);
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
