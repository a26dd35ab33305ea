// The OpenGL plug-in against the software renderer on the same 640 x 480 frames, at 16 and 32 bits:
// the reference scene, the general-mode bands of the mode sampler, flat and textured polygons whose
// edges and texture positions the spans step, and a flat-coloured overlap scene.
// The reference scene and each general band have at most 1% of pixels off by more than 8 levels and a
// mean difference within 1 level, each band no pixel drawn on one side only away from edges, and crossing
// flat polygons agree on 99.5% of pixels. The figures are printed; a frame that fails writes
// <name>-software.png and <name>-plugin.png into the build folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "platform/png.h"
#include "platform/system.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

int channel(uint32_t p, int shift) {
    return static_cast<int>(p >> shift & 0xFF);
}

using Frame = std::vector<uint32_t>; // 0x00RRGGBB, top row first

struct SComparison {
    double offShare = 0;   // share of pixels with a channel off by more than 8 levels
    double meanLevels = 0; // mean absolute channel difference
    int strayCoverage = 0; // drawn on one side only, away from any edge of the software frame
    double agreeShare = 0; // share of pixels exactly equal
};

// The mean of each channel over a rectangle.
std::array<double, 3> meanColour(const Frame& frame, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum[static_cast<size_t>(c)] +=
                    channel(frame[static_cast<size_t>(y) * kWidth + x], 16 - 8 * c);
    for (double& v : sum)
        v /= static_cast<double>(x1 - x0) * (y1 - y0);
    return sum;
}

void expectMeansClose(const Frame& software, const Frame& plugin, int x0, int y0, int x1, int y1,
                      double levels) {
    const std::array<double, 3> a = meanColour(software, x0, y0, x1, y1),
                                b = meanColour(plugin, x0, y0, x1, y1);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], levels)
            << "channel " << c << " of " << x0 << "," << y0 << " - " << x1 << "," << y1;
}

// The figures over rows y0 .. y1 - 1.
SComparison compareFrames(const Frame& software, const Frame& plugin, int y0, int y1) {
    SComparison out;
    long off = 0, agree = 0;
    double sum = 0;
    const auto drawn = [&](int x, int y) { return software[static_cast<size_t>(y) * kWidth + x] != 0; };
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t s = software[static_cast<size_t>(y) * kWidth + x];
            const uint32_t p = plugin[static_cast<size_t>(y) * kWidth + x];
            int worst = 0;
            for (int shift : {16, 8, 0}) {
                const int d = std::abs(channel(s, shift) - channel(p, shift));
                worst = std::max(worst, d);
                sum += d;
            }
            off += worst > 8;
            agree += s == p;
            if ((s == 0) != (p == 0)) {
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= y0 && nx < kWidth && ny < y1 && drawn(nx, ny) != (s != 0))
                            edge = true;
                    }
                out.strayCoverage += !edge;
            }
        }
    const double pixels = static_cast<double>(y1 - y0) * kWidth;
    out.offShare = static_cast<double>(off) / pixels;
    out.meanLevels = sum / (3 * pixels);
    out.agreeShare = static_cast<double>(agree) / pixels;
    return out;
}

// Screen polygons under mode, depth-tested and uncut, with the spans of the frame's depth.
void setPolygonState(RenderMode mode) {
    gRenderMode = mode;
    gDepthMode = DM_VERTEX_RECIPROCAL;
    gClipNeeded = 0;
    gCullMode = 0;
    gSpanRoutine = FrameBuffer.bitsPerPixel == 32 ? span32 : span16;
}

int recordPresent(SApiHost*, const void*, int, int, int, int) {
    return 1;
}

