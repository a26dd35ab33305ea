// The demo world in the real program once with its SDL2 window under a virtual X display and SDL2's disk
// audio driver, against a headless run of the same input script at the same fixed step and seed: at a
// frame the script holds on show, the screen (ImageMagick's import) equals the headless run's frame, and
// the sound the window's run played, read by sox, is what the headless run mixed.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/virtual_display.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// START on the title menu, a turn and a run (the hall's second camera, which sees the torches, takes
// over), the frame to compare (held on show in the window's run), then the window closes.
constexpr int kShotFrame = 250;
std::string inputScript(const std::string& shot, int holdMilliseconds) {
    std::string text = "80 keydown 28\n83 keyup 28\n200 move 612 240\n201 move 612 240\n210 keydown 42\n"
                       "210 keydown 17\n245 keyup 17\n245 keyup 42\n";
    text += std::to_string(kShotFrame) + " dump " + shot + "\n";
    if (holdMilliseconds)
        text += std::to_string(kShotFrame) + " hold " + std::to_string(holdMilliseconds) + "\n";
    return text + std::to_string(kShotFrame + 20) + " close\n";
}

// A binary 8-bit PPM ("P6") into 0x00RRGGBB pixels.
bool readPpm(const fs::path& path, SPngImage& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> image.width >> image.height >> maximum) || magic != "P6" || maximum != 255)
        return false;
    in.get();
    if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192) return false;
    std::vector<unsigned char> bytes(size_t(image.width) * size_t(image.height) * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return false;
    image.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    return true;
}

} // namespace

TEST(WindowRun, TheWindowShowsAndPlaysWhatTheHeadlessRunMade) {
    if (!onPath("Xvfb") || !onPath("import") || !onPath("sox"))
        GTEST_SKIP() << "Xvfb, ImageMagick or sox missing";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("window-run-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::string error;
    ASSERT_TRUE(writeRunnableDemo(root, &error)) << error;
    const std::string program = (root / "morvale").string();

    // The headless run.
    std::ofstream(root / "headless.txt") << inputScript((root / "headless.png").string(), 0);
    std::vector<std::string> headlessEnv = scriptedRunEnvironment(root, (root / "headless.txt").string());
    headlessEnv.push_back("MORVALE_AUDIO_DUMP=" + (root / "audio").string());
    fs::create_directories(root / "audio");
    ASSERT_EQ(finishChild(spawnChild({program}, headlessEnv, root.string()), 600), 0)
        << fileText((root / "stderr.txt").string());

    // The window's run: while it holds the frame, the screen is taken and the sound played so far kept
    // (the disk driver starts its file anew for each output the game opens, the title's after the mission).
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    std::ofstream(root / "window.txt") << inputScript((root / "window.png").string(), 20000);
    std::vector<std::string> env = scriptedRunEnvironment(root, (root / "window.txt").string());
    env.insert(env.end(), {"MORVALE_HEADLESS=0", "DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                           "SDL_DISKAUDIOFILE=" + (root / "sdl.raw").string()});
    const pid_t game = spawnChild({program}, env, root.string());
    ASSERT_GT(game, 0);
    bool shown = false;
    for (int i = 0; i < 3000 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = fs::exists(root / "window.png");
    }
    int grabbed = -1;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        commandOutput("import -display " + display.name() +
                          " -window root -depth 8 'ppm:" + (root / "screen.ppm").string() + "' 2>&1",
                      &grabbed);
        std::this_thread::sleep_for(std::chrono::seconds(8)); // the device plays on meanwhile
        fs::copy_file(root / "sdl.raw", root / "mission.raw", fs::copy_options::overwrite_existing);
    }
    const int exitCode = finishChild(game, 600);
    display.stop();
    ASSERT_TRUE(shown) << fileText((root / "stderr.txt").string());
    EXPECT_EQ(exitCode, 0) << fileText((root / "stderr.txt").string());
    ASSERT_EQ(grabbed, 0);

    SPngImage headless, window, screen;
    ASSERT_TRUE(readStoredPng((root / "headless.png").string(), headless));
    ASSERT_TRUE(readStoredPng((root / "window.png").string(), window));
    ASSERT_TRUE(readPpm(root / "screen.ppm", screen));
    ASSERT_EQ(screen.width, headless.width); // the screen is the frame's size: the window shows it unscaled
    ASSERT_EQ(screen.height, headless.height);
    int differing = 0, differingOnScreen = 0;
    for (int y = 0; y < headless.height; ++y)
        for (int x = 0; x < headless.width; ++x) {
            differing += (window.at(x, y) & 0xFFFFFF) != (headless.at(x, y) & 0xFFFFFF);
            differingOnScreen += (screen.at(x, y) & 0xFFFFFF) != (headless.at(x, y) & 0xFFFFFF);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(differingOnScreen, 0);

    // What the window's run played up to the held frame is the mission's sound as the headless run mixed
    // it, sample for sample, but for the silence the device plays whenever the game falls behind it (as it
    // does while the frame is held): at least two seconds of it, the torches burning.
    const std::vector<int16_t> played =
        soxSamples((root / "mission.raw").string(), "-t raw -r 22050 -e signed-integer -b 16 -c 2 -L");
    size_t longest = 0;
    for (int n = 0; n < 8; ++n) {
        const std::vector<int16_t> dump =
            soxSamples((root / "audio" / ("output-" + std::to_string(n) + ".wav")).string());
        size_t i = 0, j = 0;
        while (i < played.size() && j < dump.size()) {
            if (played[i] == dump[j])
                ++i, ++j;
            else if (played[i] == 0)
                ++i; // the device ran dry
            else
                break;
        }
        if (i == played.size() || j == dump.size()) longest = std::max(longest, j);
    }
    EXPECT_GE(longest, 2u * 2u * 22050u) << "the window played " << played.size() / 2 << " frames";
    EXPECT_NE(fileText((root / "stderr.txt").string()).find("Loaded sample torch.wav"), std::string::npos);
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
}
