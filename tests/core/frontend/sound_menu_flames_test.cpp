// The sound menu's spectrum flames: the bars from the levels of a pull device playing a tone, and one
// flame drawn through the renderer front end into a software frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/frontend/frontend_local.h"
#include "engine/2d/buffer_ops.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/span_kernels.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/sound/sound_test_support.h"

namespace {

// The flame textures "F0100.RAW" .. "F1500.RAW": 256 x 256 of one colour each, entry 1 of its palette.
constexpr uint32_t kFlameColours[8] = {0xC86428, 0x40A0E0, 0x20F040, 0xF0F0F0,
                                       0x804000, 0x008040, 0x400080, 0x7F7F7F};

class SpectrumFlames : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> palette(768, 0);
            palette[3] = static_cast<uint8_t>(kFlameColours[i] >> 16);
            palette[4] = static_cast<uint8_t>(kFlameColours[i] >> 8);
            palette[5] = static_cast<uint8_t>(kFlameColours[i]);
            char name[16];
            std::snprintf(name, sizeof name, "F%02d00.RAW", 1 + 2 * i);
            writeArtTexture8(tree.root(), name, std::vector<uint8_t>(256 * 256, 1), palette);
        }
    }
    void TearDown() override {
        setShadeLevel(0x10000);
        setAdditiveBlend(0);
        SoundCoreTest::TearDown();
    }
    // Plays a tone of `cycles` periods per 2048 samples (exactly periodic in the mix block) and mixes.
    void playTone(int channels, int cycles) {
        std::vector<int16_t> tone(8192);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] =
                static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * cycles * double(i) / 2048)));
        writeSound("tone.wav", wavFile(pcm16Bytes(tone)));
        ASSERT_NE(openPullDevice(driver, 16, channels, 22050), nullptr);
        startSfx2D("tone.wav");
        pollSound();
    }
};

TEST_F(SpectrumFlames, SilenceDrawsNoFlames) {
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050), nullptr);
    pollSound();
    SFlameBar bars[512];
    int count = -1;
    spectrumBars(640, 480, 2, bars, count, 512);
    EXPECT_EQ(count, 0);
}

TEST_F(SpectrumFlames, AToneRaisesTheBarsOfItsBandOnly) {
    // Bin 256 of 2048 at 22050 Hz, which the spectrum reads at about 5510 Hz.
    playTone(1, 256);
    SFlameBar bars[512];
    int count = 0;
    spectrumBars(640, 480, 1, bars, count, 512);
    ASSERT_GT(count, 0);
    // One band of (640 - 2 x 32) / 4 = 144 bars from x = 32, 200 Hz to 10 kHz: the bar at 5510 Hz is
    // number 144 x ln(5510 / 200) / ln 50 = 122 at x = 520, drawn mirrored at 960 - 520 = 440.
    const SFlameBar* top = &bars[0];
    for (int i = 0; i < count; ++i) {
        if (bars[i].k > top->k) top = &bars[i];
        // Every raised bar lies near the tone: x 500 .. 540, mirrored to 420 .. 460.
        EXPECT_GE(bars[i].x, 416) << i;
        EXPECT_LE(bars[i].x, 464) << i;
    }
    EXPECT_NEAR(top->x, 440, 4);
    EXPECT_GT(top->k, 1);
    EXPECT_LE(top->k, 480);
}

TEST_F(SpectrumFlames, StereoSplitsTheScreenIntoTwoBands) {
    playTone(2, 64); // 689 Hz, read at about 1380 Hz, in both channels
    SFlameBar bars[512];
    int count = 0;
    spectrumBars(640, 480, 2, bars, count, 512);
    // Bands of 320 pixels with 64 bars each from x = 32 and x = 352; 1380 Hz is bar
    // 64 x ln(6.9) / ln 50 = 31: x = 32 + 124 = 156 in the left band, 352 + 124 = 476 -> 484 in the right.
    // The strongest flame of each band stands at the tone; the rest of the band stays low.
    const SFlameBar* strongest[2] = {nullptr, nullptr};
    for (int i = 0; i < count; ++i) {
        const SFlameBar*& band = strongest[bars[i].x >= 320];
        if (!band || bars[i].k > band->k) band = &bars[i];
    }
    ASSERT_TRUE(strongest[0] && strongest[1]);
    EXPECT_NEAR(strongest[0]->x, 156, 8);
    EXPECT_NEAR(strongest[1]->x, 484, 8);
    for (int i = 0; i < count; ++i)
        if (std::abs(bars[i].x - 156) > 12 && std::abs(bars[i].x - 484) > 12)
            EXPECT_LE(bars[i].k * 8, strongest[bars[i].x >= 320]->k) << bars[i].x;
}

TEST_F(SpectrumFlames, AFlameIsAnAdditiveHalfShadeQuadOnTheBottomRows) {
    CRasterTarget target(640, 480, 32);
    initTexture();
    initSpanKernels();
    target.fillColour(0);
    const int32_t cullBefore = gCullMode;
    setShadeLevel(0x4000); // whatever the caller had is put back
    setAdditiveBlend(0);
    const int32_t opacityBefore = gGlobalOpacity;

    const struct {
        SFlameBar bar;
        int texture;
    } cases[] = {{{100, 20}, 0}, {{300, 3}, 3}, {{600, 100}, 5}};
    for (const auto& c : cases)
        drawFlameBar(c.bar, c.texture);
    EXPECT_EQ(gGlobalOpacity, opacityBefore);
    EXPECT_EQ(gBlendMode, 0);
    EXPECT_EQ(gCullMode, cullBefore);

    auto channelsNear = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
                2)
                return false;
        return true;
    };
    auto half = [](uint32_t c) { return (c >> 1) & 0x7F7F7F; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar.x);
        const int top = 480 - 2 * c.bar.k, right = std::min(c.bar.x + 32, 640);
        for (int y : {top, (top + 479) / 2, 479})
            for (int x : {c.bar.x, c.bar.x + 16, right - 1})
                EXPECT_TRUE(channelsNear(target.pixel(x, y) & 0xFFFFFF, half(kFlameColours[c.texture])))
                    << std::hex << x << "," << y << ": " << target.pixel(x, y);
        // Nothing above the flame or beside it.
        EXPECT_EQ(target.pixel(c.bar.x + 16, top - 1) & 0xFFFFFF, 0u);
        if (c.bar.x > 0) EXPECT_EQ(target.pixel(c.bar.x - 1, 479) & 0xFFFFFF, 0u);
        if (right < 640) EXPECT_EQ(target.pixel(right, 479) & 0xFFFFFF, 0u);
    }
    // Additive: a second flame over the first adds its half again.
    drawFlameBar({100, 20}, 0);
    EXPECT_TRUE(channelsNear(target.pixel(110, 470) & 0xFFFFFF, 2 * half(kFlameColours[0])));
    close3DTextures();
}

} // namespace
