// A footstep through the real sound layer and the machine's block output on the headless audio bottom,
// whose queued bytes go to a WAV file (MORVALE_AUDIO_DUMP): sox reads the file back and finds the step's
// sound after the blocks queued before it started, whole, at its own pitch, with silence before it.
#include "core/actor/actor.h"
#include "core/items/pickups.h"
#include "core/sound/sound.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"
#include "tests/sound/sound_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What sox prints for a stretch of the file's left channel (`trim` arguments in samples).
std::string soxStat(const std::string& wav, long start, long length) {
    const std::string command = "sox '" + wav + "' -n remix 1 trim " + std::to_string(start) + "s " +
                                std::to_string(length) + "s stat 2>&1";
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The value of one line of sox's stat ("Maximum amplitude:" and the like); -1 when missing.
double statValue(const std::string& stat, const std::string& label) {
    const size_t at = stat.find(label);
    if (at == std::string::npos) return -1;
    return std::atof(stat.c_str() + at + label.size());
}

class FootstepWave : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        platform::setAudioBackend(platform::AudioBackend::Headless);
        platform::setManualClock(true);
        platform::clearHeadlessAudioOutputs();
        const char* old = std::getenv("MORVALE_AUDIO_DUMP");
        hadDump_ = old != nullptr;
        if (old) savedDump_ = old;
        dump_ = tree.root() + "/audio";
        fs::create_directories(dump_);
        setenv("MORVALE_AUDIO_DUMP", dump_.c_str(), 1);
        gSound.resetForTests();
    }
    void TearDown() override {
        if (hadDump_)
            setenv("MORVALE_AUDIO_DUMP", savedDump_.c_str(), 1);
        else
            unsetenv("MORVALE_AUDIO_DUMP");
        gSound.resetForTests();
        SoundCoreTest::TearDown();
        platform::setManualClock(false);
        platform::clearHeadlessAudioOutputs();
        platform::setAudioBackend(platform::AudioBackend::Auto);
    }
    std::string dump_;

  private:
    bool hadDump_ = false;
    std::string savedDump_;
};

TEST_F(FootstepWave, SoxFindsTheStepWhereItWasMixedAndWholeAfterIt) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    // Every surface's step is the same quiet 441 Hz cosine of 1,000 samples (its first sample is its peak,
    // so its start shows in the first sample).
    std::vector<int16_t> tone(1000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(
            std::lround(3000.0 * std::cos(2.0 * 3.14159265358979 * 441.0 * i / 22050.0)));
    const std::string step = wavFile(pcm16Bytes(tone));
    for (const char* surface : {"dirt", "rock", "wood", "leaves"})
        for (const char* n : {"01", "02"})
            writeSound(std::string("footstep") + surface + n + ".wav", step);
    // The machine's block output, 16-bit stereo at 22,050 Hz, polled here instead of by a thread.
    WavOutDevice* device = nullptr;
    driver.outputs = {SSoundDeviceInfo()};
    driver.open = [&device](int, int index) {
        device = WavOutDevice::open(index);
        if (device) device->runThread = false;
        return device;
    };
    setSoundDeviceDriver(&driver);
    ASSERT_TRUE(setSoundOutputMode(16, 2, 22050) && openSoundDevice());
    gSound.init();
    ASSERT_EQ(startSound(), 1);
    ASSERT_NE(device, nullptr);
    const int block = device->blockSamples();
    // Starting queued four blocks of silence; the step's voice can only join a block mixed after them.
    CVantorActor* walker = createActor("CKeyActor");
    ASSERT_NE(walker->playFootstep(1.0f), 0);
    const int64_t blockNanoseconds = int64_t(block) * 1000000000 / 22050;
    for (int i = 0; i < 16; ++i) {
        platform::stepClock(blockNanoseconds);
        pollSound();
    }
    destroyActor(walker);
    resetSoundForTests(); // closes the output: the dump is written
    std::string wav;
    for (const auto& entry : fs::directory_iterator(dump_))
        wav = entry.path().string();
    ASSERT_FALSE(wav.empty()) << "no dump";

    // The left channel as sox decodes it.
    const std::string raw = wav + ".raw";
    ASSERT_EQ(
        std::system(("sox '" + wav + "' -t raw -e signed-integer -b 16 -L '" + raw + "' remix 1").c_str()),
        0);
    std::FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> left;
    int16_t sample = 0;
    while (std::fread(&sample, sizeof sample, 1, file) == 1)
        left.push_back(sample);
    std::fclose(file);
    long first = -1, last = -1;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    ASSERT_GE(first, 0) << "the step is not in the output";
    // Not before the first block mixed after the start, and within the 16 blocks that followed.
    EXPECT_GE(first, 4L * block);
    EXPECT_LT(first, 20L * block);
    // All of it, at its own speed: 1,000 samples (the cosine's last one may round to 0).
    EXPECT_NEAR(last - first + 1, 1000, 1);
    const std::string during = soxStat(wav, first, 1000);
    EXPECT_GT(statValue(during, "Maximum amplitude:"), 0.01) << during;
    EXPECT_NEAR(statValue(during, "Rough   frequency:"), 441.0, 30.0) << during;
    EXPECT_EQ(statValue(soxStat(wav, 0, first), "Maximum amplitude:"), 0.0);
}

} // namespace
