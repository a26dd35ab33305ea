#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"

namespace {

constexpr int32_t kOne = 65536;

SScanEdge edgeAt(double x) {
    SScanEdge e{};
    e.x = static_cast<int32_t>(x * kOne);
    return e;
}

// Saves and restores every global a span routine reads; installs a 32 x 32 texture of one palette index
// per texel, chosen by the test.
class Spans : public ::testing::Test {
  protected:
    std::array<uint8_t, 32 * 32> texels{};
    std::array<uint8_t, 32 * 32> opacity{};
    uint32_t savedPalette32[256];
    uint16_t savedPalette16[256];
    RenderMode savedMode = gRenderMode;
    int32_t savedDepthMode = gDepthMode;
    uint32_t savedColor = gColor, savedFog = gFogColor;
    int32_t savedBlend = gBlendMode, savedOpacity = gGlobalOpacity, savedFlat = gFlatShade;
    uint32_t savedCount = gPixelCount, savedThreshold = gPixelThreshold;

    void SetUp() override {
        std::memcpy(savedPalette32, gTexturePalette32, sizeof savedPalette32);
        std::memcpy(savedPalette16, gTexturePalette16, sizeof savedPalette16);
        selectWhiteTexture();
        gTexturePixels = texels.data();
        gTextureOpacity = nullptr;
        gDepthMode = DM_NONE;
        gBlendMode = 0;
        gGlobalOpacity = 255;
        gFlatShade = 256;
    }
    void TearDown() override {
        selectWhiteTexture();
        std::memcpy(gTexturePalette32, savedPalette32, sizeof savedPalette32);
        std::memcpy(gTexturePalette16, savedPalette16, sizeof savedPalette16);
        gRenderMode = savedMode;
        gDepthMode = savedDepthMode;
        gColor = savedColor;
        gFogColor = savedFog;
        gBlendMode = savedBlend;
        gGlobalOpacity = savedOpacity;
        gFlatShade = savedFlat;
        gPixelCount = savedCount;
        gPixelThreshold = savedThreshold;
        gSpanStop = 0;
    }
    // One pixel's colour through span32 (or span16) for a one-texel texture of the given palette colour.
    uint32_t onePixel(CRasterTarget& t, RenderMode mode, uint32_t texelColour, SScanEdge l = edgeAt(0),
                      SScanEdge r = edgeAt(1)) {
        texels.fill(1);
        gTexturePalette32[1] = texelColour;
        gRenderMode = mode;
        (t.width() && FrameBuffer.bitsPerPixel == 32 ? span32 : span16)(0, &l, &r);
        return t.pixel(0, 0);
    }
};

TEST_F(Spans, CoverageAndTheStepThatFallsShortOfTheRightEnd) {
    CRasterTarget t(40, 2, 32);
    t.fillDepth(0xDEAD);
    SScanEdge l = edgeAt(10.5), r = edgeAt(20.25);
    l.depth = 0;
    r.depth = 11 * kOne;
    gRenderMode = RM_Z_WRITE; // depth only: every interpolated depth is stored
    span32(0, &r, &l);        // the routine orders the edges by x itself
    EXPECT_EQ(t.depth(9, 0), 0xDEADu);
    EXPECT_EQ(t.depth(10, 0), 0u);
    EXPECT_EQ(t.depth(11, 0), 65535u); // 0xFFFFFFFF / 11 truncates: one unit short of 65536
    EXPECT_EQ(t.depth(19, 0), 589815u);
    EXPECT_EQ(t.depth(20, 0), 0xDEADu);
    // Both edges in one column: nothing.
    SScanEdge a = edgeAt(5.1), b = edgeAt(5.9);
    span32(1, &a, &b);
    EXPECT_EQ(t.depth(5, 1), 0xDEADu);
}

TEST_F(Spans, DepthTestPassesOnEqualAndDepthOnlyModeOverwrites) {
    CRasterTarget t(8, 1, 32);
    SScanEdge l = edgeAt(0), r = edgeAt(4);
    l.depth = r.depth = 1000;
    t.depth(0, 0) = 1000; // equal: drawn
    t.depth(1, 0) = 1001; // nearer stored: kept
    t.depth(2, 0) = 999;
    gColor = 0x00123456;
    gRenderMode = RM_Z_TEST | RM_Z_WRITE;
    span32(0, &l, &r);
    EXPECT_EQ(t.pixel(0, 0), 0x00113355u); // the unshaded level 0x7F80 takes 0x56 to 0x55, 0x12 to 0x11
    EXPECT_EQ(t.pixel(1, 0), 0u);
    EXPECT_EQ(t.depth(1, 0), 1001u);
    EXPECT_EQ(t.depth(2, 0), 1000u);
    t.depth(1, 0) = 5000;
    gRenderMode = RM_Z_WRITE;
    span32(0, &l, &r);
    EXPECT_EQ(t.depth(1, 0), 1000u);
}

TEST_F(Spans, ShadeLevels) {
    struct Case {
        RenderMode mode;
        int32_t shade; // vertex shade, or the flat shade
        uint32_t expected;
    };
    const Case cases[] = {
        {RM_TEXTURE, 0, 0x00FEFEFE},                       // unshaded: 255 comes out 254
        {RM_TEXTURE | RM_GOURAUD, 256 + 4095, 0x00FEFEFE}, // 8 x 4095 = 32760
        {RM_TEXTURE | RM_GOURAUD, 256, 0},                 // black
        {RM_TEXTURE | RM_GOURAUD, 100, 0x00FEFEFE},        // below 256: taken as 4095
        {RM_TEXTURE | RM_GOURAUD, 256 + 2048, 0x007F7F7F},
        {RM_TEXTURE | RM_FLAT_SHADE, 256 + 16 * 128, 0x007F7F7F}, // lanes 16384 halve the colour
        {RM_TEXTURE | RM_FLAT_SHADE, 256 + 16 * 300, 0x00FEFEFE}, // levels above 255 are 255
    };
    for (const Case& c : cases) {
        CRasterTarget t(4, 1, 32);
        SScanEdge l = edgeAt(0), r = edgeAt(1);
        l.shade = r.shade = c.shade;
        gFlatShade = c.shade;
        EXPECT_EQ(onePixel(t, c.mode, 0x00FFFFFF, l, r), c.expected)
            << std::hex << c.mode << " " << std::dec << c.shade;
    }
}

TEST_F(Spans, VertexColourLanes) {
    CRasterTarget t(4, 1, 32);
    SScanEdge l = edgeAt(0), r = edgeAt(1);
    // Red 1.0 gives lane 0x8000 (unchanged colour), green 0.5 halves, blue 0.25 quarters.
    l.shade = r.shade = 0x10000;
    l.green = r.green = 0x8000;
    l.blue = r.blue = 0x4000;
    EXPECT_EQ(onePixel(t, RM_VERTEX_RGB, 0, l, r), 0x00FF7F3Fu); // untextured: white as the base colour
}

TEST_F(Spans, FogMixesTowardTheFogColour) {
    CRasterTarget t(4, 1, 32);
    gFogColor = 0x00FF0000;
    SScanEdge l = edgeAt(0), r = edgeAt(1);
    l.fog = r.fog = 0xFF00; // 255/256 of the fog colour
    EXPECT_EQ(onePixel(t, RM_TEXTURE | RM_FOG, 0x000000FF, l, r), 0x00FE0000u);
    l.fog = r.fog = 0; // weight 255 on the colour: 254 x 255 >> 8
    EXPECT_EQ(onePixel(t, RM_TEXTURE | RM_FOG, 0x000000FF, l, r), 0x000000FDu);
    l.fog = r.fog = 0x8000; // 128: (254 x 127) >> 8 blue, (255 x 128) >> 8 red
    EXPECT_EQ(onePixel(t, RM_TEXTURE | RM_FOG, 0x000000FF, l, r), 0x007F007Eu);
}

TEST_F(Spans, TranslucentPaths) {
    CRasterTarget t(4, 1, 32);
    // Colour key: a texel whose palette entry is black is skipped on the translucent path...
    t.setPixel(0, 0, 0x00ABCDEF);
    EXPECT_EQ(onePixel(t, RM_TEXTURE | RM_TRANSLUCENT, 0), 0x00ABCDEFu);
    // ...and drawn black on the opaque path.
    EXPECT_EQ(onePixel(t, RM_TEXTURE, 0), 0u);
    // Without RM_BLEND and without an opacity map: s x a >> 8 over black.
    gGlobalOpacity = 128;
    t.setPixel(0, 0, 0x00FFFFFF);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT, 0x00FFFFFF), 0x007F7F7Fu); // (254 x 128) >> 8
    // With RM_BLEND: (254 x 128 + 255 x 127) >> 8 = 253.
    t.setPixel(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_BLEND, 0x00FFFFFF), 0x00FDFDFDu);
    // Additive white at alpha 255 onto white stays white and keeps the destination's top byte.
    gGlobalOpacity = 255;
    gBlendMode = 1;
    t.setPixel(0, 0, 0xAAFFFFFF);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_BLEND, 0x00FFFFFF), 0xAAFFFFFFu);
}

