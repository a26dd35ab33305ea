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

// One bright cell (160) in a buffer of each row pitch: the 1 2 1 / 2 4 2 / 1 2 1 kernel over 16 puts 40 at
// the cell, 20 beside, above and below it, 10 on the diagonals, all measured in the buffer's own rows.
TEST(Compose, LightRowsSmoothAtTheirOwnRowPitch) {
    for (int stride : {320, 256, 128}) {
        std::vector<uint8_t> light(stride * 12, 0), out(stride * 12, 0xEE);
        light[5 * stride + 7] = 160;
        for (int r = 4; r <= 6; ++r) {
            if (stride == 256)
                smoothLightRow256(light.data(), out.data(), r, stride);
            else if (stride == 128)
                smoothLightRow128(light.data(), out.data(), r, stride);
            else
                smoothLightRow(light.data(), out.data(), r, stride, stride);
        }
        const struct {
            int row, column, expected;
        } cells[] = {{5, 7, 40}, {5, 6, 20}, {5, 8, 20}, {4, 7, 20}, {6, 7, 20},
                     {4, 6, 10}, {6, 8, 10}, {5, 9, 0},  {5, 0, 0},  {5, stride - 1, 0}};
        for (const auto& c : cells)
            EXPECT_EQ(out[c.row * stride + c.column], c.expected)
                << stride << ": " << c.row << "," << c.column;
        EXPECT_EQ(out[3 * stride + 7], 0xEE) << "rows not asked for stay";
    }
}

// Pixel 0x10203040 at the middle row's x = 1 and the row above's x = 2: x = 1 takes 4 + 1 sixteenths of
// it, x = 2 takes 2 + 2; the first and last pixels (blue 171 and 205) are copied and enter their
// neighbours' blue twice: (5 x 64 + 2 x 171) >> 4 = 41 and (4 x 64 + 2 x 205) >> 4 = 41.
TEST(Compose, PixelRowsBlurThreeByThree) {
    const uint32_t p = 0x10203040;
    const uint32_t above[4] = {0, 0, p, 0}, row[4] = {0xAB, p, 0, 0xCD}, below[4] = {0, 0, 0, 0};
    uint32_t out[4] = {1, 1, 1, 1};
    blurPixelRow32(out, above, row, below, 4);
    EXPECT_EQ(out[0], 0xABu);
    EXPECT_EQ(out[1], 0x050A0F29u);
    EXPECT_EQ(out[2], 0x04080C29u);
    EXPECT_EQ(out[3], 0xCDu);
    const uint32_t white[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    blurPixelRow32(out, white, white, white, 3);
    EXPECT_EQ(out[1], 0xFFFFFFFFu) << "sixteen sixteenths of 255 stay 255";
}

// Background channels 160, no fog, gamma 1.0, cells (64, 0): the flat row keeps the cell's gain 64 for
// both pixels, (((160 x 64 x 16320) >> 16) + dither) >> 4 = 159; the interpolating row halves the second
// pixel's gain to 32: 80. On odd rows the cell's level is the mean with the row below.
TEST(Compose, FlatRowsKeepTheCellsGainForBothPixels) {
    SGammaGuard gamma;
    CVantorCamera::setGamma(65536);
    const std::vector<uint32_t> background(8, 0x00A0A0A0);
    const uint8_t light[5] = {64, 0, 0, 0, 0}, below[5] = {0, 0, 0, 0, 0}, fog[5] = {0, 0, 0, 0, 0};
    const SRelightRow in{background.data(), light, below, fog, 0, 4};
    const struct {
        int odd;
        uint32_t flat0, flat1, smooth1;
    } cases[] = {
        {0, 0x009F9F9F, 0x009F9F9F, 0x00505050},
        {1, 0x004F4F4F, 0x00505050, 0x00282828}, // gain 32: (1275 + 4) >> 4, (1275 + 12) >> 4; 16: 40
    };
    for (const auto& c : cases) {
        uint32_t flat[4] = {}, smooth[4] = {};
        relightRow32Flat(flat, in, c.odd);
        relightRow32(smooth, in, 2, c.odd, false);
        EXPECT_EQ(flat[0], c.flat0) << c.odd;
        EXPECT_EQ(flat[1], c.flat1) << c.odd;
        EXPECT_EQ(smooth[0], flat[0]) << c.odd;
        EXPECT_EQ(smooth[1], c.smooth1) << c.odd;
    }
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
