// The demo's torches, panes and flame can in the real program, headless at a fixed step: the developer
// menu starts the mission, two frames are dumped, the can lit at the start blows up beside the pane, F6
// quick-saves and F9 quick-loads, then the window closes. The torches flicker, the pane stays broken and
// the can is gone.
#include "support/codec/lzw.h"
#include "support/stream/stream.h"
#include "tests/fixtures/audio_dump.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_fire_props.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/wav_writer.h"

#include <algorithm>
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

// A connected patch of flame-coloured pixels (bright orange to pale yellow), and its bounds.
struct SPatch {
    int left, top, right, bottom, pixels;
};

bool flameColoured(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return r > 180 && g > 90 && r > b + 60 && g > b + 20;
}

// The frame's flame patches of 20 pixels or more (4-connected).
std::vector<SPatch> flamePatches(const SPngImage& image) {
    std::vector<SPatch> patches;
    std::vector<char> seen(image.pixels.size(), 0);
    for (int start = 0; start < image.width * image.height; ++start) {
        if (seen[static_cast<size_t>(start)] || !flameColoured(image.pixels[static_cast<size_t>(start)]))
            continue;
        SPatch patch{image.width, image.height, -1, -1, 0};
        std::vector<int> open = {start};
        seen[static_cast<size_t>(start)] = 1;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % image.width, y = at / image.width;
            patch.left = std::min(patch.left, x), patch.right = std::max(patch.right, x);
            patch.top = std::min(patch.top, y), patch.bottom = std::max(patch.bottom, y);
            ++patch.pixels;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= image.width || n[1] >= image.height) continue;
                const size_t i =
                    static_cast<size_t>(n[1]) * static_cast<size_t>(image.width) + static_cast<size_t>(n[0]);
                if (seen[i] || !flameColoured(image.pixels[i])) continue;
                seen[i] = 1;
                open.push_back(static_cast<int>(i));
            }
        }
        if (patch.pixels >= 20) patches.push_back(patch);
    }
    return patches;
}

// The torches' one loop in the demo world's dumped mix, played by the story input up to the yard: "torch.wav"
// replaced by a 2 s tone of 1,000 Hz, which each torch would play at its own pitch of 0.95 to 1.05. The
// tone sounds for three times the sample's length, and its spectrum there holds one peak: one of the two
// torches at the doorway plays, and its voice loops (its ".klp") rather than starting again at another
// pitch. The can's blast on the way leaves the mix below full scale. Two frames in a row while the hall's
// camera shows the torches: each flame's patch flickers.
TEST(FirePropsEndToEnd, TheDemoWorldsTorchesFlickerAndOneLoopSoundsInTheMix) {
    if (!onPath("sox")) GTEST_SKIP() << "sox missing";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("fire-props-torch-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::string error;
    ASSERT_TRUE(writeRunnableDemo(root, &error)) << error;
    ASSERT_TRUE(fs::exists(root / "sound" / "torch.klp")) << "the torch's loop marker";
    {
        std::ofstream tone(root / "sound" / "torch.wav", std::ios::binary);
        tone << wavFile(pcm16Bytes(sineTone16(44100, 1, 22050, 1000.0, 0.5)));
    }
    constexpr int kLastFrame = 400;   // the hero at the hall's door, before the yard's storm
    constexpr int kFlickerShot = 300; // the hall's second camera shows the doorway's torches
    {
        std::vector<std::pair<int, std::string>> lines;
        for (const std::string& line :
             fileLines(std::string(MORVALE_SOURCE_DIR) + "/tests/tools/data/story_input.txt"))
            if (!line.empty() && line[0] != '#' && std::stoi(line) < kLastFrame)
                lines.push_back({std::stoi(line), line});
        for (int f : {kFlickerShot, kFlickerShot + 1})
            lines.push_back({f, std::to_string(f) + " dump torches" + std::to_string(f) + ".png"});
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::ofstream input(root / "input.txt", std::ios::binary);
        for (const auto& line : lines)
            input << line.second << "\n";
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
    // The can lit at the start blows up beside the hero three seconds into the mission; the game plays a
    // blast at six times unit volume. It and the rest of the mix keep within the output: no sample at full
    // scale.
    const std::vector<int16_t> mix = soxSamples(wav);
    ASSERT_GT(mix.size(), size_t(22050 * 2 * 5)) << wav;
    const auto full = std::count_if(mix.begin(), mix.end(), [](int16_t s) { return std::abs(s) >= 32766; });
    EXPECT_EQ(full, 0) << "samples at full scale in " << wav;

    // The flicker, torch by torch: each flame's patch (its flame-coloured pixels and two around them)
    // changes from one frame to the next.
    SPngImage a, b;
    ASSERT_TRUE(readStoredPng((root / ("torches" + std::to_string(kFlickerShot) + ".png")).string(), a));
    ASSERT_TRUE(readStoredPng((root / ("torches" + std::to_string(kFlickerShot + 1) + ".png")).string(), b));
    const std::vector<SPatch> flames = flamePatches(a);
    ASSERT_GE(flames.size(), 2u) << "the torches in view";
    printf("%zu flames in view\n", flames.size());
    for (const SPatch& flame : flames) {
        int changed = 0;
        for (int y = std::max(0, flame.top - 2); y <= std::min(a.height - 1, flame.bottom + 2); ++y)
            for (int x = std::max(0, flame.left - 2); x <= std::min(a.width - 1, flame.right + 2); ++x)
                changed += (a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF);
        EXPECT_GT(changed, 0) << "the flame at " << flame.left << "," << flame.top << " holds still";
    }
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
