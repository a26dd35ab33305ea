// Backdrop composition: the pixel arithmetic against worked examples, the smoothing, the frame's
// untouched rows and the shake offset, the four-lane path against the plain one, and the gamma table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"

namespace {

struct SGammaGuard {
    uint32_t table[256];
    SGammaGuard() { std::memcpy(table, gIntensityTable, sizeof table); }
    ~SGammaGuard() { std::memcpy(gIntensityTable, table, sizeof table); }
};

TEST(Compose, PixelArithmeticWorkedExamples) {
    SGammaGuard gamma;
    CVantorCamera::setGamma(65536);
    const struct {
        const char* name;
        int c, g, fog, lightForFog, fc, dither, expected;
    } cases[] = {
        // Ambient 1.0: level 63, half of it in the fog weight (1984, so 14336 for the picture).
        // ((200 x 63 x 14336) >> 16) + ((100 x 64 x 1984) >> 16) = 2756 + 193, >> 4
        {"ambient, no fog", 200, 63, 0, 63, 100, 0, 184},
        {"ambient, odd-row dither", 200, 63, 0, 63, 100, 12, 185},
        {"black picture", 0, 63, 0, 63, 100, 0, 12},
        // Fog 255: (100 x 64 x 16320) >> 16 = 1593, >> 4 = 99, plus the dither's 12: 100.
        {"fog 255", 200, 63, 255, 63, 100, 0, 99},
        {"fog 255, dither 12", 200, 63, 255, 63, 100, 12, 100},
        // Light 255 and fog 255 index the weights at 382: saturated like 255.
        {"weight 382", 255, 255, 255, 255, 100, 0, 99},
        // Level 128 doubles the picture: (255 x 128 x 12224) >> 16 = 6088, >> 4 = 380 -> 255.
        {"bright level saturates", 255, 128, 0, 128, 0, 0, 255},
        {"level 64, no fog weight", 160, 64, 0, 0, 0, 0, 159},
    };
    for (const auto& c : cases)
        EXPECT_EQ(composeChannel(c.c, c.g, c.fog, c.lightForFog, c.fc, c.dither), c.expected) << c.name;
    // Values of the gamma table above 128 count as 128, so a full channel never overflows 16 bits.
    EXPECT_EQ(composeChannel(255, 255, 0, 0, 0, 0), composeChannel(255, 128, 0, 0, 0, 0));
}

TEST(Compose, SmoothingKeepsAFlatLevelAndClearsTheBorder) {
    std::vector<uint8_t> light(320 * 240, 63), out(320 * 241, 0xEE);
    smoothLightBuffer(light.data(), out.data(), 320, 240);
    EXPECT_EQ(out[1 * 320 + 1], 63);
    EXPECT_EQ(out[120 * 320 + 160], 63);
    EXPECT_EQ(out[0 * 320 + 50], 0);
    EXPECT_EQ(out[239 * 320 + 50], 0);
    EXPECT_EQ(out[50 * 320 + 0], 0);
    EXPECT_EQ(out[50 * 320 + 319], 0);
    // One bright cell spreads 1-2-1 both ways: (4 x 255) >> 4 at the centre, 2 x 255 >> 4 beside it.
    std::fill(light.begin(), light.end(), 0);
    light[100 * 320 + 100] = 255;
    smoothLightBuffer(light.data(), out.data(), 320, 240);
    EXPECT_EQ(out[100 * 320 + 100], 63);
    EXPECT_EQ(out[100 * 320 + 101], 31);
    EXPECT_EQ(out[101 * 320 + 101], 15);
    EXPECT_EQ(out[102 * 320 + 100], 0);
}

TEST(Compose, FourLanePathGivesThePlainPathsBytes) {
    SGammaGuard gamma;
    std::mt19937 rng(99);
    for (int32_t g : {65536, 30000, 140000}) {
        CVantorCamera::setGamma(g);
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<uint32_t> background(660);
            std::vector<uint8_t> light(330), below(330), fog(330);
            for (auto& p : background)
                p = rng();
            for (auto* row : {&light, &below, &fog})
                for (auto& b : *row)
                    b = static_cast<uint8_t>(rng());
            for (int step : {1, 2})
                for (int odd : {0, 1}) {
                    // A grid cell per pixel covers 320 pixels, one per two pixels 640; odd counts end mid
                    // pair.
                    const int count = (step == 1 ? 319 : 639) + trial % 2;
                    const SRelightRow in{background.data(),
                                         light.data(),
                                         below.data(),
                                         fog.data(),
                                         static_cast<uint32_t>(rng()) & 0xFFFFFF,
                                         count};
                    std::vector<uint32_t> a(640, 1), b(640, 1);
                    relightRow32(a.data(), in, step, odd, true);
                    relightRow32(b.data(), in, step, odd, false);
                    ASSERT_EQ(a, b) << g << " " << trial << " " << step << " " << odd;
                    std::vector<uint16_t> a16(640, 1), b16(640, 1);
                    relightRow16(a16.data(), in, step, odd, true);
                    relightRow16(b16.data(), in, step, odd, false);
                    ASSERT_EQ(a16, b16) << g << " " << trial << " " << step << " " << odd;
                }
        }
    }
}