TEST_F(Spans, OpacityMapPaths) {
    CRasterTarget t32(4, 1, 32);
    gTextureOpacity = opacity.data();
    opacity.fill(0);
    // Opacity 0 skips the pixel even without RM_BLEND.
    t32.setPixel(0, 0, 0x00112233);
    EXPECT_EQ(onePixel(t32, RM_TEXTURE, 0x00FFFFFF), 0x00112233u);
    // Opacity 255 at alpha 0xFF00: a = (255 x 0xFF00) >> 16 = 254, blended at 32 bits.
    opacity.fill(255);
    t32.setPixel(0, 0, 0);
    EXPECT_EQ(onePixel(t32, RM_TEXTURE, 0x00FFFFFF), 0x00FCFCFCu); // (254 x 254) >> 8
}

TEST_F(Spans, SixteenBitTargetsPackAndUnpackThroughTheFormat) {
    CRasterTarget t(4, 1, 16);
    gColor = 0x00FFFFFF;
    gRenderMode = RM_FLAT_SHADE;
    gFlatShade = 256 + 16 * 300;
    SScanEdge l = edgeAt(0), r = edgeAt(1);
    span16(0, &l, &r);
    EXPECT_EQ(t.pixel(0, 0), 0xFFFFu); // 254 per channel still packs to 0xFFFF
    // A destination 0xFFFF reads back as 0x00F8FCF8: additive with alpha 0 stores it unchanged.
    gBlendMode = 1;
    gGlobalOpacity = 0;
    t.setPixel(0, 0, 0xFFFF);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_BLEND, 0x00FFFFFF), 0xFFFFu);
    // Alpha blending at a = 128 over black: 127 per channel, packed without rounding.
    gBlendMode = 0;
    gGlobalOpacity = 128;
    t.setPixel(0, 0, 0);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_BLEND, 0x00FFFFFF), 0x7BEFu);
    // The opacity-map shortcut: alpha above 0xFF00, opacity 255, alpha blending: the shaded texel alone.
    gTextureOpacity = opacity.data();
    opacity.fill(255);
    // Texel 233 shades to 232; blended at a = 254 over black it is 230 (packs to 28, 57).
    SScanEdge la = edgeAt(0), ra = edgeAt(1);
    la.fog = ra.fog = 0xFF00; // not above 0xFF00: blended
    t.setPixel(0, 0, 0);
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_VERTEX_ALPHA, 0x00E9E9E9, la, ra), 0xE73Cu);
    la.fog = ra.fog = 0xFF01; // the shaded texel alone
    EXPECT_EQ(onePixel(t, RM_TRANSLUCENT | RM_VERTEX_ALPHA, 0x00E9E9E9, la, ra), 0xEF5Du);
}

