// The real program, headless with MORVALE_AUDIO_DUMP, on the demo tree: the opening movie's output holds
// the AVI's sound track and the sound system's output the menu music, sample for sample (once aligned)
// the core's own mix of "XCORVASTMENU.wav" on channel 1 at 0.25, read back by sox.
#include "sound/sound_device.h"
#include "tests/fixtures/avi_writer.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/temp_tree.h"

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

// 16-bit samples of a WAV file as sox reads them.
std::vector<int16_t> soxSamples(const fs::path& wav) {
    const fs::path raw = wav.string() + ".raw";
    const std::string command =
        "sox '" + wav.string() + "' -t raw -e signed-integer -b 16 -L '" + raw.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = readAll(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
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

TEST(SoundEndToEnd, HeadlessDumpHoldsTheMovieSoundAndTheMenuMusic) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("sound-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::create_directories(root / "audio");
    SProgramTreeOptions options;
    options.movieFrames = 15; // one second
    ASSERT_TRUE(writeProgramTree(root.string(), options));
    fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale");

    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("MORVALE_HEADLESS", "1", 1);
        setenv("MORVALE_AUDIO_DUMP", (root / "audio").c_str(), 1);
        std::freopen((root / "first-stderr.txt").c_str(), "a", stderr);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The title menu starts the music; two more seconds let it play, then the window is asked to close.
    bool atTitle = false;
    for (int i = 0; i < 1200 && !atTitle; ++i) {
        atTitle = readAll(root / "stderr.txt").find("[seam] titleMenu") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (atTitle) std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(atTitle) << readAll(root / "stderr.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The movie's output: its whole sound track.
    const SAviMovie movie =
        testPatternMovie(options.movieWidth, options.movieHeight, options.movieFramesPerSecond,
                         options.movieFrames, options.movieAudioRate);
    EXPECT_EQ(soxSamples(root / "audio" / "output-0.wav"), movie.audio);

    // The sound system's output: after its silent start, the core's mix of the music.
    const std::vector<int16_t> music = soxSamples(root / "audio" / "output-1.wav");
    const int frames = 11025; // half a second
    const std::vector<int16_t> expected = coreMenuMix(root.string(), 22050);
    const size_t start = firstSound(music), expectStart = firstSound(expected);
    ASSERT_LT(start, music.size());
    ASSERT_GE(music.size() - start, size_t(frames) * 2);
    EXPECT_TRUE(std::equal(music.begin() + long(start), music.begin() + long(start) + frames * 2,
                           expected.begin() + long(expectStart)));
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
}
