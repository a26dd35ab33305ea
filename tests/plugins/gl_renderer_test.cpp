// The OpenGL renderer's core, linked into the test: textures and their cache, the RenderMode paths,
// depth, the master depth copy, the hold buffer and the screen lists, read back through the lent frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fixed/render_vertex.h"
#include "plugins/gl/gl_renderer.h"

#ifdef MORVALE_GL_CORE

namespace {

using glplugin::CGlRenderer;

constexpr int kSide = 32, kWidth = 48, kHeight = 32;

// The engine-side words the renderer reads: channel shifts of a 0x00RRGGBB display, the blend mode,
// flat shade, global opacity and drawing colour.
struct SEngineWords {
    uint32_t shifts[9] = {16, 1, 0, 8, 1, 0, 0, 1, 0};
    int32_t blendMode = 0, flatShade = 256 + 16 * 255, opacity = 255;
    uint32_t colour = 0x00FFFFFF;
    SApiDllInitBlock block{};
    SEngineWords() {
        for (int i = 0; i < 9; ++i)
            block.words[i] = reinterpret_cast<uintptr_t>(&shifts[i]);
        block.words[kInitBlendMode] = reinterpret_cast<uintptr_t>(&blendMode);
        block.words[kInitFlatShade] = reinterpret_cast<uintptr_t>(&flatShade);
        block.words[kInitGlobalOpacity] = reinterpret_cast<uintptr_t>(&opacity);
        block.words[kInitColor] = reinterpret_cast<uintptr_t>(&colour);
    }
};

class GlRenderer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!renderer_.init(&host_, &words_.block)) GTEST_SKIP() << "no EGL display with OpenGL 3.3 core";
        for (int y = 0; y < kHeight; ++y)
            rows_[y] = software_.data() + y * kWidth * 4;
        ASSERT_EQ(renderer_.setVideoMode(kWidth, kHeight, 32, rows_), 1);
        renderer_.clear();
    }
    uint32_t pixel(int x, int y) {
        EXPECT_EQ(renderer_.lockFrame(), 1);
        uint32_t p;
        std::memcpy(&p, rows_[y] + 4 * x, 4);
        renderer_.unlockFrame();
        return p;
    }
    // A quad over [x0, x1) x [y0, y1) in the front end's terms: 16.16 positions, depth as 0x7FFFFFFF / z,
    // texture positions spanning the texture once, full Gouraud shade, the given fog-or-alpha.
    void quad(double x0, double y0, double x1, double y1, int32_t inverseZ, uint32_t mode, int32_t fog = 0) {
        SRenderVertex v[4] = {};
        const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int k = 0; k < 4; ++k) {
            v[k].screenX = static_cast<int32_t>(xs[k] * 65536);
            v[k].screenY = static_cast<int32_t>(ys[k] * 65536);
            v[k].inverseZ = inverseZ;
            v[k].u = k == 1 || k == 2 ? 1 << 24 : 0;
            v[k].v = k >= 2 ? 1 << 24 : 0;
            v[k].shade = 256 + 4095;
            v[k].fog = fog;
        }
        SRenderVertex* p[4] = {&v[0], &v[1], &v[2], &v[3]};
        ASSERT_EQ(renderer_.drawPolygon(p, 4, mode), 1);
    }

    SApiHost host_{kRendererApiVersion, nullptr, nullptr};
    SEngineWords words_;
    CGlRenderer renderer_;
    std::vector<uint8_t> software_ = std::vector<uint8_t>(kWidth * kHeight * 4);
    uint8_t* rows_[kHeight] = {};
};

// An 8-bit texture: left half palette entry 1 (black, the colour key), right half entry 2; the opacity
// map of the right half's lower rows is 0.
struct SKeyedTexture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kSide * kSide);
    std::vector<uint8_t> opacity = std::vector<uint8_t>(kSide * kSide, 255);
    uint8_t palette[768] = {};
    SKeyedTexture() {
        palette[6] = 200, palette[7] = 100, palette[8] = 50;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                pixels[y * kSide + x] = x < kSide / 2 ? 1 : 2;
                if (y >= kSide / 2) opacity[y * kSide + x] = 0;
            }
    }
};

