// Golden frames of the reference scene and the mode sampler at 16 and 32 bits (a mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures), and at
// 8 bits a frame that stays untouched with nothing written outside it.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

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
};

TEST_F(RasterGolden, ReferenceSceneAndModeSamplerAtSixteenAndThirtyTwoBits) {
    const SReferenceScene scene = buildReferenceScene();
    ASSERT_EQ(scene.triangles.size(), 2000u);
    for (int bits : {32, 16}) {
        CRasterTarget target(640, 480, bits);
        loadReferenceSceneTextures(); // rebuild the palette tables for the depth
        setReferenceSceneView();
        gPolygonCount = 0;
        drawReferenceScene(scene);
        EXPECT_GT(gPolygonCount, 1500);
        expectGoldenTarget(target, "raster_scene" + std::to_string(bits));
        CRasterTarget sampler(640, 480, bits);
        drawModeSampler();
        expectGoldenTarget(sampler, "raster_modes" + std::to_string(bits));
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
