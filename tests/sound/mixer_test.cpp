// The software mixer, sample-exact: sounds started with startSfx and mixed through pollSound reach a
// pull device equal to an independent rendering (nearest lower source frame, gain, the conversion
// table).
#include <unistd.h>

#include <cmath>

#include "tests/sound/sound_test_support.h"

namespace {
// The expected 16-bit output of one source value at a linear gain.
int rendered16(int value, float gain) {
    // The scale `gain / 32768` is rounded to float first, the product is a float too, and only the
    // result widens to double. Doing this in double throughout could move a value across an output
    // step and break the exact comparisons below.
    return out16(double(float(value) * (gain / 32768.0f)));
}
// Bytes are unsigned around a midpoint of 128, so 128 gives 0, 0 gives -gain and 255 gives 127/128
// of the gain.
int rendered8(int byte, float gain) {
    return out16(double(float(byte - 128) * (gain / 128.0f)));
}

class Mixer : public SoundCoreTest {
  protected:
    // A failed ASSERT here returns from this helper only, so the calling test would carry on with
    // a null `device`.
    void open(int channels, int rate = 22050, int bits = 16) {
        device = openPullDevice(driver, bits, channels, rate);
        ASSERT_NE(device, nullptr);
    }
    // At 22,050 Hz each pass delivers 1392 frames, while the mixer works in blocks of 2048. Four
    // passes thus deliver 5568 frames but mix three blocks, 6144 frames. Checks on output count
    // passes; checks on voice state count blocks.
    void pull(int passes) {
        for (int i = 0; i < passes; ++i)
            pollSound();
    }
    CPullDevice* device = nullptr;
};
} // namespace

TEST_F(Mixer, StereoKeepsItsLeftOnOutputZero) {
    // 3000 interleaved frames: frame j has its left sample at 2j and its right at 2j + 1.
    const std::vector<int16_t> src = noise16(3000, 2);
    writeSound("st.wav", wavFile(pcm16Bytes(src), [] {
                   SWavOptions o;
                   o.channels = 2;
                   return o;
               }()));
    open(2);
    ASSERT_NE(startSfx2D("st.wav"), 0);
    pull(3);
    const std::vector<int> left = device->channel(0), right = device->channel(1);
    ASSERT_EQ(left.size(), 3u * 1392);
    for (int j = 0; j < 3000; ++j) {
        ASSERT_EQ(left[size_t(j)], rendered16(src[size_t(j) * 2], 1.0f)) << j;
        ASSERT_EQ(right[size_t(j)], rendered16(src[size_t(j) * 2 + 1], 1.0f)) << j;
    }
    // Three passes give 4176 frames, so the last 1176 lie past the end of the sound and must be
    // silent.
    for (size_t j = 3000; j < left.size(); ++j)
        ASSERT_EQ(left[j], 0) << j;
}

TEST_F(Mixer, EightBitMonoGoesToBothOutputs) {
    const std::vector<uint8_t> src = noise8(2000, 1);
    SWavOptions o;
    o.bits = 8;
    writeSound("m8.wav", wavFile(pcm8Bytes(src), o));
    open(2);
    ASSERT_NE(startSfx2D("m8.wav"), 0);
    pull(2);
    for (int c = 0; c < 2; ++c) {
        const std::vector<int> out = device->channel(c);
        for (int j = 0; j < 2000; ++j)
            ASSERT_EQ(out[size_t(j)], rendered8(src[size_t(j)], 1.0f)) << c << " " << j;
    }
}

TEST_F(Mixer, PitchPicksTheNearestLowerFrame) {
    const std::vector<int16_t> src = noise16(6000, 1);
    writeSound("p.wav", wavFile(pcm16Bytes(src)));
    for (int channels : {1, 2}) { // two output channels take the 32.32 path
        SCOPED_TRACE(channels);
        // The reset comes before `open`, so each channel count starts on a new device whose output
        // begins at index 0.
        resetSoundForTests();
        open(channels);
        // The setting applies to the next sound started, so it has to come before `startSfx2D`.
        setNextSfxFreq(1.2f);
        ASSERT_NE(startSfx2D("p.wav"), 0);
        pull(4);
        // A one-shot plays floor(length / step) output samples.
        const double step = double(1.2f);
        // 1.2f widens to about 1.20000005, so 6000 / step falls just short of 5000 and the floor
        // is 4999. With an exact 1.2 it would be 5000.
        const int played = int(std::floor(6000 / step));
        EXPECT_EQ(played, 4999);
        const std::vector<int> out = device->channel(channels - 1);
        for (int j = 0; j < 4 * 1392; ++j) {
            // Output sample 4 is at position 4.8 and takes source frame 4; sample 5 is just above
            // 6 and takes frame 6, so frame 5 is skipped.
            const int frame = int(std::floor(j * step));
            const int expected = j < played ? rendered16(src[size_t(frame)], 1.0f) : 0;
            ASSERT_EQ(out[size_t(j)], expected) << j;
        }
    }
}

