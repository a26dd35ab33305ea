/*
 * Checks the low-level drawing helpers: blending rows of palette pixels, clearing depth,
 * projecting fixed-point points and measuring display-list records. Nearly all of them read global
 * state, namely the palette, the blend mode, the clip window, the fixed view and the frame
 * buffer's row pointers, so a test sets what it needs before the call. The depth tests borrow the
 * frame buffer and put it back. Expected values are worked out by hand from the integer
 * arithmetic, including its rounding down. Malformed display-list records must end in a fatal
 * error rather than a size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/fixtures/fatal_catch.h"

#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The weight w is the high byte of alpha times the opacity, and k is w >> 8. Alpha 0xFFFF with
// opacity 128 gives 255 x 128 = 32640 and k 127, so red becomes (255 x 127 + 34 x 128) >> 8 = 143.
// In additive mode k 254 adds (0x80 x 254) >> 8 = 0x7F to green 0x33, giving 0xB2, while red
// passes 255 and is held there.
TEST(BlendRows, AlphaAndAdditive32) {
    gTexturePalette32[1] = 0x00FF8040;
    struct Case {
        int blendMode;
        uint32_t alpha;
        uint8_t opacity;
        uint32_t expected;
    } cases[] = {
        {0, 0xFFFF, 255, 0x00FF8040}, // w 65025: stored
        {0, 0xFFFF, 1, 0x11223344},   // w 255: kept
        {0, 0xFFFF, 128,
         ((0xFF * 127 + 0x22 * 128) >> 8) << 16 | ((0x80 * 127 + 0x33 * 128) >> 8) << 8 |
             ((0x40 * 127 + 0x44 * 128) >> 8)}, // k 127
        {0, 0x8000, 255,
         ((0xFF * 127 + 0x22 * 128) >> 8) << 16 | ((0x80 * 127 + 0x33 * 128) >> 8) << 8 |
             ((0x40 * 127 + 0x44 * 128) >> 8)}, // half: w 32640
        {0, 0, 255, 0x11223344},                // zero opacity
        {1, 0xFFFF, 0, 0x11223344},             // additive, k 0
        {1, 0xFFFF, 255, 0x11FFB283},           // saturates
    };
    for (const auto& c : cases) {
        gBlendMode = c.blendMode;
        uint32_t d = 0x11223344;
        uint8_t index = 1;
        alphaBlendRow32(&d, &index, &c.opacity, c.alpha, 1);
        EXPECT_EQ(d, c.expected) << c.blendMode << " " << c.alpha << " " << int(c.opacity);
    }
    // The last cases left the additive mode in the global; the 16-bit part and later tests expect
    // plain mixing.
    gBlendMode = 0;
    // 16 bits: the opaque shortcut stores the packed colour; half mixes in 5-6-5.
    uint16_t d16[2] = {0, 0};
    // The target is black, so only the source's share remains: red is (255 x 127) >> 8 = 126
    // before packing.
    uint8_t idx[2] = {1, 1}, opa[2] = {255, 128};
    alphaBlendRow16(d16, idx, opa, 0xFFFF, 2);
    EXPECT_EQ(d16[0], packPixel16(0x00FF8040));
    EXPECT_EQ(d16[1],
              packPixel16(((0xFF * 127) >> 8) << 16 | ((0x80 * 127) >> 8) << 8 | ((0x40 * 127) >> 8)));
}

// A long row blends as its pixels do one at a time, whatever mix of opaque, clear and partly opaque runs
// it holds and at whatever alpha.
TEST(BlendRows, ARowBlendsAsItsPixelsDoOneByOne) {
    // The 256 entries all differ, so a pixel that took its colour from the wrong index would show.
    for (int i = 0; i < 256; ++i)
        gTexturePalette32[i] = 0x00010203u * static_cast<uint32_t>(i) ^ 0x00804020u;
    // The runs are of different lengths, with single odd pixels between them, so a shortcut for
    // several equal pixels at once must also get the joins right.
    const std::vector<uint8_t> opacity = {255, 255, 255, 255, 0,   0,   0,   0,   255, 128, 255, 255, 1,
                                          255, 255, 255, 255, 255, 255, 255, 255, 0,   255, 200, 255};
    std::vector<uint8_t> source(opacity.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 37 + 5);
    for (uint32_t alpha : {0xFFFFu, 0xFF00u, 0x8000u, 0u}) {
        // Starting at 1 or 3 shifts the runs against any grouping of pixels. The pixels before the
        // start are compared as well, so they must stay untouched.
        for (int start : {0, 1, 3}) {
            const int count = static_cast<int>(opacity.size()) - start;
            std::vector<uint32_t> row(opacity.size(), 0x00445566u), reference = row;
            alphaBlendRow32(row.data() + start, source.data() + start, opacity.data() + start, alpha, count);
            // The reference uses the same function one pixel at a time. This proves consistency
            // only; the absolute values are fixed by the test before.
            for (int i = 0; i < count; ++i)
                alphaBlendRow32(&reference[start + i], &source[start + i], &opacity[start + i], alpha, 1);
            EXPECT_EQ(row, reference) << alpha << " from " << start;
        }
    }
}

// Points the frame buffer's depth rows at a private block of 16 x 400 words filled with 7, so
// cleared words (0) stand out from untouched ones.
class DepthTarget : public ::testing::Test {
  protected:
    static constexpr int W = 16, H = 400;
    std::vector<uint32_t> depth = std::vector<uint32_t>(W * H + 16, 7);
    SFrameBuffer saved = FrameBuffer;
    void SetUp() override {
        FrameBuffer.width = W;
        FrameBuffer.height = H;
        for (int y = 0; y < H; ++y)
            FrameBuffer.zRows[y] = depth.data() + y * W;
    }
    // The rows point into this fixture's vector, which is about to be freed, so the whole saved
    // structure goes back.
    void TearDown() override { FrameBuffer = saved; }
};

TEST_F(DepthTarget, ZBoxClearsWholePairs) {
    // Clearing works on pairs that start at an even column. Both boxes are four wide and clear
    // three pairs: from 3 it starts at 2 and ends at 7, from 4 it ends at 9, so columns right of
    // x1 are cleared too.
    struct Case {
        int x0, x1, first, last;
    } cases[] = {{3, 6, 2, 7}, {4, 7, 4, 9}};
    for (auto c : cases) {
        std::fill(depth.begin(), depth.end(), 7);
        clearZBox(c.x0, c.x1, 0, 0);
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(depth[x], (x >= c.first && x <= c.last) ? 0u : 7u) << c.x0 << " " << x;
        EXPECT_EQ(depth[W + c.x0], 7u);
    }
}

TEST_F(DepthTarget, ZBufferClearsWholeRowsOfTheWindow) {
    // The window spans columns 5 to 10 only, yet columns 0 and 15 are cleared: the row range
    // counts and the column range doesn't.
    setClipWindow(5, 100, 10, 379);
    clearZBuffer();
    EXPECT_EQ(depth[99 * W + 15], 7u);
    EXPECT_EQ(depth[100 * W + 0], 0u);
    EXPECT_EQ(depth[379 * W + 15], 0u);
    EXPECT_EQ(depth[380 * W], 7u);
}

TEST(PointTransforms, ProjectionAndClipWords) {
    setClipWindow(0, 0, 639, 479);
    // The unit matrix in 16.16 fixed point: 0x10000 is 1.0, on the diagonal at 0, 4 and 8.
    for (int i = 0; i < 9; ++i)
        gFixedView.v[i] = (i % 4 == 0) ? 0x10000 : 0;
    gFixedView.t[0] = gFixedView.t[1] = gFixedView.t[2] = 0;
    // The eye is moved off the origin on purpose. The object transform must ignore it, and only
    // the world transform further down subtracts it.
    gFixedView.cameraPos[0] = 1000, gFixedView.cameraPos[1] = 0, gFixedView.cameraPos[2] = 0;
    SRenderVertex v{};
    const int32_t centre[3] = {0, 0, 512};
    transformObjectPoint(&v, centre);
    // 0x7FFFFFFF / 512, rounded down, is 4194303.
    EXPECT_EQ(v.inverseZ, 4194303);
    EXPECT_EQ(v.screenX, 320 * 65536);
    EXPECT_EQ(v.screenY, 240 * 65536);
    const int32_t right[3] = {256, 0, 512};
    transformObjectPoint(&v, right);
    // The point is half as far right as it is deep: 320 + 319 x 256 / 512 = 479.5, and the half is
    // 32768 in 16.16.
    EXPECT_EQ(v.screenX, 479 * 65536 + 32768);
    // Marker values: for a point outside the view only screenX is written, with the clip word, and
    // the other two must survive. With x 101 beyond z 100 the point lies just past the right edge.
    v.screenY = 1234;
    v.inverseZ = 5678;
    const int32_t outside[3] = {101, 0, 100};
    transformObjectPoint(&v, outside);
    EXPECT_EQ(static_cast<uint32_t>(v.screenX), 0x80000001u);
    EXPECT_EQ(v.screenY, 1234);
    EXPECT_EQ(v.inverseZ, 5678);
    const int32_t eye[3] = {0, 0, 0};
    transformObjectPoint(&v, eye);
    EXPECT_TRUE(static_cast<uint32_t>(v.screenX) & 0x10);
    // The world transform subtracts the eye position.
    const int32_t world[3] = {1000, 0, 512};
    transformWorldPoint(&v, world);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.screenX, 320 * 65536);
    SRenderVertex a{}, b{}, c{};
    a.screenX = static_cast<int32_t>(0x80000001u);
    b.screenX = static_cast<int32_t>(0x80000011u);
    c.screenX = static_cast<int32_t>(0x80000001u);
    const SRenderVertex* tri[3] = {&a, &b, &c};
    // A polygon is dropped when all its points share an outside bit. Here they share bit 1. Once c
    // carries bit 2 instead, only the top bit is common, and that one doesn't count.
    EXPECT_TRUE(isPolygonTriviallyRejected(tri, 3));
    c.screenX = static_cast<int32_t>(0x80000002u);
    EXPECT_FALSE(isPolygonTriviallyRejected(tri, 3));
}

TEST(DisplayList, RecordSizes) {
    struct Case {
        std::vector<int32_t> words;
        int size;
    } cases[] = {
        {{0}, 4},      {{1, 0, 0, 0}, 16}, {{2, 0, 0}, 12}, {{2, 0, 3}, 48},  {{4, 0, 2}, 28},  {{5, 3}, 36},
        {{14, 4}, 72}, {{14, 3}, 60},      {{9}, 32},       {{10, 0}, 8},     {{12}, 28},       {{13}, 24},
        {{16}, 20},    {{22, 5}, 28},      {{23}, 12},      {{29, 0, 2}, 92}, {{31, 0, 3}, 24}, {{32}, 344},
        {{38}, 15712}, {{64}, 72},         {{61, 0}, 8},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> words = c.words;
        // Short records are filled up with zeros so that reading a count from a later word stays
        // within the vector.
        words.resize(4, 0);
        EXPECT_EQ(RURUSize(words.data()), c.size) << c.words[0];
    }
    for (int32_t bad : {19, 28, 35, 67, -1}) {
        int32_t word[3] = {bad, 0, 0};
        // The death test runs the call in a child process, since a bad type ends the program with
        // code 1.
        EXPECT_EXIT(RURUSize(word), ::testing::ExitedWithCode(1),
                    "RURUSize: Bad type : " + std::to_string(bad));
    }
    // A count read from a model file is not walked when it is negative or would pass 32 bits.
    struct BadCount {
        int32_t words[3];
        const char* message;
    } badCounts[] = {
        {{2, 0, -1}, "Bad count : -1 \\(type 2\\)"},
        {{5, -3, 0}, "Bad count : -3 \\(type 5\\)"},
        {{14, 0x7FFFFFFF, 0}, "Bad count : 2147483647 \\(type 14\\)"},
        {{29, 0, 67108864}, "Bad count : 67108864 \\(type 29\\)"}, // 28 + 32 x 2^26 passes 2^31
    };
    for (const BadCount& c : badCounts) {
        // Here the fatal error is caught as an exception instead of ending a process. The messages
        // are used as patterns, hence the escaped brackets in the table.
        ScopedFatalThrow fatal;
        try {
            RURUSize(c.words);
            ADD_FAILURE() << c.message;
        } catch (const FatalErrorException& e) {
            EXPECT_THAT(e.what(), ::testing::ContainsRegex(c.message));
        }
    }
    const int32_t largest[3] = {22, 536870909, 0}; // 8 + 4 x 536870909 = 2^31 - 4, still a size
    EXPECT_EQ(RURUSize(largest), 2147483644);
}

} // namespace