TEST_F(Spans, EightBitTargetsAreNeverWritten) {
    CRasterTarget t(8, 1, 8);
    t.fillColour(0x5A);
    t.fillDepth(0);
    SScanEdge l = edgeAt(0), r = edgeAt(6);
    l.depth = r.depth = 1 << 20;
    gColor = 0xFFFFFF;
    for (RenderMode mode : {0xC0u, 0x2CDu, 0x267u, 0x80u}) {
        gRenderMode = mode;
        for (SpanRoutine routine :
             {span32, span16, spanRGB32, spanRGB16, spanPlain32, spanPlain16, spanFlat, spanPerspective,
              spanDecal, spanCopy32, spanFlat16, spanDecal16, spanCopy16, spanPerspective16})
            routine(0, &l, &r);
    }
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(t.pixel(x, 0), 0x5Au);
        EXPECT_EQ(t.depth(x, 0), 0u);
    }
}

TEST_F(Spans, PlainRoutinesDrawOpaqueTexelsUnshaded) {
    CRasterTarget t(4, 1, 32);
    texels.fill(1);
    gTexturePalette32[1] = 0x00FFFFFF;
    SScanEdge l = edgeAt(0), r = edgeAt(2);
    gRenderMode = RM_TEXTURE | RM_GOURAUD;
    spanPlain32(0, &l, &r);
    EXPECT_EQ(t.pixel(0, 0), 0x00FFFFFFu);
    gRenderMode = RM_TEXTURE | RM_TRANSLUCENT;
    t.setPixel(1, 0, 7);
    spanPlain32(0, &l, &r);
    EXPECT_EQ(t.pixel(1, 0), 7u);
    CRasterTarget t16(4, 1, 16);
    gColor = 0x1234ABCD;
    gRenderMode = 0;
    spanPlain16(0, &l, &r);
    EXPECT_EQ(t16.pixel(0, 0), 0xABCDu); // the low 16 bits unchanged
}

