// The demo's torches, panes and flame can in the real program, headless at a fixed step: the developer
// menu starts the mission, two frames are dumped, the can lit at the start blows up beside the pane, F6
// quick-saves and F9 quick-loads, then the window closes. The torches flicker, the pane stays broken and
// the can is gone.
#include "support/codec/lzw.h"
#include "tests/fixtures/audio_dump.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/wav_writer.h"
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

// The torches' one loop in the demo world's dumped mix, played by the story input up to the yard: "torch.wav"
// replaced by a 2 s tone of 1,000 Hz, which each torch would play at its own pitch of 0.95 to 1.05. The
// tone sounds for three times the sample's length, and its spectrum there holds one peak: one of the two
// torches at the doorway plays, and its voice loops (its ".klp") rather than starting again at another
// pitch.
TEST(FirePropsEndToEnd, OneTorchLoopSoundsInTheDemoWorldsMix) {
    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("fire-props-torch-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::string error;
    ASSERT_TRUE(writeRunnableDemo(root, &error)) << error;
    ASSERT_TRUE(fs::exists(root / "sound" / "torch.klp"));
    {
        std::ofstream tone(root / "sound" / "torch.wav", std::ios::binary);
        tone << wavFile(pcm16Bytes(sineTone16(44100, 1, 22050, 1000.0, 0.5)));
    }
    constexpr int kLastFrame = 400; // the hero at the hall's door, before the yard's storm
    {
        std::ofstream input(root / "input.txt", std::ios::binary);
        for (const std::string& line : fileLines(std::string(MORVALE_SOURCE_DIR) + "/tests/tools/data/story_input.txt"))
            if (!line.empty() && line[0] != '#' && std::stoi(line) < kLastFrame) input << line << "\n";
        input << kLastFrame << " close\n";
    }
    fs::create_directories(root / "audio");
    std::vector<std::string> environment = scriptedRunEnvironment(root, (root / "input.txt").string());
    environment.push_back("MORVALE_AUDIO_DUMP=" + (root / "audio").string());
    ASSERT_EQ(finishChild(spawnChild({(root / "morvale").string()}, environment, root.string()), 600), 0)
        << readFile(root / "stderr.txt");
    const std::string wav = longestDump((root / "audio").string());
    ASSERT_FALSE(wav.empty()) << "no audio dump";
    // The longest stretch of whole seconds in which the tone sounds.
    std::string levels;
    int runStart = 0, runLength = 0;
    for (int second = 0, start = 0; second < kLastFrame / 16; ++second) {
        const double level = bandLevel(wav, second, 1.0, 900, 1100);
        ASSERT_GE(level, 0.0) << wav;
        levels += " " + std::to_string(second) + ":" + std::to_string(level);
        if (level <= 0.01) start = second + 1;
        if (second + 1 - start > runLength) runStart = start, runLength = second + 1 - start;
    }
    EXPECT_GE(runLength, 6) << "the torch sounds for three times its sample's length:" << levels;
    // A voice started again when the last ended would take a new pitch: one peak, one voice that loops.
    const std::vector<double> peaks = spectrumPeaks(wav, runStart, runLength, 800.0, 1200.0);
    std::string found;
    for (double hz : peaks)
        found += " " + std::to_string(hz);
    ASSERT_EQ(peaks.size(), 1u) << "peaks at" << found << "; levels" << levels;
    EXPECT_NEAR(peaks[0], 1000.0, 60.0);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
