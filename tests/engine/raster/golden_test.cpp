// Golden frames of the reference scene and the mode sampler at 16 and 32 bits (a mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures), and at
// 8 bits a frame that stays untouched with nothing written outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "platform/png.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RasterGolden : public ::testing::Test {
  protected:
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    void SetUp() override {
        initTexture();
        initSpanKernels(); // the golden frames hold for every kernel: they use the one the processor picks
        loadReferenceSceneTextures();
        setReferenceSceneView();
    }
    void TearDown() override {
        close3DTextures();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gFogColor = savedFog;
        gColor = savedColor;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gGlobalOpacity = 255;
        gFlatShade = 256;
        resetVertexLighting();
        gSpanKernel = SpanKernel::Scalar;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }

    void compare(const CRasterTarget& target, const std::string& name) {
        std::vector<uint32_t> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = target.pixel(x, y);
                pixels[static_cast<size_t>(y) * 640 + x] =
                    FrameBuffer.bitsPerPixel == 16 ? unpackPixel16(p) : p & 0xFFFFFF;
            }
        const std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/" + name + ".png";
        const std::string actual = std::string(MORVALE_BINARY_DIR) + "/" + name + "-actual.png";
        if (std::getenv("MORVALE_UPDATE_GOLDEN")) {
            ASSERT_TRUE(platform::writePng(golden, 640, 480, pixels.data()));
            ASSERT_EQ(
                std::system(
                    ("convert '" + golden + "' -define png:compression-level=9 '" + golden + "'").c_str()),
                0);
            return;
        }
        CTempTree tree(false);
        const std::string rgb = tree.root() + "/golden.rgb";
        ASSERT_EQ(std::system(("convert '" + golden + "' -depth 8 'rgb:" + rgb + "'").c_str()), 0) << golden;
        const std::vector<uint8_t> expected = readFile(rgb);
        std::vector<uint8_t> got;
        got.reserve(pixels.size() * 3);
        for (uint32_t p : pixels) {
            got.push_back(static_cast<uint8_t>(p >> 16));
            got.push_back(static_cast<uint8_t>(p >> 8));
            got.push_back(static_cast<uint8_t>(p));
        }
        if (expected != got) {
            platform::writePng(actual, 640, 480, pixels.data());
            FAIL() << "the frame differs from " << golden << "; see " << actual;
        }
    }
};

TEST_F(RasterGolden, ReferenceSceneAndModeSamplerAtSixteenAndThirtyTwoBits) {
    const SReferenceScene scene = buildReferenceScene();
    ASSERT_EQ(scene.triangles.size(), 2000u);
    for (int bits : {32, 16}) {
        CRasterTarget target(640, 480, bits);
        if (bits == 16) setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
        loadReferenceSceneTextures(); // rebuild the palette tables for the depth
        setReferenceSceneView();
        gPolygonCount = 0;
        drawReferenceScene(scene);
        EXPECT_GT(gPolygonCount, 1500);
        compare(target, "raster_scene" + std::to_string(bits));
        CRasterTarget sampler(640, 480, bits);
        drawModeSampler();
        compare(sampler, "raster_modes" + std::to_string(bits));
    }
}

TEST_F(RasterGolden, EightBitFramesStayUntouched) {
    CRasterTarget target(640, 480, 8);
    target.fillColour(0x37);
    target.fillDepth(0);
    const std::vector<uint8_t> before = target.colourBytes();
    const std::vector<uint32_t> depthBefore = target.depthValues();
    drawReferenceScene(buildReferenceScene());
    drawModeSampler();
    EXPECT_TRUE(target.colourBytes() == before); // the frame and the guard bytes after it
    // Depth-only routines still write depths, inside the buffer; the guard entries after it stay.
    EXPECT_TRUE(std::equal(depthBefore.end() - 16, depthBefore.end(), target.depthValues().end() - 16));
}

} // namespace