TEST_F(Spans, MiniThreeDBlendModes) {
    CRasterTarget t(4, 1, 32);
    SScanEdge l = edgeAt(0), r = edgeAt(1);
    l.shade = r.shade = l.green = r.green = l.blue = r.blue = 0x10000; // lanes 0x8000: unchanged colour
    l.alpha = r.alpha = 0xFF00;
    texels.fill(1);
    gTexturePalette32[1] = 0x00804020;
    struct Case {
        int32_t blend;
        uint32_t expected;
    };
    // a = (255 x 0xFF00) >> 16 = 254, d = 0x00102030.
    const Case cases[] = {
        {0, ((0x80 * 254 + 0x10 * 1) >> 8) << 16 | ((0x40 * 254 + 0x20 * 1) >> 8) << 8 |
                ((0x20 * 254 + 0x30 * 1) >> 8)},
        {1, ((0x80 * 254 + 0x10 * 256) >> 8) << 16 | ((0x40 * 254 + 0x20 * 256) >> 8) << 8 |
                ((0x20 * 254 + 0x30 * 256) >> 8)},
        {2, ((0x80 * 254 + 0x10 * 0x80) >> 8) << 16 | ((0x40 * 254 + 0x20 * 0x40) >> 8) << 8 |
                ((0x20 * 254 + 0x30 * 0x20) >> 8)},
        {3, ((0x80 * 254 + 0x10 * 0x7F) >> 8) << 16 | ((0x40 * 254 + 0x20 * 0xBF) >> 8) << 8 |
                ((0x20 * 254 + 0x30 * 0xDF) >> 8)},
    };
    for (const Case& c : cases) {
        gBlendMode = c.blend;
        t.setPixel(0, 0, 0x00102030);
        gRenderMode = RM_TEXTURE | RM_BLEND;
        spanRGB32(0, &l, &r);
        EXPECT_EQ(t.pixel(0, 0), c.expected) << c.blend;
    }
    // A 32-bit texel's top byte is its alpha: 0 skips the pixel.
    uint32_t texel32[32 * 32];
    std::fill(std::begin(texel32), std::end(texel32), 0x00FFFFFFu);
    gTexturePixels = reinterpret_cast<uint8_t*>(texel32);
    gTextureTrueColor = 1;
    t.setPixel(0, 0, 0x00102030);
    spanRGB32(0, &l, &r);
    EXPECT_EQ(t.pixel(0, 0), 0x00102030u);
    gTextureTrueColor = 0;
}