// 8-bit sources step by sums of doubles, pos += step: at 4410 Hz and three times the pitch into 22,050 Hz
// the step is 0.6 rounded, each sum rounds, every fifth lands next to a whole frame on the side its
// roundings took it, and the positions cross the powers of two up to 2048.
TEST_F(Mixer, EightBitPitchStepsBySumsOfDoubles) {
    int name = 0;
    for (int sourceChannels : {1, 2})
        for (int channels : {1, 2}) { // two output channels take their own loop
            SCOPED_TRACE(testing::Message() << sourceChannels << " -> " << channels);
            resetSoundForTests();
            // `name` is still the old value here, so the four passes use seeds 7 to 10 with files
            // e1 to e4. No pass can match by playing another's samples.
            const std::vector<uint8_t> src = noise8(6000, sourceChannels, uint32_t(7 + name));
            SWavOptions o;
            o.bits = 8;
            o.rate = 4410;
            o.channels = sourceChannels;
            const std::string file = "e" + std::to_string(++name) + ".wav";
            writeSound(file, wavFile(pcm8Bytes(src), o));
            open(channels);
            setNextSfxFreq(3.0f);
            ASSERT_NE(startSfx2D(file.c_str()), 0);
            pull(4);
            // Kept as a division and then a product, because each operation rounds: the result is
            // the double just above the one nearest 0.6, and a literal 0.6 would drift away from
            // it.
            const double step = 4410.0 / 22050 * 3.0;
            for (int c = 0; c < channels; ++c) {
                const std::vector<int> out = device->channel(c);
                double pos = 0;
                // The position must be accumulated, as `j * step` rounds differently and can pick
                // the neighbouring frame near whole numbers. 5568 steps of 0.6 reach about frame
                // 3340 of 6000, so the sound does not end within the check.
                for (int j = 0; j < 4 * 1392; ++j, pos += step) {
                    const int frame = int(pos);
                    // `c % sourceChannels` sends a mono source to both outputs, and a stereo
                    // source played on one output is expected to give its left channel alone.
                    ASSERT_EQ(out[size_t(j)],
                              rendered8(src[size_t(frame * sourceChannels + c % sourceChannels)], 1.0f))
                        << c << " " << j;
                }
            }
        }
}

TEST_F(Mixer, KlpLoopPlaysOnPastItsEnd) {
    const std::vector<int16_t> src = noise16(1000, 1);
    writeSound("l.wav", wavFile(pcm16Bytes(src)));
    writeSound("l.klp", klpFile());
    open(1);
    const SfxHandle h = startSfx2D("l.wav");
    pull(4);
    const std::vector<int> out = device->channel(0);
    // The loop spans the whole sound: output 1000 is source frame 0 again, and 5568 samples make
    // five full rounds and 568 more.
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ(out[j], rendered16(src[j % 1000], 1.0f)) << j;
    EXPECT_EQ(isSfxPlaying(h), 1);
    // Four pulls of 1392 frames took three mix blocks of 2048.
    EXPECT_NEAR(getSfxPlaybackPos(h, kSfxPosSamples), double((3 * 2048) % 1000), 1e-9);
}

TEST_F(Mixer, OneShotFreesItsVoiceInItsBlock) {
    writeSound("s.wav", wavFile(pcm16Bytes(noise16(1000, 1))));
    open(2);
    const SfxHandle h = startSfx2D("s.wav");
    pull(1); // the first mix block (2048 frames) reaches frame 1000
    EXPECT_EQ(isSfxPlaying(h), 0);
    EXPECT_EQ(getNumActiveSfx(), 0);
    const std::vector<int> out = device->channel(0);
    // Shows that the last source frame is still played, given that this noise sample does not
    // itself render to 0.
    EXPECT_NE(out[999], 0);
    for (size_t j = 1000; j < out.size(); ++j)
        ASSERT_EQ(out[j], 0);
}

