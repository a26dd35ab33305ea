// A tommy-gun burst through the real sound layer and the machine's block output on the headless audio
// bottom, dumped as WAV (MORVALE_AUDIO_DUMP): sox reads the loop's clicks back 0.09 to 0.112 s apart (its
// 0.1 s at a pitch of 0.9 to 1.111 drawn anew each frame), then the tail's across the join, none missing and
// none doubled.
#include "core/items/tommy_gun.h"
#include "core/model/keyframed_manager.h"
#include "core/sound/sound.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/sound/sound_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TommyBurstWave : public SoundCoreTest {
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
    std::string dump_;

  private:
    bool hadDump_ = false;
    std::string savedDump_;
};

TEST_F(TommyBurstWave, SoxHearsTheLoopsClicksEvenlyWhileThePitchWanders) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
    ASSERT_TRUE(fixture::writeGunModels(tree.root()));
    ASSERT_TRUE(fixture::writeGunSounds(tree.root()));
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
    CTommyGun* gun = new CTommyGun;
    gun->setup();
    gun->ammoCount = 100;
    // 30 frames a second: the trigger held for 0.8 s, then released for 1.7 s (the output starts late).
    const float dt = 1.0f / 30.0f;
    int64_t mixed = 0;
    for (int frame = 0; frame < 75; ++frame) {
        if (frame < 24) gun->fire();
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
    // A click begins where a loud sample follows at least 0.05 s of quiet; its peak over its 40 samples
    // tells the loop's clicks from the tail's (half as loud).
    struct SClick {
        double at;
        bool tail;
    };
    std::vector<SClick> clicks;
    int loudest = 0;
    long quietSince = -100000;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) < 200) continue;
        if (long(i) - quietSince > 1100) {
            int peak = 0;
            for (size_t k = i; k < i + 40 && k < left.size(); ++k)
                peak = std::max(peak, std::abs(int(left[k])));
            loudest = std::max(loudest, peak);
            clicks.push_back({double(i) / 22050.0, double(peak) < 0.75 * loudest});
        }
        quietSince = long(i);
    }
    ASSERT_GE(clicks.size(), 2u);
    for (size_t i = 1; i < clicks.size(); ++i) {
        EXPECT_GE(clicks[i].at - clicks[i - 1].at, 0.09 - 0.002) << "click " << i;
        EXPECT_LE(clicks[i].at - clicks[i - 1].at, 0.112 + 0.002) << "click " << i;
        EXPECT_FALSE(clicks[i - 1].tail && !clicks[i].tail) << "a loop click after the tail, click " << i;
    }
    // The loop ran 25 frames (24 held, the burst's last frame): eight or nine clicks, then the tail's one or
    // two, the first of them a shot after the loop's last: no gap and none doubled across the join.
    const auto tails = std::count_if(clicks.begin(), clicks.end(), [](const SClick& c) { return c.tail; });
    EXPECT_GE(tails, 1);
    EXPECT_LE(tails, 2);
    EXPECT_GE(clicks.size() - size_t(tails), 8u);
    EXPECT_LE(clicks.size() - size_t(tails), 10u);
}

} // namespace
