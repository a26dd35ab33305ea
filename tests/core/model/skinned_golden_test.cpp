// Golden frame of the demo box-man drawn through the renderer at 32 bits: two walk frames up close, one far
// away (a coarser LOD) and one without his left forearm, whose caps close the wounds. A mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden picture. Also the
// outline view over the same figure.
#include "core/model/deformable_instance.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class SkinnedGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    CSceneRenderState renderState;
    void SetUp() override {
        ASSERT_TRUE(writeDemoBoxMan(tree.root()));
        flushSkeletons();
    }
    void TearDown() override { flushSkeletons(); }
    CTempTree tree;
};

TEST_F(SkinnedGolden, WalkFramesFarLodAndDetachedArm) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto man = std::make_unique<CDeformableModelInstance>();
    man->setModelName("boxman.dfm");
    man->preCache();
    const int walk = man->getSkeleton()->findMotion("walk", 1);
    const struct {
        float frame;
        float x, y, z, heading;
        const char* detach;
        int lod; // the LOD expected from the distance
    } figures[] = {
        {0.0f, -1.25f, -1.8f, 2.6f, 3.14159f, nullptr, 0},
        {3.5f, -0.3f, -1.8f, 2.6f, 2.4f, nullptr, 0},
        {2.0f, 0.75f, -1.8f, 2.6f, 3.14159f, "l4arm01", 0},
        {1.0f, 5.0f, -1.8f, 30.0f, 3.9f, nullptr, 1},
    };
    for (const auto& f : figures) {
        man->resetPartStatus();
        if (f.detach) man->partStatus[man->getModelPtr()->findPart(f.detach, 1)] = 0;
        man->setMotion(walk, f.frame);
        man->updatePose();
        const float offset[3] = {f.x, f.y, f.z};
        gRenderer->pushTransform(0.0f, f.heading, 0.0f, offset);
        man->render(-1, 0xC5, 1, 0);
        gRenderer->popTransform();
        EXPECT_EQ(man->pointsLOD, f.lod);
    }
    expectGoldenTarget(target, "boxman32");
}

} // namespace

namespace {

// The outline view draws the edges of the posed triangles in the 2D colour and leaves clipping on; its
// lines stay inside the box the figure was drawn in.
TEST_F(SkinnedGolden, OutlinesFollowTheDrawnFigure) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto man = std::make_unique<CDeformableModelInstance>();
    man->setModelName("boxman.dfm");
    man->preCache();
    const float offset[3] = {0.0f, -1.8f, 2.6f};
    gRenderer->pushTransform(0.0f, 3.14159f, 0.0f, offset);
    man->render(0, 0xC5, 1, 1);
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (target.pixel(x, y) & 0xFFFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_LT(left, right);
    target.fillColour(0);
    gColor = 0xFF;
    const uint32_t savedEntry = gColorTable32[0xFF];
    gColorTable32[0xFF] = 0xFFFFFF;
    gRenderer->setClipping(0);
    man->outlinePolygons();
    gRenderer->popTransform();
    gColorTable32[0xFF] = savedEntry;
    EXPECT_EQ(gRenderer->clipping, 1);
    int lines = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (target.pixel(x, y) & 0xFFFFFF) {
                ++lines;
                EXPECT_TRUE(x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1)
                    << x << "," << y;
            }
    EXPECT_GT(lines, 500);
}

} // namespace
