// Golden frames of the scenery props drawn by the software renderer into a 640 x 480 frame at 32 bits:
// the marquee's chasing bulbs at two times of its cycle, a bat in mid-flap and a candle drawn into the
// background. A mismatch writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites
// the golden pictures.
#include "core/items/barrier.h"
#include "core/items/bat.h"
#include "core/items/marquee.h"
#include "core/model/keyframed_manager.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/scenery_models.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class SceneryGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    CTempTree tree;
    void SetUp() override {
        ASSERT_TRUE(fixture::writeSceneryData(tree.root()));
        flushKeyFramedModels();
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        setAmbient(0xA000);
    }
    void TearDown() override {
        flushKeyFramedModels();
        close3DTextures();
        gRenderer->setAdditive(0);
        gRenderer->setShade(0xFFFF);
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gFogColor = savedFog;
        gColor = savedColor;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        resetVertexLighting();
    }
    static int litPixels(const CRasterTarget& target) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                count += (target.pixel(x, y) & 0xFFFFFF) != 0;
        return count;
    }
};

} // namespace

TEST_F(SceneryGolden, TheMarqueeChasesOneBulbAlongEachCycle) {
    struct Case {
        float seconds;
        const char* golden;
    } cases[] = {{5.0f, "marquee-5s32"}, {15.0f, "marquee-15s32"}};
    for (const Case& c : cases) {
        CRasterTarget target(kWidth, kHeight, 32);
        target.fillDepth(0);
        CMarquee marquee;
        marquee.position = CVector(-5.5f, 1.0f, 16.0f);
        marquee.type = 0;
        marquee.setup();
        for (int i = 0; i < static_cast<int>(c.seconds * 30.0f); ++i)
            marquee.process(1.0f / 30.0f);
        marquee.visible = 1;
        EXPECT_EQ(marquee.renderSecondPass(), 1);
        EXPECT_GT(litPixels(target), 8 * 50) << "eight bulbs, each a bright middle of 16 x 16";
        expectGoldenTarget(target, c.golden);
    }
}

TEST_F(SceneryGolden, ABatInMidFlapAndACandle) {
    CRasterTarget target(kWidth, kHeight, 32);
    target.fillDepth(0);
    CBat bat;
    bat.setup();
    bat.position = CVector(-1.5f, 0.5f, 6.0f);
    bat.orient = CVector(0.2f, 0.6f, 0.0f);
    bat.updateOrientation();
    bat.curFrame = 2.0f;
    bat.render();
    const int afterBat = litPixels(target);
    EXPECT_GT(afterBat, 500);
    CBackgroundActor candle;
    candle.position = CVector(1.5f, -1.0f, 5.0f);
    candle.setup();
    EXPECT_EQ(candle.render(), 0);
    EXPECT_EQ(litPixels(target), afterBat) << "never drawn live";
    candle.renderToBackground(1);
    EXPECT_GT(litPixels(target), afterBat + 200);
    expectGoldenTarget(target, "bat-candle32");
}
