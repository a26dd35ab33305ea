// The real program, headless with MORVALE_AUDIO_DUMP, on the demo tree: the opening movie's output holds
// the AVI's sound track and the sound system's output the menu music, sample for sample (once aligned)
// the core's own mix of "XCORVASTMENU.wav" on channel 1 at 0.25, read back by sox.
#include "sound/sound_device.h"
#include "tests/fixtures/avi_writer.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/virtual_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t firstSound(const std::vector<int16_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    return i;
}

// The core's mix of the menu music in this process: channel 1 at 0.25, flat, 16-bit stereo 22,050 Hz.
std::vector<int16_t> coreMenuMix(const std::string& root, int frames) {
    CTempTree tree;
    fs::copy(fs::path(root) / "sound", fs::path(tree.root()) / "sound");
    installFileHooks();
    resetSoundForTests();
    CTestSoundDriver driver;
    CPullDevice* pull = openPullDevice(driver, 16, 2, 22050, 2768);
    setSfxChannelVol(1, 0.25f);
    pushSfxOptions();
    setNextSfxChannel(1);
    setNextSfxFlags(kSfxFlagFlat);
    startSfx("XCORVASTMENU.wav");
    popSfxOptions(0);
    while (pull && int(pull->output.size()) < frames * 4)
        pollSound();
    std::vector<int16_t> out(size_t(frames) * 2);
    if (pull) std::memcpy(out.data(), pull->output.data(), out.size() * 2);
    resetSoundForTests();
    return out;
}
} // namespace

namespace {
// A program folder with the demo tree (a one-second movie) and the executable.
fs::path makeFolder(const std::string& name, SProgramTreeOptions& options) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::create_directories(root / "audio");
    options.movieFrames = 15;
    options.firstTimeFlag = 0; // no calibration screens before the title menu
    if (!writeProgramTree(root.string(), options)) return {};
    fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale");
    return root;
}

// Runs the program until the title menu has played its music for five seconds, then asks it to close.
// With an output file named, it also waits (a minute at most) until that file holds outputBytes: a sound
// device writes in real time, and a loaded machine can run it behind the program. False when the title
// menu never came; `status` is the exit status.
bool runToTitle(const fs::path& root, const std::vector<std::string>& environment, int* status,
                const fs::path& output = {}, uintmax_t outputBytes = 0) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        for (const std::string& e : environment)
            putenv(const_cast<char*>(e.c_str()));
        std::freopen((root / "first-stderr.txt").c_str(), "a", stderr);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool atTitle = false;
    for (int i = 0; i < 1200 && !atTitle; ++i) {
        atTitle = readAll(root / "stderr.txt").find("front end: title menu") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The headless dump is written at exit and holds what the program mixed meanwhile, which a loaded
    // machine slows: five seconds leave room for the music's silent start and half a second of it.
    if (atTitle) std::this_thread::sleep_for(std::chrono::seconds(5));
    for (int i = 0; atTitle && !output.empty() && i < 600; ++i) {
        std::error_code ec;
        if (fs::file_size(output, ec) >= outputBytes && !ec) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    int raw = 0;
    waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return atTitle;
}

// Half a second of the music after its silent start equals the core's mix from its first sound.
void expectMenuMusic(const fs::path& root, const std::vector<int16_t>& music) {
    const int frames = 11025;
    const std::vector<int16_t> expected = coreMenuMix(root.string(), 22050);
    const size_t start = firstSound(music), expectStart = firstSound(expected);
    ASSERT_LT(start, music.size());
    ASSERT_GE(music.size() - start, size_t(frames) * 2);
    EXPECT_TRUE(std::equal(music.begin() + long(start), music.begin() + long(start) + frames * 2,
                           expected.begin() + long(expectStart)));
}
} // namespace

TEST(SoundEndToEnd, HeadlessDumpHoldsTheMovieSoundAndTheMenuMusic) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    SProgramTreeOptions options;
    const fs::path root = makeFolder("sound-e2e", options);
    ASSERT_FALSE(root.empty());
    int status = -1;
    const std::string dump = "MORVALE_AUDIO_DUMP=" + (root / "audio").string();
    ASSERT_TRUE(runToTitle(root, {"MORVALE_HEADLESS=1", dump}, &status)) << readAll(root / "stderr.txt");
    EXPECT_EQ(status, 0);

    // The movie's output: its whole sound track.
    const SAviMovie movie =
        testPatternMovie(options.movieWidth, options.movieHeight, options.movieFramesPerSecond,
                         options.movieFrames, options.movieAudioRate);
    EXPECT_EQ(soxSamples((root / "audio" / "output-0.wav").string()), movie.audio);
    // The sound system's output: after its silent start, the core's mix of the music.
    expectMenuMusic(root, soxSamples((root / "audio" / "output-1.wav").string()));
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

// The same with the SDL2 window under a virtual X display and SDL2's disk driver: the raw file the
// driver wrote, read by sox as 16-bit stereo 22,050 Hz, holds the music.
TEST(SoundEndToEnd, WindowWithTheDiskDriverPlaysTheMenuMusic) {
    if (std::system("command -v sox >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox or Xvfb missing";
    SProgramTreeOptions options;
    const fs::path root = makeFolder("sound-xvfb", options);
    ASSERT_FALSE(root.empty());
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    int status = -1;
    const bool reached =
        runToTitle(root,
                   {"MORVALE_HEADLESS=0", "DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                    "SDL_DISKAUDIOFILE=" + (root / "sdl.raw").string(), "ASAN_OPTIONS=detect_leaks=0"},
                   &status, root / "sdl.raw", 22050 * 2 * 2 * 2); // two seconds of 16-bit stereo
    display.stop();
    ASSERT_TRUE(reached) << readAll(root / "stderr.txt") << readAll(root / "first-stderr.txt");
    EXPECT_EQ(status, 0);
    expectMenuMusic(
        root, soxSamples((root / "sdl.raw").string(), "-t raw -r 22050 -e signed-integer -b 16 -c 2 -L"));
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
}
