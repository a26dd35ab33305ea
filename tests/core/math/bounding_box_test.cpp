#include "core/math/bounding_box.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CBoundingBox3D box(CVector lo, CVector hi) {
    CBoundingBox3D b;
    b.min = lo;
    b.max = hi;
    return b;
}

TEST(CBoundingBox3D, EmptyGrowOrderAndCorners) {
    CBoundingBox3D b;
    b.setEmpty();
    EXPECT_EQ(b.min.x, 9.999999933815813e+36f);
    EXPECT_TRUE(b.isInverted());
    EXPECT_FALSE(b.overlaps(box({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f})));
    b.addPoint(CVector(1, 2, 3));
    EXPECT_EQ(b.min, CVector(1, 2, 3));
    EXPECT_EQ(b.max, CVector(1, 2, 3));
    b.addPoint(CVector(-1, 5, 3));
    EXPECT_EQ(b.min, CVector(-1, 2, 3));
    EXPECT_EQ(b.max, CVector(1, 5, 3));
    EXPECT_EQ(b.getCorner(0), CVector(-1, 2, 3));
    EXPECT_EQ(b.getCorner(1), CVector(1, 2, 3));
    EXPECT_EQ(b.getCorner(6), CVector(-1, 5, 3));
    EXPECT_FLOAT_EQ(b.maxCoordinate(), 5.0f);

    const CVector pts[] = {{1, 1, 1}, {-2, 4, 0}, {3, -1, 2}};
    b.fromPoints(3, pts);
    EXPECT_EQ(b.min, CVector(-2, -1, 0));
    EXPECT_EQ(b.max, CVector(3, 4, 2));
    b.fromPoints(0, nullptr);
    EXPECT_TRUE(b.isInverted());
    const int32_t fixed[][3] = {{256, -512, 0}, {-128, 1024, 64}};
    b.fromFixedPoints(2, fixed);
    EXPECT_EQ(b.min, CVector(-0.5f, -2, 0));
    EXPECT_EQ(b.max, CVector(1, 4, 0.25f));

    CBoundingBox3D swapped = box({1, -1, 5}, {0, 1, 2});
    EXPECT_TRUE(swapped.isInverted());
    swapped.order();
    EXPECT_EQ(swapped.min, CVector(0, -1, 2));
    EXPECT_EQ(swapped.max, CVector(1, 1, 5));
}