TEST_F(Spans, SpecialRoutinesCoverageAndDepth) {
    CRasterTarget t(32, 1, 32);
    SScanEdge l = edgeAt(10), r = edgeAt(20);
    l.depth = r.depth = 256 * 1000;
    gColor = 0x00ABCDEF;
    spanFlat(0, &l, &r);
    EXPECT_EQ(t.pixel(9, 0), 0u);
    EXPECT_EQ(t.pixel(10, 0), 0x00ABCDEFu);
    EXPECT_EQ(t.pixel(19, 0), 0x00ABCDEFu);
    EXPECT_EQ(t.pixel(20, 0), 0u);
    EXPECT_EQ(t.depth(10, 0), 1000u);
    gColor = 0x00111111;
    spanFlat(0, &l, &r); // equal depth passes
    EXPECT_EQ(t.pixel(15, 0), 0x00111111u);
    // The decal visits n + 1 pixels and writes no depth.
    texels.fill(3);
    gTexturePalette32[3] = 0x00EEEEEE;
    t.fillDepth(0);
    l.depth = r.depth = 5;
    spanDecal(0, &l, &r);
    EXPECT_EQ(t.pixel(20, 0), 0x00EEEEEEu);
    EXPECT_EQ(t.pixel(21, 0), 0u);
    EXPECT_EQ(t.depth(15, 0), 0u);
    // Depth writes: without a test they overwrite nearer depths; the maximum keeps the larger.
    t.fillDepth(900);
    l.depth = r.depth = 256 * 700;
    spanDepthWrite(0, &l, &r);
    EXPECT_EQ(t.depth(12, 0), 700u);
    l.depth = r.depth = 800;
    t.depth(13, 0) = 900;
    spanDepthMax(0, &l, &r);
    EXPECT_EQ(t.depth(12, 0), 800u);
    EXPECT_EQ(t.depth(13, 0), 900u);
    EXPECT_EQ(t.pixel(12, 0), 0x00EEEEEEu);
}

TEST_F(Spans, CopySpanCopiesTexelsUnchangedAndPacksAtSixteenBits) {
    uint32_t texel32[32 * 32];
    for (int i = 0; i < 32 * 32; ++i)
        texel32[i] = 0xFF000000u | static_cast<uint32_t>(i * 1111);
    gTexturePixels = reinterpret_cast<uint8_t*>(texel32);
    SScanEdge l = edgeAt(0), r = edgeAt(8);
    l.u = 4 << 16; // 256.0 per texture: 8.0 per texel of a 32-wide texture; start mid-texel
    r.u = 76 << 16;
    CRasterTarget t(8, 1, 32);
    spanCopy32(0, &l, &r);
    EXPECT_EQ(t.pixel(0, 0), texel32[0]);
    EXPECT_EQ(t.pixel(7, 0), texel32[7]);
    CRasterTarget t16(8, 1, 16);
    spanCopy32(0, &l, &r); // handed to the 16-bit twin
    EXPECT_EQ(t16.pixel(7, 0), packPixel16(texel32[7]));
}

