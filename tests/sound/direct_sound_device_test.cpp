// The device of the mixing library: its conversions and error texts, its block sizes, its software road
// and its hardware voices at levels 1 and 2 heard through the library's "wave" backend and read back
// with sox.
#include "platform/audio.h"
#include "sound/direct_sound_device.h"
#include "sound_test_support.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

TEST(DirectSoundValues, DecibelsBalanceAndFrequency) {
    struct Volume {
        float v;
        int db;
    };
    for (const Volume& c :
         {Volume{0.5f, -603}, {0.25f, -1205}, {0, -10000}, {1.5f, 0}, {1, 0}, {1e-9f, -10000}})
        EXPECT_EQ(volumeToHundredthsDb(c.v), c.db) << c.v;
    struct Balance {
        float g0, g1;
        int b;
    };
    for (const Balance& c :
         {Balance{0.25f, 1, 1204}, {1, 0.25f, -1205}, {0, 1, 10000}, {1, 0, -10000}, {1, 1, 0}})
        EXPECT_EQ(balanceHundredthsDb(c.g0, c.g1), c.b) << c.g0 << " " << c.g1;
    EXPECT_EQ(clampFrequency(50), 100);
    EXPECT_EQ(clampFrequency(200000), 100000);
    EXPECT_EQ(clampFrequency(22050.9), 22050);
}

