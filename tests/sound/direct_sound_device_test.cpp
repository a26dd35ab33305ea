// The device of the mixing library: its conversions and error texts, its block sizes, and its software
// road heard through the library's "wave" backend and read back with sox.
#include "platform/audio.h"
#include "sound/direct_sound_device.h"
#include "sound_test_support.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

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

// The library reads its configuration once per process: this is the one test that opens it.
TEST_F(SoundCoreTest, SoftwareRoadThroughTheWaveBackendPlaysTheCoreMix) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    const std::string out = tree.root() + "/openal.wav";
    tree.write("alsoft.conf",
               "[general]\ndrivers = wave\nfrequency = 22050\nchannels = stereo\nsample-type = int16\n"
               "dither = false\noutput-limiter = false\nhrtf = false\n[wave]\nfile = " +
                   out + "\n");
    setenv("ALSOFT_CONF", (tree.root() + "/alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (tree.root() + "/sdl.raw").c_str(), 1);
    platform::setAudioBackend(platform::AudioBackend::Sdl);
    writeSound("noise.wav", wavFile(pcm16Bytes(noise16(22050 * 2, 1, 11))));

    // The core's own mix of the noise, for comparison.
    CPullDevice* pull = openPullDevice(driver, 16, 2, 22050, 1392);
    ASSERT_NE(pull, nullptr);
    startSfx2D("noise.wav");
    while (pull->output.size() < size_t(22050) * 4)
        pollSound();
    const std::vector<uint8_t> reference = pull->output;
    resetSoundForTests();

    // The machine's list: the mixing library's default device is kind 1 and the primary one.
    setSoundDeviceDriver(nullptr);
    int found = -1;
    for (int i = 0; i < getNumSoundDevices() && found < 0; ++i) {
        SSoundDeviceInfo info;
        getSoundDeviceInfo(i, &info);
        if (info.kind == 1) {
            found = i;
            EXPECT_STREQ(info.name, "DirectSound: Default");
            EXPECT_EQ(info.primary, 1);
            EXPECT_EQ(info.hwLevel, 0);
        }
    }
    ASSERT_GE(found, 0);
    resetSoundForTests();

    DirectSoundDevice* device = nullptr;
    driver.outputs = {SSoundDeviceInfo()};
    driver.outputs[0].kind = 1;
    driver.open = [&device](int, int index) {
        device = DirectSoundDevice::open(index);
        if (device) device->runThread = false;
        return device;
    };
    setSoundDeviceDriver(&driver);
    ASSERT_TRUE(setSoundOutputMode(16, 2, 22050) && openSoundDevice() && startSound());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->blockSamples(), 1392);
    EXPECT_NEAR(device->threadPeriod(), 0.0315646, 1e-6); // half of 1392 frames at 22,050 Hz
    ASSERT_NE(startSfx2D("noise.wav"), 0);
    // The library plays in its own time: pass after pass until 1.8 s of the noise has been mixed.
    for (int i = 0; i < 20000 && getSfxPlaybackPos(getFirstSfxHandle(), kSfxPosSeconds) < 1.8; ++i) {
        pollSound();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(closeSoundDevice(), 1);
    platform::setAudioBackend(platform::AudioBackend::Auto);
    for (const char* name : {"ALSOFT_CONF", "ALSOFT_DRIVERS", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"})
        unsetenv(name);

    const std::string raw = tree.root() + "/openal.raw";
    ASSERT_EQ(std::system(("sox '" + out + "' -t raw -e signed-integer -b 16 -L '" + raw + "'").c_str()), 0);
    const std::string heard = readAll(raw);
    auto firstSound = [](const uint8_t* p, size_t n) {
        size_t i = 0;
        while (i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 0)
            i += 4;
        return i;
    };
    const auto* h = reinterpret_cast<const uint8_t*>(heard.data());
    const size_t start = firstSound(h, heard.size()),
                 refStart = firstSound(reference.data(), reference.size());
    const size_t compare = size_t(11025) * 4; // half a second
    ASSERT_GE(heard.size(), start + compare);
    EXPECT_EQ(std::memcmp(h + start, reference.data() + refStart, compare), 0);
}

} // namespace