TEST_F(Mixer, VoiceBelowOneIn128IsSilentButEndsOnTime) {
    // A loud constant, so a leak would show: even at gain 0.0078 a sample would come to about 234.
    writeSound("q.wav", wavFile(pcm16Bytes(std::vector<int16_t>(3000, 30000))));
    open(2);
    // 1/128 is 0.0078125, so 0.0078 lies just below the threshold.
    setNextSfxVol(0.0078f);
    const SfxHandle quiet = startSfx2D("q.wav");
    setNextSfxVol(0.008f); // just above 1/128: heard
    const SfxHandle heard = startSfx2D("q.wav");
    // Killed before the first pass, so the zero output checked below depends on the quiet voice
    // alone.
    killSfx(heard);
    pollSound(); // block 1: frames 0..2047
    EXPECT_EQ(isSfxPlaying(quiet), 1);
    pollSound();
    pollSound(); // block 2: frames 2048..4095 reach the end
    EXPECT_EQ(isSfxPlaying(quiet), 0);
    for (int v : device->channel(0))
        ASSERT_EQ(v, 0);
    // The same voice just above the threshold is mixed.
    resetSoundForTests();
    open(2);
    setNextSfxVol(0.008f);
    startSfx2D("q.wav");
    pollSound();
    EXPECT_EQ(device->channel(0)[0], rendered16(30000, 0.008f));
}

TEST_F(Mixer, GainFallsWithDistance) {
    const std::vector<int16_t> src = noise16(2000, 1);
    writeSound("d.wav", wavFile(pcm16Bytes(src)));
    // At distance 100 the gain is refDist / distance = 20 / 100, the 0.2 expected below.
    writeSound("d.sfx", sfxText({"refDist = 20", "minDist = 5", "maxDist = 10000"}));
    open(1);
    ASSERT_NE(startSfxAt("d.wav", 0, 0, 100), 0);
    pull(1);
    const std::vector<int> out = device->channel(0);
    for (int j = 0; j < 1392; ++j)
        ASSERT_EQ(out[size_t(j)], rendered16(src[size_t(j)], 0.2f)) << j;
}

TEST_F(Mixer, EarsHearAFarRightSourceLaterOnTheLeft) {
    writeSound("r.wav", wavFile(pcm16Bytes(std::vector<int16_t>(4000, 20000))));
    open(2);
    ASSERT_NE(startSfxAt("r.wav", 100, 0, 0), 0);
    pull(2);
    // Ears half a unit either side: the left ear is 100.5 units away, the right 99.5.
    const int delay = int(100.5 * 22050 / 1116.4) - int(99.5 * 22050 / 1116.4);
    // The travel times are 1984.97 and 1965.22 samples. Each is truncated before the subtraction,
    // giving 1984 - 1965 = 19; 20 is allowed as well.
    ASSERT_TRUE(delay == 19 || delay == 20);
    // This sound has no .sfx file, so the reference distance of 20 is the default.
    const float gainLeft = 20.0f / 100.5f, gainRight = 20.0f / 99.5f;
    const std::vector<int> left = device->channel(0), right = device->channel(1);
    // The nearer ear sounds from sample 0: only the difference between the ears is delayed, not
    // the whole travel time.
    EXPECT_EQ(right[0], rendered16(20000, gainRight));
    for (int j = 0; j < delay; ++j)
        ASSERT_EQ(left[size_t(j)], 0) << j;
    EXPECT_EQ(left[size_t(delay)], rendered16(20000, gainLeft));
    EXPECT_GT(right[0], left[size_t(delay)]);
    EXPECT_EQ(left[2000], rendered16(20000, gainLeft));
}

TEST_F(Mixer, ExplicitStartDelayWaitsUnmixed) {
    const std::vector<int16_t> src = noise16(3000, 1);
    writeSound("w.wav", wavFile(pcm16Bytes(src)));
    open(1);
    setNextSfxDelay(0.1f); // 2205 output frames: past the first mix block
    ASSERT_NE(startSfx2D("w.wav"), 0);
    pull(4);
    const std::vector<int> out = device->channel(0);
    for (int j = 0; j < 2205; ++j)
        ASSERT_EQ(out[size_t(j)], 0) << j;
    // The sound covers samples 2205 to 5204, and the remaining 363 must be silent.
    for (int j = 2205; j < 4 * 1392; ++j)
        ASSERT_EQ(out[size_t(j)], j - 2205 < 3000 ? rendered16(src[size_t(j - 2205)], 1.0f) : 0) << j;
}