TEST(DirectSoundValues, ErrorTextsAndBlockSizes) {
    EXPECT_STREQ(dsErrorText(0x88780064), "DSERR_BADFORMAT: The specified wave format is not supported.");
    EXPECT_STREQ(dsErrorText(0), "DS_OK: The request completed successfully.");
    EXPECT_STREQ(dsErrorText(0x88780078), "DSERR_NODRIVER: No sound driver is available for use.");
    EXPECT_STREQ(dsErrorText(0x12345678), "DSERR_ELIFINO: Unknown error status code.");
    struct Case {
        float latency;
        int rate, block;
    };
    for (const Case& c :
         {Case{0.5f, 22050, 1392}, {0.5f, 44100, 2768}, {0.05f, 22050, 144}, {2.0f, 44100, 11040}})
        EXPECT_EQ(DirectSoundDevice::blockSamplesFor(c.latency, c.rate), c.block)
            << c.latency << " " << c.rate;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The library reads its configuration once per process: every test here shares one, whose "wave"
// backend writes what the library mixed to one file, written anew at each device open. The folder lives
// as long as the process.
const std::string& waveBackendOutput() {
    // Outlives the statics, for the exit handler.
    static std::string& folder =
        *new std::string((std::filesystem::temp_directory_path() / "morvale-openal-XXXXXX").string());
    static const std::string out = [] {
        if (!mkdtemp(folder.data())) return std::string();
        const std::string root = folder;
        std::ofstream(root + "/alsoft.conf")
            << "[general]\ndrivers = wave\nfrequency = 22050\nchannels = stereo\nsample-type = int16\n"
               "dither = false\noutput-limiter = false\nhrtf = false\n[wave]\nfile = "
            << root << "/openal.wav\n";
        setenv("ALSOFT_CONF", (root + "/alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        static const pid_t owner = getpid(); // a death test's forked child leaves the folder to its parent
        std::atexit([] {
            std::error_code ignored;
            if (getpid() == owner) std::filesystem::remove_all(folder, ignored);
        });
        return root + "/openal.wav";
    }();
    return out;
}

bool haveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// The core over the mixing library's device at a hardware acceleration setting, polled by the test.
class MixingDeviceTest : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        waveBackendOutput();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (tree.root() + "/sdl.raw").c_str(), 1);
        platform::setAudioBackend(platform::AudioBackend::Sdl);
    }
    void TearDown() override {
        resetSoundForTests();
        setSoundDeviceDriver(nullptr);
        platform::setAudioBackend(platform::AudioBackend::Auto);
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"})
            unsetenv(name);
        SoundCoreTest::TearDown();
    }
    // Opens and starts the library's default device; null when that fails.
    DirectSoundDevice* openMixing(int accel) {
        enableHwSoundMixing(accel);
        device = nullptr;
        driver.outputs = {SSoundDeviceInfo()};
        driver.outputs[0].kind = 1;
        driver.open = [this](int, int index) {
            device = DirectSoundDevice::open(index);
            if (device) device->runThread = false;
            return device;
        };
        setSoundDeviceDriver(&driver);
        if (!setSoundOutputMode(16, 2, 22050) || !openSoundDevice() || !startSound()) return nullptr;
        return device;
    }
    // The library plays in its own time: the core is polled for that long.
    static void playFor(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            pollSound();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Closes the device and answers what the library wrote, as 16-bit stereo frames.
    std::vector<int16_t> heard() {
        EXPECT_EQ(closeSoundDevice(), 1);
        const std::string raw = tree.root() + "/heard.raw";
        EXPECT_EQ(
            std::system(("sox '" + waveBackendOutput() + "' -t raw -e signed-integer -b 16 -L '" + raw + "'")
                            .c_str()),
            0);
        const std::string bytes = readAll(raw);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // The energy of each channel over the frames [from, to) of interleaved stereo.
    static std::pair<double, double> energy(const std::vector<int16_t>& s, size_t from, size_t to) {
        double e[2] = {0, 0};
        for (size_t f = from; f < to && 2 * f + 1 < s.size(); ++f)
            for (int c = 0; c < 2; ++c)
                e[c] += double(s[2 * f + size_t(c)]) * s[2 * f + size_t(c)];
        return {e[0], e[1]};
    }
    static size_t firstSound(const std::vector<int16_t>& s) {
        size_t f = 0;
        while (2 * f + 1 < s.size() && std::abs(s[2 * f]) < 8 && std::abs(s[2 * f + 1]) < 8)
            ++f;
        return f;
    }

    DirectSoundDevice* device = nullptr;
};

TEST_F(MixingDeviceTest, SoftwareRoadThroughTheWaveBackendPlaysTheCoreMix) {
    if (!haveSox()) GTEST_SKIP() << "sox missing";
    writeSound("noise.wav", wavFile(pcm16Bytes(noise16(22050 * 2, 1, 11))));

    // The core's own mix of the noise, for comparison.
    CPullDevice* pull = openPullDevice(driver, 16, 2, 22050, 1392);
    ASSERT_NE(pull, nullptr);
    startSfx2D("noise.wav");
    while (pull->output.size() < size_t(22050) * 4)
        pollSound();
    const std::vector<uint8_t> reference = pull->output;
    resetSoundForTests();

    // The machine's list: the mixing library's default device is kind 1, the primary one, and places
    // voices in 3D.
    setSoundDeviceDriver(nullptr);
    int found = -1;
    for (int i = 0; i < getNumSoundDevices() && found < 0; ++i) {
        SSoundDeviceInfo info;
        getSoundDeviceInfo(i, &info);
        if (info.kind == 1) {
            found = i;
            EXPECT_STREQ(info.name, "DirectSound: Default");
            EXPECT_EQ(info.primary, 1);
            EXPECT_EQ(info.hwLevel, 2);
        }
    }
    ASSERT_GE(found, 0);
    resetSoundForTests();

    // With hardware acceleration off the device streams the core's mix.
    ASSERT_NE(openMixing(0), nullptr);
    EXPECT_EQ(getHwSoundMixingLevel(), 0);
    EXPECT_EQ(device->blockSamples(), 1392);
    EXPECT_NEAR(device->threadPeriod(), 0.0315646, 1e-6); // half of 1392 frames at 22,050 Hz
    ASSERT_NE(startSfx2D("noise.wav"), 0);
    for (int i = 0; i < 20000 && getSfxPlaybackPos(getFirstSfxHandle(), kSfxPosSeconds) < 1.8; ++i) {
        pollSound();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<int16_t> samples = heard();
    const auto* h = reinterpret_cast<const uint8_t*>(samples.data());
    const size_t bytes = samples.size() * 2;
    auto firstByte = [](const uint8_t* p, size_t n) {
        size_t i = 0;
        while (i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 0)
            i += 4;
        return i;
    };
    const size_t start = firstByte(h, bytes), refStart = firstByte(reference.data(), reference.size());
    const size_t compare = size_t(11025) * 4; // half a second
    ASSERT_GE(bytes, start + compare);
    EXPECT_EQ(std::memcmp(h + start, reference.data() + refStart, compare), 0);
}

// A voice beside the listener is louder in the ear on its side, at level 1 (the core's ear gains as a
// balance) and at level 2 (the library places it); the side is the one the core's own mix favours.
TEST_F(MixingDeviceTest, AVoiceBesideTheListenerIsLouderOnItsSide) {
    if (!haveSox()) GTEST_SKIP() << "sox missing";
    writeSound("hum.wav", wavFile(pcm16Bytes(noise16(22050 * 3, 1, 5))));
    const float front[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows right, up, front
    setListenerOrientation(front);

    // Which output channel the core's mix gives a voice on the listener's right.
    CPullDevice* pull = openPullDevice(driver, 16, 2, 22050, 1392);
    ASSERT_NE(pull, nullptr);
    ASSERT_NE(startSfxAt("hum.wav", 10, 0, 0), 0);
    while (pull->output.size() < size_t(22050) * 4)
        pollSound();
    std::vector<int16_t> reference(pull->output.size() / 2);
    std::memcpy(reference.data(), pull->output.data(), reference.size() * 2);
    const auto [refLeft, refRight] = energy(reference, 0, reference.size() / 2);
    const int rightEar = refRight > refLeft ? 1 : 0;
    resetSoundForTests();
    setListenerOrientation(front);

    for (int level : {1, 2})
        for (double side : {10.0, -10.0}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", x " + std::to_string(side));
            ASSERT_NE(openMixing(level), nullptr);
            EXPECT_EQ(getHwSoundMixingLevel(), level);
            EXPECT_EQ(device->blockSamples(), 0);
            const SfxHandle handle = startSfxAt("hum.wav", side, 0, 0);
            ASSERT_NE(handle, 0u);
            SfxOptions options;
            ASSERT_TRUE(getSfxOptions(handle, &options));
            playFor(0.8);
            EXPECT_EQ(isSfxPlaying(handle), 1);
            EXPECT_GT(getSfxPlaybackPos(handle, kSfxPosSeconds), 0.3); // the library's cursor comes back
            const std::vector<int16_t> samples = heard();
            const size_t start = firstSound(samples);
            const auto [e0, e1] = energy(samples, start, start + 11025);
            const double near = side > 0 ? (rightEar ? e1 : e0) : (rightEar ? e0 : e1);
            const double far = side > 0 ? (rightEar ? e0 : e1) : (rightEar ? e1 : e0);
            EXPECT_GT(near, 0.0);
            if (level == 1) {
                // The ears' gains at 9.5 and 10.5 units differ by a tenth: a lean, not a hard pan.
                EXPECT_GT(near, 1.1 * far);
                EXPECT_LT(near, 4 * far);
            } else {
                // Placed square to the listener's side.
                EXPECT_GT(near, 4 * far);
            }
            resetSoundForTests();
            setListenerOrientation(front);
        }
}

// EFX reverb leaves a tail after a short burst; with the reverb's volume at 0 the burst ends dry.
TEST_F(MixingDeviceTest, ReverbLeavesATailAfterAShortBurst) {
    if (!haveSox()) GTEST_SKIP() << "sox missing";
    writeSound("burst.wav", wavFile(pcm16Bytes(noise16(2205, 1, 9)))); // 0.1 s
    double tails[2] = {0, 0};
    for (int wet : {0, 1}) {
        ASSERT_NE(openMixing(2), nullptr);
        setSoundReverb(float(wet), 2.0f, 1.0f);
        ASSERT_NE(startSfx2D("burst.wav"), 0u);
        playFor(1.0);
        const std::vector<int16_t> samples = heard();
        const size_t start = firstSound(samples);
        ASSERT_LT(start, samples.size() / 2);
        // From 0.2 s to 0.6 s after the burst began: well after its own end.
        const auto [e0, e1] = energy(samples, start + 4410, start + 13230);
        tails[wet] = e0 + e1;
        resetSoundForTests();
    }
    EXPECT_LT(tails[0], 1e3);
    EXPECT_GT(tails[1], 1e5);
}

// Voices of one sample share its buffer; killing the first leaves the second playing; a 31st voice is
// refused and its start fails.
TEST_F(MixingDeviceTest, VoicesShareTheirSampleAndThirtyAtMostPlay) {
    writeSound("loop.wav", wavFile(pcm16Bytes(noise16(22050, 1, 3))));
    writeSound("loop.klp", klpFile());
    ASSERT_NE(openMixing(2), nullptr);
    const SfxHandle first = startSfx2D("loop.wav");
    const SfxHandle second = startSfx2D("loop.wav");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(device->voiceSource(1), device->voiceSource(2));
    EXPECT_EQ(device->voiceSample(1), device->voiceSample(2));
    ASSERT_NE(device->voiceState(2), nullptr);
    EXPECT_TRUE(device->voiceState(2)->looping);
    EXPECT_EQ(killSfx(first), 1);
    EXPECT_EQ(device->voiceSource(1), 0u);
    playFor(0.05);
    EXPECT_EQ(isSfxPlaying(second), 1);
    std::vector<SfxHandle> more;
    for (int i = 0; i < 29; ++i)
        more.push_back(startSfx2D("loop.wav"));
    for (SfxHandle h : more)
        EXPECT_NE(h, 0u);
    EXPECT_EQ(startSfx2D("loop.wav"), 0u);
    EXPECT_TRUE(logged("DirectSoundDevice::allocateSfx - no free buffers"));
    EXPECT_EQ(getNumActiveSfx(), 30);
}

} // namespace

namespace {
// A sample too long to hold whole streams through its voice's buffer while the library plays it: the
// refills reach the playing buffer and the sound goes on past the first fill.
TEST_F(MixingDeviceTest, AStreamedSampleRefillsItsPlayingBuffer) {
    if (!haveSox()) GTEST_SKIP() << "sox missing";
    const std::vector<int16_t> source = noise16(kWholeSampleLimit / 2 + 22050, 1, 4);
    writeSound("long.wav", wavFile(pcm16Bytes(source)));
    ASSERT_NE(openMixing(2), nullptr);
    const SfxHandle handle = startSfx2D("long.wav");
    ASSERT_NE(handle, 0u);
    playFor(2.5);
    EXPECT_EQ(isSfxPlaying(handle), 1);
    for (const std::string& line : soundLines())
        EXPECT_EQ(line.find("DirectSux"), std::string::npos) << line;
    const std::vector<int16_t> samples = heard();
    const size_t start = firstSound(samples);
    // Each tenth of a second up to 2.2 s carries sound.
    for (size_t tenth = 0; tenth < 22; ++tenth) {
        const auto [e0, e1] = energy(samples, start + tenth * 2205, start + (tenth + 1) * 2205);
        EXPECT_GT(e0 + e1, 1e9) << "at " << tenth / 10.0 << " s";
    }
    // Past the 2 s ring the voice plays the refilled frames, not what the ring held before.
    auto correlation = [&](size_t heardFrom, size_t sourceFrom) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < 2205; ++i) {
            const double x = samples[2 * (heardFrom + i)], y = source[sourceFrom + i];
            xy += x * y, xx += x * x, yy += y * y;
        }
        return xy / std::sqrt(xx * yy);
    };
    const size_t at = 22050 * 21 / 10;
    ASSERT_GT(samples.size() / 2, start + at + 2205);
    EXPECT_GT(correlation(start + at, at), 0.9);
    EXPECT_LT(std::abs(correlation(start + at, at - 44100)), 0.3);
}
} // namespace
