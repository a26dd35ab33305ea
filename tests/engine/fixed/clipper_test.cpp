#include "engine/fixed/clipper.h"
#include "engine/fixed/fixed_view.h"

#include <gtest/gtest.h>

namespace {

SRenderVertex vertex(int32_t x, int32_t y, int32_t z, int32_t shade = 0) {
    SRenderVertex v{};
    v.x = x, v.y = y, v.z = z, v.shade = shade;
    projectCameraVertex(v);
    return v;
}

struct Clip {
    SRenderVertex table[8];
    SClippedPolygon out;
    int run(std::initializer_list<SRenderVertex> corners, bool shade = false) {
        int slots[8], n = 0;
        for (const SRenderVertex& v : corners)
            table[n] = v, slots[n] = n, ++n;
        return clipPolygonToFrustum(n, slots, table, 8, shade, out);
    }
};

TEST(Clipper, InsidePolygonIsCopied) {
    Clip c;
    ASSERT_EQ(c.run({vertex(0, 0, 100), vertex(50, 0, 100), vertex(0, 50, 100)}), 3);
    EXPECT_EQ(c.out.vertex[1].x, 50);
    EXPECT_EQ(c.out.vertex[1].screenX, c.table[1].screenX);
}

TEST(Clipper, TriangleOverOneSideBecomesAQuadrilateral) {
    Clip c;
    ASSERT_EQ(c.run({vertex(0, 0, 100, 1000), vertex(200, 0, 100, 3000), vertex(0, 50, 100, 1000)}, true), 4);
    const struct {
        int32_t x, y, z, shade, sx;
    } expected[] = {{0, 0, 100, 1000, c.table[0].screenX},
                    {100, 0, 100, 2000, -1},
                    {100, 25, 100, 2000, -1},
                    {0, 50, 100, 1000, c.table[2].screenX}};
    for (int i = 0; i < 4; ++i) {
        const SRenderVertex& v = c.out.vertex[i];
        EXPECT_EQ(v.x, expected[i].x) << i;
        EXPECT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, expected[i].z) << i;
        EXPECT_EQ(v.shade, expected[i].shade) << i;
        EXPECT_EQ(v.screenX, expected[i].sx) << i;
    }
    // Without the shading flag the shade word is not interpolated.
    c.out.work[0][1].shade = c.out.work[1][1].shade = c.out.vertex[1].shade = 77;
    ASSERT_EQ(c.run({vertex(0, 0, 100, 1000), vertex(200, 0, 100, 3000), vertex(0, 50, 100, 1000)}, false),
              4);
    EXPECT_NE(c.out.vertex[1].shade, 2000);
}

TEST(Clipper, EveryPlaneAndTheViewPull) {
    Clip c;
    // A big square around the view at depth 100 is cut down to the view's square.
    ASSERT_EQ(c.run({vertex(-500, -500, 100), vertex(500, -500, 100), vertex(500, 500, 100),
                     vertex(-500, 500, 100)}),
              4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::abs(c.out.vertex[i].x), 100);
        EXPECT_EQ(std::abs(c.out.vertex[i].y), 100);
        EXPECT_EQ(c.out.vertex[i].screenX, -1);
    }
    // Wholly beyond one side: nothing left.
    EXPECT_EQ(c.run({vertex(300, 0, 100), vertex(400, 0, 100), vertex(300, 50, 100)}), 0);
    EXPECT_EQ(c.out.count, 0);
    // Reaching behind the camera: the far corner is cut at the side planes, nothing at z <= 0 survives.
    ASSERT_GE(c.run({vertex(0, 0, 100), vertex(0, 0, -100), vertex(50, 0, 100)}), 3);
    for (int i = 0; i < c.out.count; ++i) {
        EXPECT_GT(c.out.vertex[i].z, 0);
        EXPECT_LE(std::abs(c.out.vertex[i].x), c.out.vertex[i].z);
    }
}

TEST(Clipper, BadPolygonsAreRefused) {
    SRenderVertex table[4] = {vertex(0, 0, 100), vertex(500, 0, 100), vertex(0, 50, 100), vertex(0, 0, 1)};
    SClippedPolygon out;
    const int badSlot[3] = {0, 1, 4};
    EXPECT_EQ(clipPolygonToFrustum(3, badSlot, table, 4, false, out), 0);
    const int negative[3] = {0, -1, 2};
    EXPECT_EQ(clipPolygonToFrustum(3, negative, table, 4, false, out), 0);
    int many[kClipMaxInput + 1] = {};
    EXPECT_EQ(clipPolygonToFrustum(kClipMaxInput + 1, many, table, 4, false, out), 0);
    EXPECT_EQ(clipPolygonToFrustum(0, many, table, 4, false, out), 0);

    // A zigzag that crosses x = z on every edge would outgrow the buffers: refused, nothing overrun.
    int zigzag[kClipMaxInput];
    for (int i = 0; i < kClipMaxInput; ++i)
        zigzag[i] = i % 2;
    EXPECT_EQ(clipPolygonToFrustum(kClipMaxInput, zigzag, table, 4, true, out), 0);

    // Extreme coordinates: no overflow in the crossing arithmetic.
    SRenderVertex extreme[3] = {vertex(INT32_MIN, INT32_MAX, INT32_MAX), vertex(INT32_MAX, INT32_MIN, 1),
                                vertex(0, 0, INT32_MIN)};
    const int slots[3] = {0, 1, 2};
    clipPolygonToFrustum(3, slots, extreme, 3, true, out);
}

TEST(Clipper, RendererTableEntry) {
    // The renderer-facing form clips slots of the renderer's table into gClippedPolygon.
    const int32_t p[3][3] = {{0, 0, 2560}, {5000, 0, 2560}, {0, 256, 2560}};
    int slots[3] = {10, 11, 12};
    for (int i = 0; i < 3; ++i)
        projectPointToVertex(slots[i], p[i]);
    EXPECT_EQ(clipPolygonToFrustum(3, slots), 4);
    EXPECT_EQ(gClippedPolygon.count, 4);
}

} // namespace