TEST_F(Mixer, EightBitOutput) {
    const std::vector<int16_t> src = noise16(1000, 1);
    SWavOptions o;
    // Source and device share one rate, so output sample j is source frame j.
    o.rate = 11025;
    writeSound("e.wav", wavFile(pcm16Bytes(src), o));
    open(1, 11025, 8);
    ASSERT_NE(startSfx2D("e.wav"), 0);
    pull(1);
    const std::vector<int> out = device->channel(0);
    for (int j = 0; j < 1000; ++j) {
        // The formula alone would give 1 at x = -1, but full negative scale is output as 0.
        const double x = double(float(src[size_t(j)]) * (1.0f / 32768.0f));
        ASSERT_EQ(out[size_t(j)], x <= -1 ? 0 : int(std::lround(x * 127 + 128))) << j;
    }
    EXPECT_EQ(out[1000], 128);
}

TEST_F(Mixer, ConversionTable) {
    // Covers full scale, clipping beyond it, zero and NaN, which becomes silence. Halves tell the
    // roundings apart: 16-bit output truncates 16383.5 to 16383, and 8-bit output rounds 191.5 to
    // 192.
    const float values[] = {1.0f, -1.0f, 0.5f, 1.5f, -1.5f, 0.0f, -0.5f, std::nanf("")};
    int16_t out16v[8];
    uint8_t out8v[8];
    // The last argument is the distance in bytes from one output sample to the next, here tightly
    // packed.
    convertMixBufToOutput(values, out16v, 16, 8, 2);
    convertMixBufToOutput(values, out8v, 8, 8, 1);
    const int16_t expect16[] = {32767, -32767, 16383, 32767, -32767, 0, -16383, 0};
    const uint8_t expect8[] = {255, 0, 192, 255, 0, 128, 65, 128};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out16v[i], expect16[i]) << i;
        EXPECT_EQ(out8v[i], expect8[i]) << i;
    }
    uint8_t silence[6];
    generateSilence(silence, 8, 3);
    generateSilence(silence + 3, 16, 1);
    EXPECT_EQ(silence[0], 0x80);
    EXPECT_EQ(silence[2], 0x80);
    EXPECT_EQ(silence[3], 0);
}

TEST_F(Mixer, MixBlockIsThePowerOfTwoAboveTheDeviceBlock) {
    open(2);
    EXPECT_EQ(mixBlockLength(), 2048);
    writeSound("f.wav", wavFile(pcm16Bytes(std::vector<int16_t>(30000, 1000))));
    setNextSfxVol(1.0f);
    const SfxHandle h = startSfx2D("f.wav");
    ASSERT_NE(fadeSfx(h, 0.0f, 1.0f, 1), 0);
    // Each block advances voices by 2048 / 22050 s: the fade ends in the 11th block.
    int blocks = 0;
    // One second is 22050 / 2048 = 10.77 blocks. The 30000 frames last into the 15th block, so
    // stopping after 11 is the fade's doing, and the limit of 20 keeps a failure from looping
    // forever.
    while (isSfxPlaying(h) && blocks < 20) {
        lockSound();
        void* out[2] = {device->output.data(), device->output.data()};
        device->output.resize(8192);
        // The pointers are taken again because `resize` may move the buffer. 8192 bytes hold 2048
        // stereo 16-bit frames, with the right channel 2 bytes after the left.
        out[0] = device->output.data();
        out[1] = device->output.data() + 2;
        pollSfx(out, 16, 2, 22050, 2048, 4);
        unlockSound();
        ++blocks;
    }
    EXPECT_EQ(blocks, 11);
}

TEST_F(Mixer, RequestInAnotherModeWritesNothing) {
    writeSound("x.wav", wavFile(pcm16Bytes(std::vector<int16_t>(3000, 1000))));
    open(2);
    startSfx2D("x.wav");
    // 0xAB is neither 16-bit silence (0) nor 8-bit silence (0x80), so even a request answered with
    // silence would be noticed.
    std::vector<uint8_t> buffer(400, 0xAB);
    void* out[2] = {buffer.data(), buffer.data() + 2};
    lockSound();
    // Each request differs from the open mode in one respect: the rate, then the sample size, then
    // the channel count.
    pollSfx(out, 16, 2, 44100, 100, 4);
    pollSfx(out, 8, 2, 22050, 100, 2);
    pollSfx(out, 16, 1, 22050, 100, 2);
    unlockSound();
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xAB);
}