class GlScene : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(platform::programDirectory() + "zand3d.so"))
            GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
        active_ = true;
        savedUse_ = useDirect3D;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        savedWindow_ = ClipWindow;
        savedView_ = gFixedView;
        savedFog_ = gFogColor;
        savedColor_ = gColor;
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
        useDirect3D = 1;
        gApiHost.present = recordPresent;
        ASSERT_EQ(loadRendererDLL(nullptr), 1) << "no EGL display with OpenGL 3.3 core";
        initTexture();
        initSpanKernels();
    }
    void TearDown() override {
        if (!active_) return; // skipped before anything changed
        killRendererDLL();
        close3DTextures();
        gApiHost.present = nullptr;
        useDirect3D = savedUse_;
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        ClipWindow = savedWindow_;
        gFixedView = savedView_;
        gFogColor = savedFog_;
        gColor = savedColor_;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gGlobalOpacity = 255;
        gFlatShade = 256;
        gBlendMode = 0;
        resetVertexLighting();
        gSpanKernel = SpanKernel::Scalar;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }

    static void setFormat(int bits) {
        if (bits == 32)
            setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        else
            setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
    }

    // The frame the row table points at (the lent plug-in frame while it is locked).
    static Frame readRows(int bits) {
        Frame frame(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t p = 0;
                std::memcpy(&p, FrameBuffer.rows[y] + static_cast<size_t>(x) * (bits / 8), bits / 8);
                frame[static_cast<size_t>(y) * kWidth + x] = bits == 16 ? unpackPixel16(p) : p & 0xFFFFFF;
            }
        return frame;
    }

    // Draws with draw() in software, then the same through the plug-in, and returns both frames.
    template <typename Draw> void drawBoth(int bits, Draw draw, Frame& software, Frame& plugin) {
        {
            CRasterTarget target(kWidth, kHeight, bits);
            setFormat(bits);
            draw();
            software = readRows(bits);
        }
        CRasterTarget target(kWidth, kHeight, bits);
        setFormat(bits);
        ASSERT_EQ(apiSetVideoMode(kWidth, kHeight, bits), 1);
        apiClear();
        draw();
        ASSERT_EQ(apiLockFrame(), 1);
        plugin = readRows(bits);
        apiUnlockFrame(1);
        apiRestoreVideoMode();
    }

    static void writeBoth(const std::string& name, const Frame& software, const Frame& plugin) {
        const std::string base = std::string(MORVALE_BINARY_DIR) + "/" + name;
        platform::writePng(base + "-software.png", kWidth, kHeight, software.data());
        platform::writePng(base + "-plugin.png", kWidth, kHeight, plugin.data());
    }

  private:
    bool active_ = false;
    int savedUse_ = 0;
    char savedPath_[250] = {};
    SClipWindow savedWindow_;
    SFixedView savedView_;
    uint32_t savedFog_ = 0, savedColor_ = 0;
};

TEST_F(GlScene, ReferenceSceneAndModeBandsMatchTheSoftwareFrames) {
    const SReferenceScene scene = buildReferenceScene();
    // The sampler's first twelve bands hold the general RenderModes; the rest are special span
    // routines, which only the software has.
    constexpr int kGeneralBands = 12, kBands = 19;
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        Frame software, plugin;
        drawBoth(
            bits,
            [&] {
                loadReferenceSceneTextures();
                setReferenceSceneView();
                drawReferenceScene(scene);
            },
            software, plugin);
        const SComparison c = compareFrames(software, plugin, 0, kHeight);
        std::printf("reference scene at %d bits: %.2f%% of pixels off by more than 8, mean difference %.2f "
                    "levels, %d stray coverage pixels\n",
                    bits, 100 * c.offShare, c.meanLevels, c.strayCoverage);
        EXPECT_LE(c.meanLevels, 1.0);
        EXPECT_LE(c.offShare, 0.01);
        // Coverage follows the spans' edge walk and the texels are the spans' own, so no pixel is drawn
        // in one frame only (a black texel reads as not drawn).
        EXPECT_EQ(c.strayCoverage, 0);
        if (HasFailure()) writeBoth("gl_scene" + std::to_string(bits), software, plugin);
        drawBoth(
            bits,
            [&] {
                loadReferenceSceneTextures();
                apiSetFogColor(0x30, 0x48, 0x60); // the sampler's fog colour, which it sets in software only
                drawModeSampler();
            },
            software, plugin);
        for (int band = 0; band < kGeneralBands; ++band) {
            SCOPED_TRACE(band);
            const int y0 = static_cast<int>(band * 480.0 / kBands),
                      y1 = static_cast<int>((band + 1) * 480.0 / kBands);
            const SComparison b = compareFrames(software, plugin, y0, y1);
            std::printf("mode band %d at %d bits: %.2f%% of pixels off by more than 8, mean difference %.2f "
                        "levels, %d stray coverage pixels\n",
                        band, bits, 100 * b.offShare, b.meanLevels, b.strayCoverage);
            EXPECT_LE(b.offShare, 0.01);
            EXPECT_EQ(b.strayCoverage, 0);
            EXPECT_LE(b.meanLevels, 1.0);
            for (int half = 0; half < 2; ++half)
                expectMeansClose(software, plugin, half * 320 + 50, y0 + 3, half * 320 + 310, y1 - 3, 16.0);
        }
        if (HasFailure()) writeBoth("gl_modes" + std::to_string(bits), software, plugin);
    }
}