TEST_F(GlRenderer, TexturesAndTheirCache) {
    SKeyedTexture t;
    const int handle = 7;
    // Texels are read where the spans read them; the unshaded level 0x7F80 gives 199, 99, 49.
    ASSERT_EQ(renderer_.selectTexture(&handle, kSide, t.pixels.data(), t.palette, nullptr, false), 1);
    quad(0, 0, 32, 32, 1000, 0xC1);
    EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0u);         // entry 1 is black: drawn black on the opaque path
    EXPECT_EQ(pixel(20, 4) & 0xFFFFFF, 0xC76331u); // 199, 99, 49
    // The translucent path keys black out and, with an opacity map, skips its zeros.
    renderer_.clear();
    quad(0, 0, 32, 32, 1000, 0xC3);
    EXPECT_EQ(pixel(20, 20) & 0xFFFFFF, 0xC66230u); // (c x 255) >> 8 over black
    EXPECT_EQ(pixel(4, 20) & 0xFFFFFF, 0u);
    renderer_.clear();
    ASSERT_EQ(renderer_.selectTexture(&handle, kSide, t.pixels.data(), t.palette, t.opacity.data(), true), 1);
    quad(0, 0, 32, 32, 1000, 0xC1);
    EXPECT_EQ(pixel(20, 4) & 0xFFFFFF, 0xC56230u); // opacity 255 at full opacity: a = 254
    EXPECT_EQ(pixel(20, 24) & 0xFFFFFF, 0u);
    // The cache holds one copy per texel block and side; an update re-reads the texels.
    EXPECT_EQ(renderer_.textureCount(kSide), 1);
    t.palette[6] = 0;
    ASSERT_EQ(renderer_.selectTexture(&handle, kSide, t.pixels.data(), t.palette, nullptr, false), 1);
    renderer_.clear();
    quad(0, 0, 32, 32, 1000, 0xC1);
    EXPECT_EQ(pixel(20, 4) & 0xFFFFFF, 0xC76331u) << "a select keeps the copy it holds";
    ASSERT_EQ(renderer_.selectTexture(&handle, kSide, t.pixels.data(), t.palette, nullptr, true), 1);
    renderer_.clear();
    quad(0, 0, 32, 32, 1000, 0xC1);
    EXPECT_EQ(pixel(20, 4) & 0xFFFFFF, 0x006331u) << "an update uploads again";
    // BGRA texels, a handle lookup and a reset.
    std::vector<uint32_t> bgra(kSide * kSide, 0xFF204080u);
    const int other = 8;
    ASSERT_EQ(renderer_.selectTextureBGRA(&other, kSide, bgra.data(), false), 1);
    EXPECT_EQ(renderer_.textureCount(kSide), 2);
    EXPECT_EQ(renderer_.textureHandle(&other), 2);
    EXPECT_EQ(renderer_.selectTextureByHandle(1), 1);
    EXPECT_EQ(renderer_.selectTextureByHandle(3), 0);
    EXPECT_EQ(renderer_.resetTextureCache(), 1);
    EXPECT_EQ(renderer_.textureCount(kSide), 0);
    EXPECT_EQ(renderer_.selectTexture(&handle, 24, t.pixels.data(), t.palette, nullptr, false), 0)
        << "sides are powers of two";
}

TEST_F(GlRenderer, DepthTestMasterCopyAndTheDepthOnlyMode) {
    words_.colour = 0x00FF0000;
    quad(0, 0, 24, 32, 4000, 0xC0); // near
    words_.colour = 0x0000FF00;
    quad(0, 0, 48, 32, 2000, 0xC0);                 // farther: only beside the first
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFE0000u); // red shaded by 0x7F80
    EXPECT_EQ(pixel(30, 10) & 0xFFFFFF, 0x00FE00u);
    // Equal depth passes: the later polygon wins.
    words_.colour = 0x000000FF;
    quad(0, 0, 24, 32, 4000, 0xC0);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0x0000FEu);
    // Keep the depth, clear it, draw far, restore and draw far again: the restored depth holds it off.
    EXPECT_EQ(renderer_.masterZBuffer(), 1);
    renderer_.clearZBox(0, kWidth - 1, 0, kHeight - 1);
    words_.colour = 0x00FFFFFF;
    quad(0, 0, 48, 32, 1000, 0xC0);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFEFEFEu);
    EXPECT_EQ(renderer_.restoreZBuffer(0, 0, kWidth - 1, kHeight - 1), 1);
    words_.colour = 0x00FF0000;
    quad(0, 0, 48, 32, 1000, 0xC0);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFEFEFEu);
    // A mode of exactly 0x80 writes depth everywhere and no colour.
    quad(0, 0, 48, 32, 100, 0x80);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFEFEFEu);
    words_.colour = 0x0000FF00;
    quad(0, 0, 48, 32, 200, 0xC0);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0x00FE00u);
}