TEST_F(Mixer, LevelsAndSpectrumOfTheNewestBlock) {
    const int rate = 22050;
    // A 2756.25 Hz tone: bin 256 of a 2048-point block, exactly periodic in it.
    std::vector<int16_t> tone(8192);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lround(16384 * std::sin(2 * M_PI * 256 * double(i) / 2048)));
    writeSound("t.wav", wavFile(pcm16Bytes(tone)));
    open(1, rate);
    // Started away from the expected values, so a call that leaves them unwritten fails.
    float peak = 1, mean = 1;
    startSfx2D("t.wav");
    pollSound();
    getOutputLevel(0, &peak, &mean);
    EXPECT_NEAR(peak, 0.5, 0.001);
    // |sin| over a period of 8 samples: 0, r, 1, r, 0, r, 1, r with r = sqrt(1/2).
    EXPECT_NEAR(mean, 0.5 * (2 + 4 * std::sqrt(0.5)) / 8, 0.001);
    // Bands are mapped onto the L/2 + 1 bins as Hz x bins / rate: bin 256 is read at about 5510 Hz.
    const float at = getOutputSpectrumLevel(0, 5480, 5560);
    // These limits map to about bins 46 to 139, clear of bin 256, although the range includes the
    // tone's true frequency.
    const float below = getOutputSpectrumLevel(0, 1000, 3000);
    EXPECT_GT(at, 20 * below);
    // An output that does not exist, and a band reaching past the top of the spectrum, read as 0.
    EXPECT_EQ(getOutputSpectrumLevel(5, 0, 1000), 0.0f);
    EXPECT_EQ(getOutputSpectrumLevel(0, 20000, 30000), 0.0f);
}

TEST(Fft, MatchesADirectTransform) {
    const int n = 16;
    float in[n], re[n], im[n];
    for (int i = 0; i < n; ++i)
        in[i] = float(std::sin(i * 0.7) + 0.25 * i);
    // The transform is unscaled, so bin 0 is the plain sum of the input, and all n bins are
    // filled, the mirrored upper half included.
    fftReal(in, n, re, im);
    for (int k = 0; k < n; ++k) {
        double r = 0, m = 0;
        for (int i = 0; i < n; ++i) {
            r += in[i] * std::cos(2 * M_PI * k * i / n);
            // The minus sign fixes the direction: a forward transform with exponent -2πikn/N.
            m -= in[i] * std::sin(2 * M_PI * k * i / n);
        }
        EXPECT_NEAR(re[k], r, 1e-4) << k;
        EXPECT_NEAR(im[k], m, 1e-4) << k;
    }
}

TEST_F(SoundCoreTest, SoundThreadMixesTheSameSamples) {
    const std::vector<int16_t> src = noise16(3000, 2, 9);
    SWavOptions o;
    o.channels = 2;
    writeSound("th.wav", wavFile(pcm16Bytes(src), o));
    CPullDevice* d = openThreadedPullDevice();
    ASSERT_NE(d, nullptr);
    // Holding the lock, the thread's passes wait: the sound starts before anything is mixed.
    lockSound();
    ASSERT_EQ(startSound(), 1);
    const SfxHandle h = startSfx2D("th.wav");
    unlockSound();
    ASSERT_NE(h, 0);
    size_t have = 0;
    // Waits for three passes of 1392 stereo 16-bit frames, 4176 in all and so more than the 3000
    // compared, but gives up after about five seconds.
    for (int i = 0; i < 5000 && have < 3u * 1392 * 4; ++i) {
        usleep(1000);
        // The sound thread appends to `output`, so its size is read under the lock; the sleep
        // stays outside so that the thread can get in.
        lockSound();
        have = d->output.size();
        unlockSound();
    }
    // Stopping comes before the samples are read, since `channel` is called below without the
    // lock.
    stopSound();
    const std::vector<int> left = d->channel(0), right = d->channel(1);
    ASSERT_GE(left.size(), 3000u);
    for (int j = 0; j < 3000; ++j) {
        ASSERT_EQ(left[size_t(j)], rendered16(src[size_t(j) * 2], 1.0f)) << j;
        ASSERT_EQ(right[size_t(j)], rendered16(src[size_t(j) * 2 + 1], 1.0f)) << j;
    }
}
