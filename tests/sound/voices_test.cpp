// Per-block voice computation: the distance law, Doppler, the two ears, flat voices and fades.
#include "tests/sound/sound_test_support.h"

namespace {
// Checks the values the core works out for a single voice: gain and delay per ear, playback
// frequency and volume. The fixture writes v.wav and its settings, a test opens a pull device and
// starts the sound, and the results are read straight out of the voice's slot. Starting a sound
// already computes them, so several tests look without polling; the tests of changes over time
// call pollSound to have the voice computed afresh.
class Voices : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        writeSound("v.wav", wavFile(pcm16Bytes(std::vector<int16_t>(44100, 1000))));
        writeSound("v.klp", klpFile());
        writeSound("v.sfx", sfxText({"refDist = 20", "minDist = 5", "maxDist = 10000"}));
    }
    // The low six bits of a handle are its slot index. The reference is to the live slot, so later
    // polls and setters show through it.
    SfxSlot& voiceOf(SfxHandle h) { return gSfxSlots[h & 63]; }
    CPullDevice* device = nullptr;
};
} // namespace

TEST_F(Voices, GainFollowsReferenceOverDistanceWithinItsLimits) {
    device = openPullDevice(driver, 16, 1, 22050);
    const struct {
        // Gain is refDist over distance, with the distance first held between minDist and maxDist:
        // 20 / 100 = 0.2, a distance of 3 counts as 5 and gives 4, and 20000 counts as 10000 and
        // gives 0.002. The lower limit also keeps distance 0 from dividing by zero.
        double distance;
        float gain;
    } cases[] = {{100, 0.2f}, {20, 1.0f}, {3, 4.0f}, {0.5, 4.0f}, {0, 4.0f}, {20000, 0.002f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const SfxHandle h = startSfxAt("v.wav", 0, 0, c.distance);
        ASSERT_NE(h, 0);
        EXPECT_FLOAT_EQ(voiceOf(h).earGain[0], c.gain);
        EXPECT_EQ(voiceOf(h).earDelay[0], 0);
        killSfx(h);
    }
    // Channel volume and voice volume multiply in.
    setSfxChannelVol(0, 0.5f);
    setNextSfxVol(0.5f);
    const SfxHandle h = startSfxAt("v.wav", 0, 0, 100);
    // The distance gives 0.2, and the two volumes make it 0.2 * 0.5 * 0.5 = 0.05.
    EXPECT_FLOAT_EQ(voiceOf(h).earGain[0], 0.05f);
}

TEST_F(Voices, DopplerOfASourceComingCloser) {
    device = openPullDevice(driver, 16, 1, 22050);
    const struct {
        float speed;
        // The expected factor is 1 + speed / 1116.4, held between 0.25 and 4: -558.2 gives 0.5,
        // while 5000 would give 5.48 and is cut to 4.
        float effFreq;
    } cases[] = {{1116.4f, 2.0f}, {5000.0f, 4.0f}, {-558.2f, 0.5f}, {-5000.0f, 0.25f}, {0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        pushSfxOptions();
        setNextSfxPos(100, 0, 0);
        setNextSfxVel(-c.speed, 0, 0); // towards the listener at the origin
        const SfxHandle h = popSfxOptions(startSfx("v.wav"));
        ASSERT_NE(h, 0);
        EXPECT_NEAR(voiceOf(h).effFreq, c.effFreq, 1e-5);
        killSfx(h);
    }
    // A moving listener counts as well; so does the frequency factor.
    setListenerVel(1116.4f, 0, 0);
    pushSfxOptions();
    setNextSfxPos(100, 0, 0);
    setNextSfxFreq(1.5f);
    const SfxHandle h = popSfxOptions(startSfx("v.wav"));
    // The listener's approach gives a factor of 2, times the frequency factor 1.5.
    EXPECT_NEAR(voiceOf(h).effFreq, 3.0f, 1e-5);
}

TEST_F(Voices, StereoEarsPlaceASourceOnTheRight) {
    device = openPullDevice(driver, 16, 2, 22050);
    const SfxHandle h = startSfxAt("v.wav", 1000, 0, 0);
    lockSound();
    // The ear positions are refreshed before the voice is computed against them, both under the
    // sound lock.
    updateEarPositions();
    voiceOf(h).compute(0);
    unlockSound();
    const SfxSlot& v = voiceOf(h);
    EXPECT_GT(v.earGain[1], v.earGain[0]);
    EXPECT_EQ(v.earDelay[1], 0);
    // One unit of extra path takes 22050 / 1116.4 = 19.75 frames, hence 19 or 20 for the far ear.
    EXPECT_GE(v.earDelay[0], 19);
    EXPECT_LE(v.earDelay[0], 20);
    // The automatic distance delay is worked out and shown, not waited for.
    EXPECT_NEAR(v.options.startDelay, 1000 / 1116.4, 1e-4);
    EXPECT_EQ(v.waitFrames, 0);
}

TEST_F(Voices, FlatVoiceHasEqualGainsNoDelaysAndNoDoppler) {
    device = openPullDevice(driver, 16, 2, 22050);
    pushSfxOptions();
    setNextSfxPos(1000, 0, 0);
    // On a positioned voice this approach speed would push the frequency to its limit of 4.
    setNextSfxVel(-5000, 0, 0);
    setNextSfxVol(0.7f);
    const SfxHandle h = popSfxOptions(startSfx2D("v.wav"));
    const SfxSlot& v = voiceOf(h);
    EXPECT_FLOAT_EQ(v.earGain[0], 0.7f);
    EXPECT_FLOAT_EQ(v.earGain[1], 0.7f);
    EXPECT_EQ(v.earDelay[0], 0);
    EXPECT_EQ(v.earDelay[1], 0);
    EXPECT_FLOAT_EQ(v.effFreq, 1.0f);
    EXPECT_FLOAT_EQ(v.options.startDelay, 0.0f);
}

TEST_F(Voices, FollowedPositionIsCopiedEachComputation) {
    device = openPullDevice(driver, 16, 1, 22050);
    float where[3] = {0, 0, 100};
    const SfxHandle h = startSfxAtPtrFloat("v.wav", where);
    EXPECT_FLOAT_EQ(voiceOf(h).earGain[0], 0.2f);
    where[2] = 40;
    pollSound();
    // The new distance of 40 gives 20 / 40. The array is read again through the pointer at the
    // poll, so it has to outlive the polling.
    EXPECT_FLOAT_EQ(voiceOf(h).earGain[0], 0.5f);
    SfxOptions o;
    getSfxOptions(h, &o);
    EXPECT_DOUBLE_EQ(o.pos[2], 40);
}

TEST_F(Voices, CompletedFadeHoldsItsTarget) {
    device = openPullDevice(driver, 16, 1, 22050);
    const SfxHandle h = startSfx2D("v.wav");
    fadeSfx(h, 0.25f, 0.1f, 0);
    pollSound();
    pollSound(); // two blocks: 0.186 s
    EXPECT_EQ(isSfxPlaying(h), 1);
    EXPECT_FLOAT_EQ(voiceOf(h).options.volume, 0.25f);
    setSfxVol(h, 1.0f);
    EXPECT_FLOAT_EQ(voiceOf(h).options.volume, 1.0f);
    // The setter's 1.0 lasts only until the voice is computed again: a finished fade keeps writing
    // its target.
    for (int i = 0; i < 3; ++i)
        pollSound();
    EXPECT_FLOAT_EQ(voiceOf(h).options.volume, 0.25f);
    // A new fade replaces the target.
    fadeSfx(h, 0.5f, 0.0f, 0);
    for (int i = 0; i < 3; ++i)
        pollSound();
    EXPECT_FLOAT_EQ(voiceOf(h).options.volume, 0.5f);
}

TEST_F(Voices, TraceLinesOfAVoice) {
    device = openPullDevice(driver, 16, 1, 22050);
    const SfxHandle h = startSfxAt("v.wav", 0, 0, 100);
    setSfxDebug(h, 1);
    soundLines().clear();
    SfxOptions o;
    // With the collected lines just cleared, the trace checked below has to come from this call.
    getSfxOptions(h, &o);
    EXPECT_TRUE(logged("trace:SFXDBG: sample = v.wav\n"));
    EXPECT_TRUE(logged("trace:  doppler (clamped) =  1.00\n"));
    // The gain of 0.2 is traced on a scale of 32768: 0.2 * 32768 = 6553.6.
    EXPECT_TRUE(logged("trace:  channelVol[0] = 6553.60\n"));
    EXPECT_TRUE(logged("trace:  effFreq =  1.00\n"));
    soundLines().clear();
    killSfx(h);
    EXPECT_TRUE(logged("trace:Killing sfx v.wav\n"));
}