// Flat polygons whose edges the spans step off the true line: nearly level edges, an edge under a pixel
// tall that still crosses into a row (the spans hold its upper x for the row), corners on whole pixels,
// tall edges whose truncated steps add up to a tenth of a pixel and more.
// Every pixel one frame draws the other draws too.
TEST_F(GlScene, CoverageFollowsTheSpansEdgeWalk) {
    const std::vector<std::vector<std::array<double, 2>>> polygons = {
        {{88.45, 73.96}, {62.54, 123.16}, {107.1, 124.04}},
        {{10.3, 200.004}, {600.7, 201.0}, {300.0, 260.5}},
        {{20, 20}, {60, 20}, {60, 40}, {20, 40}},
        {{400.5, 300.9}, {630.2, 301.7}, {631.0, 302.2}, {401.1, 301.3}},
        {{100.25, 400.0}, {101.0, 470.75}, {99.6, 440.3}},
        {{150.3, 10.7}, {420.6, 30.2}, {290.45, 190.9}},
        {{500.2, 5.3}, {530.9, 8.1}, {610.4, 295.6}},
    };
    const auto draw = [&] {
        setPolygonState(0xC0);
        gColor = 0x00C08040;
        for (const auto& corners : polygons) {
            SRenderVertex q[4] = {};
            for (size_t k = 0; k < corners.size(); ++k) {
                q[k].screenX = static_cast<int32_t>(corners[k][0] * 65536);
                q[k].screenY = static_cast<int32_t>(corners[k][1] * 65536);
                q[k].inverseZ = 3000;
                q[k].z = 0x7FFFFFFF / q[k].inverseZ;
            }
            scanClippedPolygon(q, static_cast<int>(corners.size()));
        }
    };
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        Frame software, plugin;
        drawBoth(bits, draw, software, plugin);
        int oneSided = 0, drawn = 0;
        for (size_t i = 0; i < software.size(); ++i) {
            oneSided += (software[i] == 0) != (plugin[i] == 0);
            drawn += software[i] != 0;
        }
        EXPECT_GT(drawn, 1000);
        EXPECT_EQ(oneSided, 0);
        if (HasFailure()) writeBoth("gl_edges" + std::to_string(bits), software, plugin);
    }
}

