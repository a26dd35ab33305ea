// The demo's scenery in the real program, headless at a fixed step: the reel stands on the projector from
// the start, the developer menu starts the mission, F6 quick-saves and F9 quick-loads, then the window
// closes. The program ends cleanly through the save and the load, no stand-in speaks for the scenery
// classes and the tree's tones read as WAVs.
#include "tests/fixtures/demo_scenery.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/program_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    return readWholeFile(path.string());
}

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

TEST(SceneryEndToEnd, TheReelOnTheProjectorStaysThroughASaveAndLoadWithoutStandIns) {
    if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox missing";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("scenery-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, true, true));
    ASSERT_TRUE(writeDemoWalker(root.string())); // the walker's model and round; the mission follows
    ASSERT_TRUE(writeDemoScenery(root.string(), true));
    for (const char* tone : {"35-start.wav", "35-loop.wav", "35-end.wav", "rock-x.wav"})
        EXPECT_NE(run("soxi '" + (root / "sound" / tone).string() + "' 2>&1").find("Sample Rate"),
                  std::string::npos)
            << tone;
    const std::vector<SInputLine> input = {
        {20, "keydown 29"}, // Ctrl+D: the developer menu
        {21, "keydown 32"},  {22, "keyup 32"},  {23, "keyup 29"},  {30, "char 1"}, // play a mission
        {300, "keydown 64"}, {301, "keyup 64"},                                    // F6
        {330, "keydown 67"}, {331, "keyup 67"},                                    // F9
        {345, "keydown 28"}, {346, "char 13"},  {347, "keyup 28"}, {420, "close"}};
    EXPECT_EQ(runHeadless(root.string(), input), 0) << readFile(root / "stderr.txt");
    const std::string console = readFile(root / "console.txt");
    const std::string log = readFile(root / "stderr.txt") + console;
    for (const char* cls : {"CActorDestination", "CFilmReel", "CFilmProjector", "CBat", "CMarquee", "CDrip",
                            "CAnvil", "CTrash", "CBarrier", "CBackgroundActor"}) {
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find("[seam]") != std::string::npos)
                EXPECT_EQ(line.find(cls), std::string::npos) << line;
    }
    EXPECT_EQ(console.find("CFilmProjector::Need"), std::string::npos);

    // The quick save was written and read back without a fatal error.
    EXPECT_EQ(log.find("\nFile: "), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(root / "save" / "quicksavedgame.mor"));
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}
