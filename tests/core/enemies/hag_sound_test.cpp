// The hag's healing sound on the real sound layer: it starts part-way through its sample and, while it
// plays, no second one starts.
#include "core/enemies/hag.h"

#include "core/math/random.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "tests/sound/sound_test_support.h"

namespace {

class HagSound : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        // Two seconds: long enough to start anywhere in it and still play on for many steps.
        writeSound("hagheal01L.wav", wavFile(pcm16Bytes(noise16(44100, 1))));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
        setRandomSeed(7);
    }
    void TearDown() override {
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
};

TEST_F(HagSound, OneHealingSoundAtATimeFromPartWay) {
    CHag hag;
    hag.hitPoints = 20.0f;
    hag.thinkExtra(1.0f / 30.0f);
    const SfxHandle first = hag.healSound;
    ASSERT_NE(first, 0);
    SfxOptions options;
    ASSERT_TRUE(getSfxOptions(first, &options));
    EXPECT_GT(options.startPos, 0.0); // a voice keeps its play position in samples
    EXPECT_LT(options.startPos, 44100.0);
    EXPECT_EQ(options.posPtr, &hag.position.x); // it follows her
    for (int i = 0; i < 20; ++i) {
        pollSound();
        hag.thinkExtra(1.0f / 30.0f);
        if (isSfxPlaying(first)) EXPECT_EQ(hag.healSound, first) << i;
    }
    // Stopped, the next step starts a new one.
    killSfx(first);
    hag.hitPoints = 20.0f;
    hag.thinkExtra(1.0f / 30.0f);
    EXPECT_NE(hag.healSound, first);
    EXPECT_NE(hag.healSound, 0);
}

} // namespace