TEST(Compose, GammaTableFollowsThePowerCurve) {
    SGammaGuard gamma;
    for (int32_t g : {65536, 32768, 111411, 144179}) {
        CVantorCamera::setGamma(g);
        for (int i = 0; i < 256; ++i) {
            const uint32_t v = static_cast<uint32_t>(255.0 * std::pow(i / 255.0, g / 65536.0));
            ASSERT_EQ(gIntensityTable[i], v * 0x01010101u) << g << " " << i;
        }
    }
}

class ComposeFrame : public ::testing::Test {
  protected:
    SCameraStateGuard guard;
    SGammaGuard gamma;
    void SetUp() override {
        CVantorCamera::setGamma(65536);
        std::memset(gFog.current, 0, sizeof gFog.current);
        gFog.frameCount = 1;
        gFog.colour[0] = gFog.colour[1] = gFog.colour[2] = 64;
        std::memset(gLightCells.light, 63, sizeof gLightCells.light);
        gLightCells.edgeCount = 0;
        gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    }
    // Composes a 240-row frame (step 1) over a patterned background with the given jitter.
    std::vector<uint32_t> compose(int jx, int jy) {
        CRasterTarget target(320, 240, 32);
        target.fillColour(0xDEADBEEF);
        CVantorCamera camera;
        camera.init(240);
        for (int i = 0; i < 320 * 240; ++i)
            camera.background[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        gScreenShake.jitterX = jx;
        gScreenShake.jitterY = jy;
        camera.renderBackdrop();
        std::vector<uint32_t> frame(320 * 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                frame[y * 320 + x] = target.pixel(x, y);
        return frame;
    }
};

TEST_F(ComposeFrame, FirstAndLastRowsStayAndTheShakeMovesRowsUpAndRight) {
    const std::vector<uint32_t> still = compose(0, 0);
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(still[x], 0xDEADBEEFu) << x;
        ASSERT_EQ(still[239 * 320 + x], 0xDEADBEEFu) << x;
        ASSERT_NE(still[1 * 320 + x], 0xDEADBEEFu) << x;
    }
    const std::vector<uint32_t> shaken = compose(1, 1);
    for (int y = 1; y < 239; ++y)
        for (int x = 0; x < 319; ++x)
            ASSERT_EQ(shaken[(y - 1) * 320 + x + 1], still[y * 320 + x]) << x << "," << y;
    for (int y = 0; y < 240; ++y)
        EXPECT_EQ(shaken[y * 320], 0xDEADBEEFu) << "column 0 is left as it was";
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(shaken[238 * 320 + x], 0xDEADBEEFu);
        EXPECT_EQ(shaken[239 * 320 + x], 0xDEADBEEFu);
    }
}

} // namespace
