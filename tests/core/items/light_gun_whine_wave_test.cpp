// The light gun's whine through the real sound layer and the machine's block output on the headless audio
// bottom, dumped as WAV (MORVALE_AUDIO_DUMP): sox's rough frequency of the 440 Hz loop rises from about
// 220 Hz (pitch 0.5) just after a discharge to about 1100 Hz (pitch 2.5) once the gun is full.
#include "core/items/light_gun.h"
#include "core/model/keyframed_manager.h"
#include "core/sound/sound.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/sound/sound_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class LightGunWhineWave : public SoundCoreTest {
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
        flushKeyFramedModels();
        SoundCoreTest::TearDown();
        platform::setManualClock(false);
        platform::clearHeadlessAudioOutputs();
        platform::setAudioBackend(platform::AudioBackend::Auto);
    }
    // sox's rough frequency of the dump's left channel over `length` seconds from `from`.
    static double roughFrequency(const std::string& wav, double from, double length) {
        char command[512];
        std::snprintf(command, sizeof command, "sox '%s' -n remix 1 trim %.3f %.3f stat 2>&1", wav.c_str(),
                      from, length);
        std::FILE* pipe = popen(command, "r");
        if (!pipe) return -1.0;
        char line[256];
        double hz = -1.0;
        while (std::fgets(line, sizeof line, pipe))
            std::sscanf(line, "Rough   frequency: %lf", &hz);
        pclose(pipe);
        return hz;
    }
    static double soxLength(const std::string& wav) {
        std::FILE* pipe = popen(("soxi -D '" + wav + "' 2>/dev/null").c_str(), "r");
        if (!pipe) return -1.0;
        double length = -1.0;
        if (std::fscanf(pipe, "%lf", &length) != 1) length = -1.0;
        pclose(pipe);
        return length;
    }
    std::string dump_;

  private:
    bool hadDump_ = false;
    std::string savedDump_;
};

TEST_F(LightGunWhineWave, SoxHearsTheWhineRiseFromHalfToTwoAndAHalfTimesItsPitch) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    ASSERT_TRUE(fixture::writeFireWeaponModels(tree.root()));
    ASSERT_TRUE(fixture::writeFireWeaponSounds(tree.root()));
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
    CLightGun* gun = new CLightGun;
    gun->setup();
    gun->weaponState = 2;
    // 30 frames a second for 5 s: full for 2 s, then discharged (no batteries: full again 2 s later).
    const float dt = 1.0f / 30.0f;
    int64_t mixed = 0;
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 60) gun->charge = 0.0f;
        gun->process(dt);
        const int64_t until = int64_t(frame + 1) * 22050 / 30;
        while (mixed < until) {
            platform::stepClock(int64_t(block) * 1000000000 / 22050);
            pollSound();
            mixed += block;
        }
    }
    destroyActor(gun);
    resetSoundForTests(); // closes the output: the dump is written
    std::string wav;
    for (const auto& entry : fs::directory_iterator(dump_))
        wav = entry.path().string();
    ASSERT_FALSE(wav.empty()) << "no dump";
    // The dump ends with the last frame (3 s after the discharge). Just after the discharge the pitch is 0.5
    // to 0.7 (220 to 310 Hz), at the end 2.5 (1100 Hz); sox's rough figure reads about a tenth high.
    const double length = soxLength(wav);
    ASSERT_GT(length, 3.5);
    const double early = roughFrequency(wav, length - 2.95, 0.15);
    const double late = roughFrequency(wav, length - 0.6, 0.5);
    EXPECT_GT(early, 200.0) << wav;
    EXPECT_LT(early, 400.0) << wav;
    EXPECT_NEAR(late, 1100.0, 150.0) << wav;
}

} // namespace