TEST(CBoundingBox3D, OverlapClosestPointAndSphere) {
    const CBoundingBox3D a = box({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(a.overlaps(box({1, 0, 0}, {2, 1, 1}))); // shared face
    EXPECT_FALSE(a.overlaps(box({1.01f, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(a.overlaps(box({0, 0, 2}, {1, 1, 3})));
    EXPECT_EQ(a.closestPoint(CVector(0.5f, 0.2f, 0.9f)), CVector(0.5f, 0.2f, 0.9f));
    EXPECT_EQ(a.closestPoint(CVector(3, -1, 0.5f)), CVector(1, 0, 0.5f));
    EXPECT_TRUE(a.touchesSphere(CVector(1, 0.5f, 0.5f), 0.0f)); // centre on a face, radius 0
    EXPECT_TRUE(a.touchesSphere(CVector(2, 2, 0.5f), 1.5f));
    EXPECT_FALSE(a.touchesSphere(CVector(2, 2, 0.5f), 1.4f));
}

TEST(CBoundingBox3D, IntersectRay) {
    const CBoundingBox3D b = box({0, 0, 0}, {2, 2, 2});
    struct Case {
        CVector start, delta;
        float t;
        CVector normal;
    } cases[] = {
        {{-2, 1, 1}, {4, 0, 0}, 0.5f, {-1, 0, 0}},   // enters the -x face half way
        {{1, 5, 1}, {0, -10, 0}, 0.3f, {0, 1, 0}},   // from above through +y
        {{-1, -1, 1}, {4, 4, 0}, 0.25f, {-1, 0, 0}}, // through an edge: ties go to the earlier axis
        {{-2, 1, 1}, {-4, 0, 0}, -1.0f, {}},         // pointing away
        {{-2, 1, 1}, {1.99f, 0, 0}, -1.0f, {}},      // ends just short
        {{-2, 5, 1}, {4, 0, 0}, -1.0f, {}},          // passes above
        {{-2, 1, 1}, {2, 0, 0}, 1.0f, {-1, 0, 0}},   // ends exactly on the face
        {{3, 1, 1}, {0, 0, 0}, -1.0f, {}},           // a zero delta outside
    };
    for (const Case& c : cases) {
        CVector n(9, 9, 9);
        const float t = b.intersectRay(c.start, c.delta, &n);
        EXPECT_FLOAT_EQ(t, c.t) << c.start.x << "," << c.start.y << " + " << c.delta.x << "," << c.delta.y;
        if (t >= 0) {
            EXPECT_EQ(n, c.normal);
        }
    }
    CVector n;
    EXPECT_EQ(b.intersectRay(CVector(1, 1, 1), CVector(0, 3, 4), &n), 0.0f); // starts inside
    EXPECT_EQ(n, CVector(0, -0.6f, -0.8f));
    EXPECT_EQ(b.intersectRay(CVector(1, 1, 1), gZeroVector, &n), 0.0f);
    EXPECT_EQ(n, gZeroVector);
    EXPECT_EQ(b.intersectRay(CVector(-1, 1, 1), CVector(3, 0, 0)), 1.0f / 3.0f); // no normal asked
}

// The camera sits at the origin looking down +z with the default 640x480 projection.
class BoxVisibility : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = gFixedView;
        savedClip = ClipWindow;
        setClipWindow(0, 0, 639, 479);
        setIdentityView();
        gFixedView.zoom = 0x10000;
    }
    void TearDown() override {
        gFixedView = saved;
        ClipWindow = savedClip;
    }
    SFixedView saved;
    SClipWindow savedClip;
};

TEST_F(BoxVisibility, FrustumAndScreenSize) {
    CRasterTarget target(640, 480, 32); // an empty depth buffer hides nothing
    EXPECT_TRUE(box({-1, -1, 10}, {1, 1, 12}).isVisible(false));
    EXPECT_TRUE(box({-50, -50, 10}, {50, 50, 12}).isVisible(false)); // bigger than the view
    EXPECT_FALSE(box({-1, -1, -12}, {1, 1, -10}).isVisible(false));  // behind the camera
    EXPECT_FALSE(box({100, -1, 10}, {110, 1, 12}).isVisible(false)); // right of the view
    EXPECT_FALSE(box({-1, 30, 10}, {1, 40, 12}).isVisible(false));   // below the view

    EXPECT_EQ(box({-1, -1, -12}, {1, 1, -10}).screenSize(), 99999.0f);
    // Height 2 at depth 10: 2 / 10 * 239 pixels.
    EXPECT_NEAR(box({-1, -1, 9}, {1, 1, 11}).screenSize(), 47.8f, 1e-3f);
    // Drawn through the renderer into a real target with the white texture.
    initTexture();
    selectWhiteTexture();
    box({-1, -1, 9}, {1, 1, 11}).draw();
    close3DTextures();
}

TEST_F(BoxVisibility, ABoxBehindNearerDepthIsHidden) {
    CRasterTarget target(640, 480, 32);
    const uint32_t savedThreshold = gPixelThreshold;
    gPixelThreshold = 1; // one pixel in front of the depth buffer shows the box
    const CBoundingBox3D b = box({-1, -1, 10}, {1, 1, 12});
    target.fillDepth(0x7FFFFFFF); // a wall nearer than anything
    EXPECT_FALSE(b.isVisible(false));
    target.fillDepth(0); // nothing drawn
    EXPECT_TRUE(b.isVisible(false));
    gPixelThreshold = savedThreshold;
}

} // namespace
