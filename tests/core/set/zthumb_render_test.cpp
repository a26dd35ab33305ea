// The director's real thumbnails and pixel scores: a camera's static view drawn into its 64 x 48 depth
// image exactly as the renderer draws that camera at 64 x 48, and the hero box's pixels in front of it.
#include "core/path/world_grid.h"
#include "core/set/director.h"
#include "core/set/set.h"
#include "core/set/zthumb.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "tests/core/set/set_fakes.h"
#include "tests/engine/raster/raster_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A wall across z = 20 (front toward -z) from x -8 to 8, y 0 to 8; camera 0 at (0, 4, 0) looks along +z.
class Thumbnails : public ::testing::Test {
  protected:
    void SetUp() override {
        initSinCosTables();
        setClipWindow(0, 0, 639, 479);
        CGeometrySoup soup;
        soup.addQuadFacing({-8, 0, 20}, {8, 0, 20}, {8, 8, 20}, {-8, 8, 20}, {0, 4, 0});
        SGeometryGrid g;
        g.origin = CVector(-16, 0, 0);
        g.count[0] = 4, g.count[1] = 1, g.count[2] = 4;
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g)), "");
        set->cameraCount = 1;
        C3DSCamera& c = set->cameras[0];
        c.position = CVector(0, 4, 0);
        c.angles = CVector(0, 0, 0);
        c.fieldOfView = 30.0f;
        c.enabled = 1;
        CZThumb& thumb = gZThumbs[0];
        thumb.allocate();
        thumb.position = c.position;
        thumb.angles = c.angles;
        thumb.fieldOfView = c.fieldOfView / 18.0f;
        pvsValid = 0;
    }
    void TearDown() override {
        gWorldGrid.clear();
        freeZThumbs();
        gFixedView = view;
        ClipWindow = clip;
        gDrawnCubeCount = 0;
        pvsValid = 0;
    }

    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CRasterTarget frame{640, 480, 32};
    SFixedView view = gFixedView;
    SClipWindow clip = ClipWindow;
};

TEST_F(Thumbnails, AThumbnailIsTheCameraOwnViewAt64By48) {
    uint32_t* frameDepth = FrameBuffer.zRows[0];
    // Drawn in software even while the frames go through the accelerated renderer.
    const int accelerated = gAccelerated;
    gAccelerated = 1;
    defaultDirectorServices().renderZThumb(&gZThumbs[0], 0);
    EXPECT_EQ(gAccelerated, 1);
    gAccelerated = accelerated;
    EXPECT_EQ(FrameBuffer.zRows[0], frameDepth); // the frame's rows are back
    EXPECT_EQ(frame.depth(32, 24), 0u);          // and untouched

    // The same camera drawn by the renderer into a 64 x 48 target with its own field of view.
    std::vector<int32_t> expected;
    {
        CRasterTarget small(64, 48, 32);
        setClipWindow(0, 0, 63, 47);
        gFixedView.zoom = 65536;
        gRenderer->setFieldOfView(30.0f);
        gRenderer->setCameraPosition({0, 4, 0});
        gRenderer->setCameraOrientation({0, 0, 0});
        gWorldGrid.drawGrid(9999.9f, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                expected.push_back(static_cast<int32_t>(small.depth(x, y)));
    }
    const int32_t* depth = gZThumbs[0].depth;
    EXPECT_EQ(std::vector<int32_t>(depth, depth + 64 * 48), expected);
    // The wall 20 units ahead fills the middle: depth 0x7FFFFFFF / (20 x 256).
    EXPECT_NEAR(depth[24 * 64 + 32], 0x7FFFFFFF / (20 * 256), 0x7FFFFFFF / (20 * 256) / 100);
}

TEST_F(Thumbnails, TheHeroScoresItsPixelsInFrontOfTheStaticView) {
    defaultDirectorServices().renderZThumb(&gZThumbs[0], 0);
    FakeActor hero(eCollisionBox);
    hero.box = CBoundingBox3D{{-1, 0, -1}, {1, 2, 1}};
    struct Case {
        const char* what;
        CVector at;
        bool seen;
    };
    const Case cases[] = {
        {"before the wall", {0, 3, 10}, true},
        {"behind the wall", {0, 3, 30}, false},
        {"behind the camera", {0, 3, -10}, false},
        {"far to the side", {60, 3, 10}, false},
    };
    for (const Case& c : cases) {
        hero.position = c.at;
        const float score = defaultDirectorServices().pixelScore(set.get(), 0, &hero);
        if (c.seen)
            EXPECT_GT(score, 20.0f) << c.what;
        else
            EXPECT_EQ(score, 0.0f) << c.what;
    }
    // Standing across the view's left edge: corners outside halve the score each, so it falls well
    // below the pixels it shows.
    hero.position = CVector(0, 3, 10);
    const float whole = defaultDirectorServices().pixelScore(set.get(), 0, &hero);
    hero.box = CBoundingBox3D{{-1, 0, -1}, {1, 2, 1}};
    hero.position = CVector(-5.5f, 3, 10);
    const float edge = defaultDirectorServices().pixelScore(set.get(), 0, &hero);
    EXPECT_GT(edge, 0.0f);
    EXPECT_LT(edge, whole / 4);
}

} // namespace

namespace {

TEST(DirectorOverlay, ThumbnailsInScoreOrderWithoutTheirBorders) {
    CRasterTarget frame(640, 480, 32);
    auto set = std::make_unique<CVantorSet>();
    set->cameraCount = 3;
    const int32_t depths[3] = {0xFFFF, 0x1FFFF, 0xFFFFF}; // greys 255, 127 and 15
    const float scores[3] = {1, 5, 3};
    const SDirectorState saved = gDirector;
    for (int i = 0; i < 3; ++i) {
        gZThumbs[i].allocate();
        std::fill(gZThumbs[i].depth, gZThumbs[i].depth + 64 * 48, depths[i]);
        gDirector.scores[i] = scores[i];
    }
    drawDirectorOverlay(set.get());
    auto grey = [](uint32_t g) { return g << gRedShift | g << gGreenShift | g << gBlueShift; };
    const int top = 480 - 178;
    // Camera 1 first, then 2, then 0, each 66 pixels on.
    const uint32_t expected[3] = {grey(127), grey(15), grey(255)};
    for (int n = 0; n < 3; ++n) {
        const int left = 2 + 66 * n;
        EXPECT_EQ(frame.pixel(left + 1, top + 1) & 0xFFFFFF, expected[n]) << n;
        EXPECT_EQ(frame.pixel(left + 62, top + 46) & 0xFFFFFF, expected[n]) << n;
        EXPECT_EQ(frame.pixel(left, top + 10), 0u) << n; // the border column is left out
    }
    gDirector = saved;
    freeZThumbs();
}

} // namespace