TEST_F(Spans, LightMapRoutines) {
    CRasterTarget t(16, 2, 16);
    SScanEdge l = edgeAt(0), r = edgeAt(8);
    auto map = [&](int x) { return t.pixel(x, 0); };
    for (int x = 0; x < 16; ++x)
        t.setPixel(x, 0, x == 2 ? 0 : 0xFFFF);
    l.depth = r.depth = 256 * 0x12345; // beyond 0xFFFF
    spanShadowStamp(0, &l, &r);
    EXPECT_EQ(map(2), 0u);
    EXPECT_EQ(map(3), 0xFFFFu);
    l.depth = r.depth = 256 * 300 - 0x8000; // half a world unit of bias: 300 - 128
    spanShadowDepth(0, &l, &r);
    EXPECT_EQ(map(3), 172u);
    EXPECT_EQ(map(2), 0u); // 0 is nearer than anything
    l.depth = r.depth = 256 * 400;
    spanShadowDepth(0, &l, &r);
    EXPECT_EQ(map(3), 172u);
    // Keyed: n + 1 entries where the texel is not transparent, depth unscaled.
    texels.fill(0);
    texels[1] = 9; // u = 1 / 32 of the texture
    l.depth = r.depth = 50;
    l.u = r.u = 8 << 16;
    spanShadowKeyed(0, &l, &r);
    EXPECT_EQ(map(8), 50u);
    l.u = r.u = 0; // texel 0 is transparent
    t.setPixel(8, 0, 0xFFFF);
    spanShadowKeyed(0, &l, &r);
    EXPECT_EQ(map(8), 0xFFFFu);
}

TEST_F(Spans, VisibilityCounters) {
    CRasterTarget t(16, 4, 32);
    t.fillDepth(0);
    SScanEdge l = edgeAt(0), r = edgeAt(7);
    l.depth = r.depth = 256 * 10;
    gPixelCount = 0;
    gPixelThreshold = 100;
    spanCountVisible(1, &l, &r); // odd rows add nothing
    EXPECT_EQ(gPixelCount, 0u);
    spanCountVisible(0, &l, &r); // seven pixels: 0, 2, 4, 6 sampled
    EXPECT_EQ(gPixelCount, 4u);
    gPixelThreshold = 6;
    gSpanStop = 0;
    spanCountVisible(2, &l, &r);
    EXPECT_EQ(gPixelCount, 6u);
    EXPECT_EQ(gSpanStop, 1);
    gPixelCount = 0;
    t.depth(3, 0) = 11; // nearer: not counted
    spanCountPixels(0, &l, &r);
    EXPECT_EQ(gPixelCount, 6u);
}

TEST_F(Spans, PerspectiveDividesEverySixteenPixels) {
    CRasterTarget t(64, 1, 32);
    // A 256 x 256 texture whose texel (x, y) is palette index x; palette index i is colour i.
    std::vector<uint8_t> big(256 * 256);
    for (int i = 0; i < 256 * 256; ++i)
        big[static_cast<size_t>(i)] = static_cast<uint8_t>(i & 0xFF);
    gTexturePixels = big.data();
    gTextureSide = 256;
    for (uint32_t i = 0; i < 256; ++i)
        gTexturePalette32[i] = i;
    // Prescaled ends: u' = U x w / 2^24, the true U running 0 .. 200 texels while w halves.
    SScanEdge l = edgeAt(0), r = edgeAt(40);
    l.depth = 1 << 24;
    r.depth = 1 << 23;
    l.u = 0;
    r.u = static_cast<int32_t>((200LL << 16) * (1 << 23) >> 24);
    spanPerspective(0, &l, &r);
    // Pixel 16: w = 2^24 - 16 x dw, u' = 16 x du; the true U there is u' x 2^24 / w.
    const int64_t recip = 0xFFFFFFFFu / 41;
    const int64_t du = (static_cast<int64_t>(r.u) * recip) >> 32;
    const int64_t dw = (static_cast<int64_t>(r.depth - l.depth) * recip) >> 32;
    const int64_t u16 = 16 * du * (1 << 24) / ((1 << 24) + 16 * dw);
    const int64_t u32 = 32 * du * (1 << 24) / ((1 << 24) + 32 * dw);
    EXPECT_EQ(t.pixel(0, 0), 0u);
    EXPECT_EQ(t.pixel(16, 0), static_cast<uint32_t>((u16 >> 16) & 0xFF));
    EXPECT_EQ(t.pixel(32, 0), static_cast<uint32_t>((u32 >> 16) & 0xFF));
    EXPECT_LT(t.pixel(16, 0), 16u * 200 / 40); // behind the affine mapping: the far end is compressed
    EXPECT_EQ(t.depth(0, 0), static_cast<uint32_t>(1 << 20)); // depth >> 4
}

} // namespace