TEST_F(GlRenderer, FogAndTheBlendsOfTheFrontEnd) {
    // Fog 0xFF00 gives 255/256 of the fog colour; fog 0 leaves the colour.
    renderer_.setFogColor(100, 0, 0);
    words_.colour = 0x000000FF;
    quad(0, 0, 24, 32, 1000, 0xC8, 0xFF00);
    quad(24, 0, 48, 32, 1000, 0xC8, 0);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0x630000u); // (254 x 0 + 100 x 255) >> 8 = 99 red, 254 >> 8 blue
    EXPECT_EQ(pixel(30, 10) & 0xFFFFFF, 0x0000FDu); // (254 x 255) >> 8
    // Translucent, blended: global opacity 128 of white (254) over the blue: (254 x 128 + d x 127) >> 8,
    // within a level (the framebuffer blends in 8-bit steps).
    words_.opacity = 128;
    quad(24, 0, 48, 32, 1000, 0x26);
    const uint32_t mixed = pixel(30, 10);
    EXPECT_NEAR(static_cast<int>(mixed >> 16 & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(mixed >> 8 & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 252, 1);
    // Additive: white at alpha 255 onto white stays 255.
    words_.opacity = 255;
    words_.blendMode = 1;
    quad(0, 0, 24, 32, 1000, 0x26);
    quad(0, 0, 24, 32, 1000, 0x26);
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GlRenderer, HoldBufferAndScreenLists) {
    // What the hold buffer lends is kept between locks and becomes the frame when given back.
    ASSERT_EQ(renderer_.lockHoldBuffer(), 1);
    EXPECT_EQ(renderer_.lockFrame(), 0) << "one lend at a time";
    std::memset(rows_[5], 0x40, kWidth * 4);
    ASSERT_EQ(renderer_.unlockHoldBuffer(), 1);
    EXPECT_EQ(pixel(3, 5) & 0xFFFFFF, 0x404040u);
    ASSERT_EQ(renderer_.lockHoldBuffer(), 1);
    uint32_t kept;
    std::memcpy(&kept, rows_[5] + 12, 4);
    EXPECT_EQ(kept, 0x40404040u);
    ASSERT_EQ(renderer_.unlockHoldBuffer(), 1);
    // Mini-3D screen lists: vertex colours shade the (missing, so white) texture; blend mode 2 weighs
    // the destination by the source colour.
    renderer_.clear();
    SApiScreenVertex quad[4] = {{-0.5f, -0.5f, 2, 0.5f, 0xFF20C040u, 0, 0, 0},
                                {47.5f, -0.5f, 2, 0.5f, 0xFF20C040u, 0, 0, 0},
                                {47.5f, 31.5f, 2, 0.5f, 0xFF20C040u, 0, 0, 0},
                                {-0.5f, 31.5f, 2, 0.5f, 0xFF20C040u, 0, 0, 0}};
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(renderer_.drawScreenList(quad, 4, faces, 2, 0x205), 1);
    EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0x1FBF3Fu);
    EXPECT_EQ(pixel(47, 31) & 0xFFFFFF, 0x1FBF3Fu);
    const uint16_t outside[3] = {0, 1, 9};
    EXPECT_EQ(renderer_.drawScreenList(quad, 4, outside, 1, 0x205), 1) << "a triple past the list is skipped";
    // A line list draws its pairs.
    renderer_.clear();
    const SApiScreenVertex line[2] = {{2, 10, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
                                      {40, 10, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0}};
    ASSERT_EQ(renderer_.drawScreenLines(line, 2, 0x205, false), 1);
    int lit = 0;
    ASSERT_EQ(renderer_.lockFrame(), 1);
    for (int y = 8; y <= 12; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t p;
            std::memcpy(&p, rows_[y] + 4 * x, 4);
            lit += (p & 0xFFFFFF) != 0;
        }
    renderer_.unlockFrame();
    EXPECT_GE(lit, 36);
    EXPECT_LE(lit, 40);
}

} // namespace

#endif