// Textured polygons, unshaded and unfogged, at depths where the plug-in takes each polygon's plane:
// the texture positions step across many texels a pixel, under one a pixel, backwards and past the
// texture's side, from corners off the pixel grid. Every pixel reads the texel the spans read, so no
// pixel is off by more than 8 levels (neighbouring texels of the scene's texture differ by far more).
TEST_F(GlScene, TexelsFollowTheSpansSteps) {
    // The quads are parallelograms, their values on one plane.
    const std::vector<std::vector<std::array<double, 2>>> polygons = {
        {{20.3, 10.7}, {300.6, 30.2}, {150.45, 220.9}},
        {{320.5, 12.25}, {630.75, 14.5}, {625.1, 200.6}, {314.85, 198.35}},
        {{30.1, 250.3}, {210.9, 262.8}, {40.6, 470.2}},
        {{250.2, 240.6}, {400.8, 300.1}, {380.3, 470.9}, {229.7, 411.4}},
        {{430.25, 230.5}, {629.5, 236.75}, {520.6, 475.3}},
    };
    // u and v of each corner in texels of the 128-texel side: far more than a texel a pixel, under one,
    // falling, and negative.
    const double uv[5][4][2] = {
        {{0, 0}, {700, 40}, {90, 500}},
        {{-60, 10}, {20, 12}, {25, 95}, {-55, 93}},
        {{300, -40}, {100, -35}, {290, 160}},
        {{5.5, 7.25}, {80.5, 37.25}, {70.5, 122.25}, {-4.5, 92.25}},
        {{1000, 900}, {1240, 880}, {1100, 1300}},
    };
    const auto draw = [&] {
        setPolygonState(0xC1);
        loadReferenceSceneTextures();
        selectTexture(referenceSceneTexture(1)); // 128 texels a side
        for (size_t p = 0; p < polygons.size(); ++p) {
            SRenderVertex q[4] = {};
            for (size_t k = 0; k < polygons[p].size(); ++k) {
                q[k].screenX = static_cast<int32_t>(polygons[p][k][0] * 65536);
                q[k].screenY = static_cast<int32_t>(polygons[p][k][1] * 65536);
                q[k].u = static_cast<int32_t>(uv[p][k][0] * 131072);
                q[k].v = static_cast<int32_t>(uv[p][k][1] * 131072);
                q[k].inverseZ = 20000;
                q[k].z = 0x7FFFFFFF / q[k].inverseZ;
            }
            scanClippedPolygon(q, static_cast<int>(polygons[p].size()));
        }
    };
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        Frame software, plugin;
        drawBoth(bits, draw, software, plugin);
        const SComparison c = compareFrames(software, plugin, 0, kHeight);
        long drawn = 0;
        for (uint32_t pixel : software)
            drawn += pixel != 0;
        EXPECT_GT(drawn, 100000);
        EXPECT_EQ(c.offShare, 0.0) << 100 * c.offShare << "% of pixels off by more than 8";
        EXPECT_EQ(c.strayCoverage, 0);
        if (HasFailure()) writeBoth("gl_texels" + std::to_string(bits), software, plugin);
    }
}

// Overlapping flat polygons at crossing depths: which one wins each pixel agrees.
TEST_F(GlScene, FlatOverlapsAgreeOnWhoWins) {
    const auto draw = [] {
        gRenderMode = 0xC0;
        gDepthMode = DM_VERTEX_RECIPROCAL;
        gClipNeeded = 0;
        gCullMode = 0;
        const uint32_t colours[4] = {0x00C02020, 0x0020C020, 0x002020C0, 0x00C0C020};
        for (int i = 0; i < 24; ++i) {
            const double x = 20 + (i * 97) % 470, y = 15 + (i * 61) % 380;
            // Depth planar on the screen (1/z linear in x and y), tilted a different way each time.
            const double base = 2500 + (i * 37) % 900, slopeX = ((i * 53) % 41 - 20) * 0.4,
                         slopeY = ((i * 29) % 31 - 15) * 0.6;
            SRenderVertex q[4] = {};
            const double xs[4] = {x, x + 140.25, x + 120.5, x - 10.75},
                         ys[4] = {y, y + 8.5, y + 95.25, y + 70};
            for (int k = 0; k < 4; ++k) {
                q[k].screenX = static_cast<int32_t>(xs[k] * 65536);
                q[k].screenY = static_cast<int32_t>(ys[k] * 65536);
                q[k].inverseZ = static_cast<int32_t>(base + slopeX * (xs[k] - x) + slopeY * (ys[k] - y));
                q[k].z = 0x7FFFFFFF / q[k].inverseZ;
            }
            gColor = colours[i % 4];
            gSpanRoutine = FrameBuffer.bitsPerPixel == 32 ? span32 : span16;
            scanClippedPolygon(q, 4);
        }
    };
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        Frame software, plugin;
        drawBoth(bits, draw, software, plugin);
        const SComparison c = compareFrames(software, plugin, 0, kHeight);
        std::printf("flat overlaps at %d bits: %.2f%% of pixels agree\n", bits, 100 * c.agreeShare);
        EXPECT_GE(c.agreeShare, 0.995);
        if (HasFailure()) writeBoth("gl_overlap" + std::to_string(bits), software, plugin);
    }
}

} // namespace
