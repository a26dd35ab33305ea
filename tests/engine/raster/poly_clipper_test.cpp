#include <gtest/gtest.h>

#include <vector>

#include "engine/plugin/renderer_plugin.h"
#include "engine/2d/display_list.h"
#include "engine/raster/poly_clipper.h"
#include "engine/raster/rasterizer.h"

namespace {

// A camera-space vertex with the clip word the transform would give it, or a screen position.
SRenderVertex camera(int32_t x, int32_t y, int32_t z) {
    SRenderVertex v{};
    v.x = x, v.y = y, v.z = z;
    uint32_t clip = 0;
    if (x > z) clip |= 1;
    if (x < -z) clip |= 2;
    if (y > z) clip |= 4;
    if (y < -z) clip |= 8;
    if (z <= 0) clip |= 16;
    v.screenX = clip ? static_cast<int32_t>(clip | 0x80000000u) : 100 << 16;
    v.screenY = 100 << 16;
    v.inverseZ = 12345;
    return v;
}

class PolyClipper : public ::testing::Test {
  protected:
    std::vector<int> place(const std::vector<SRenderVertex>& vertices) {
        std::vector<int> indices;
        for (size_t i = 0; i < vertices.size(); ++i) {
            gRenderVertices[300 + i] = vertices[i];
            indices.push_back(static_cast<int>(300 + i));
        }
        return indices;
    }
    void TearDown() override {
        gAccelerated = 0;
        gCullMode = 0;
        gShadowMode = 0;
        gPolygonCount = 0;
        setFarClip(0);
    }
};

TEST_F(PolyClipper, RejectsOnlyOnASharedOutcode) {
    std::vector<int> right = place({camera(500, 0, 100), camera(600, 10, 100), camera(700, -10, 200)});
    gClippedPolygon.count = 99;
    EXPECT_EQ(clipPolygon(3, right.data()), 1);
    EXPECT_EQ(gClippedPolygon.count, 0);
    // One vertex left of the view, two right of it: no common outcode, so it is clipped.
    std::vector<int> across = place({camera(-500, 0, 100), camera(500, -50, 100), camera(500, 50, 100)});
    EXPECT_EQ(clipPolygon(3, across.data()), 0);
    EXPECT_EQ(gClippedPolygon.count, 4);
}

TEST_F(PolyClipper, OneVertexOutsideMakesAQuadWithWorkedIntersections) {
    // A (0, 0, 100) and C (0, 50, 100) inside; B (300, 0, 100) right of the view.
    std::vector<SRenderVertex> v = {camera(0, 0, 100), camera(300, 0, 100), camera(0, 50, 100)};
    v[1].u = 3000;
    v[1].shade = 256 + 3000;
    v[0].shade = 256;
    v[1].green = 777; // not interpolated by this variant
    std::vector<int> tri = place(v);
    ASSERT_EQ(clipPolygon(3, tri.data()), 0);
    ASSERT_EQ(gClippedPolygon.count, 4);
    // A to B: dA = 100, dB = -200, t = 100 x 2^31 / 300 = 0x2AAAAAAA; u = (3000 t) >> 31 = 999.
    const SRenderVertex& ab = gClippedPolygon.vertex[1];
    EXPECT_EQ(ab.x, 100);
    EXPECT_EQ(ab.z, 100);
    EXPECT_EQ(ab.u, 999);
    EXPECT_EQ(ab.shade, 256 + 999);
    EXPECT_EQ(ab.screenX, -1);
    EXPECT_NE(ab.green, 777);
    // The stand-alone intersection gives the same point.
    SRenderVertex out{};
    intersectRight(gRenderVertices[tri[0]], gRenderVertices[tri[1]], out);
    EXPECT_EQ(out.u, 999);
    EXPECT_EQ(out.x, out.z);
    // The left plane sets x to -z.
    SRenderVertex left{};
    intersectLeft(camera(0, 0, 100), camera(-300, 0, 100), left);
    EXPECT_EQ(left.x, -100);
    // Saturation: an inside point already past the far side gives t = 0x7FFFFFFF, the outside vertex.
    SRenderVertex sat{};
    SRenderVertex b = camera(50, 0, 100);
    b.u = 1 << 20;
    intersectRight(camera(0, 0, 100), b, sat);
    EXPECT_EQ(sat.u, static_cast<int32_t>((static_cast<int64_t>(1 << 20) * 0x7FFFFFFF) >> 31));
}

TEST_F(PolyClipper, RoundingStraysArePulledOntoTheView) {
    // Every vertex inside by a hair except one far out: the clipped points may land a unit beyond z.
    std::vector<int> tri = place({camera(-99, -99, 100), camera(1000001, 3, 1000000), camera(-99, 99, 100)});
    ASSERT_EQ(clipPolygon(3, tri.data()), 0);
    for (int i = 0; i < gClippedPolygon.count; ++i) {
        const SRenderVertex& w = gClippedPolygon.vertex[i];
        EXPECT_LE(w.x, w.z);
        EXPECT_GE(w.x, -w.z);
        EXPECT_LE(w.y, w.z);
        EXPECT_GE(w.y, -w.z);
    }
}

TEST_F(PolyClipper, ClippedAwayPolygonsDrawNothing) {
    // Behind the eye and spread over both sides: every pass leaves two vertices or fewer.
    std::vector<int> tri = place({camera(-50, 0, -10), camera(50, 0, -10), camera(0, 5, -20)});
    EXPECT_EQ(clipPolygon(3, tri.data()), 1);
}

TEST_F(PolyClipper, FarPlane) {
    setFarClip(500);
    std::vector<int> tri = place({camera(0, 0, 100), camera(10, 0, 1000), camera(0, 10, 1000)});
    gRenderVertices[tri[0]].screenX = static_cast<int32_t>(0x80000010u); // force the clipping path
    gRenderVertices[tri[0]].z = 100;
    ASSERT_EQ(clipPolygon(3, tri.data()), 0);
    EXPECT_EQ(gClippedPolygon.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(gClippedPolygon.vertex[i].z, 500);
    EXPECT_EQ(getFarClip(), 500);
    setFarClip(0);
    EXPECT_EQ(getFarClip(), 0x7FFFFFFF);
}

TEST_F(PolyClipper, AcceleratedUnclippedPolygonsAreCulledThenForwarded) {
    gAccelerated = 1;
    gCullMode = 1;
    SRenderVertex a = camera(0, 0, 100), b = camera(0, 0, 100), c = camera(0, 0, 100);
    a.screenX = 0, a.screenY = 0;
    b.screenX = 1 << 16, b.screenY = 0;
    c.screenX = 1 << 16, c.screenY = 1 << 16;
    std::vector<int> front = place({a, b, c});
    EXPECT_EQ(clipPolygon(3, front.data()), 1);
    EXPECT_EQ(gPolygonCount, 1);
    std::vector<int> back = place({a, c, b});
    EXPECT_EQ(clipPolygon(3, back.data()), 1);
    EXPECT_EQ(gPolygonCount, 1);
    // Shadow mode keeps the plain path for this variant: copied for the converter.
    gShadowMode = 1;
    EXPECT_EQ(clipPolygon(3, front.data()), 0);
    EXPECT_EQ(gClippedPolygon.count, 3);
    EXPECT_EQ(gClippedPolygon.vertex[0].inverseZ, 12345);
}

TEST_F(PolyClipper, RgbVariantCarriesGreenAndBlue) {
    std::vector<SRenderVertex> v = {camera(0, 0, 100), camera(300, 0, 100), camera(0, 50, 100)};
    v[1].green = 3000;
    v[1].blue = -3000;
    std::vector<int> tri = place(v);
    ASSERT_EQ(clipPolygonRGB(3, tri.data()), 0);
    ASSERT_EQ(gClippedPolygon.count, 4);
    EXPECT_EQ(gClippedPolygon.vertex[1].green, 999);
    EXPECT_EQ(gClippedPolygon.vertex[1].blue, -1000); // the arithmetic shift rounds down
}

using PolyClipperDeathTest = PolyClipper;

TEST_F(PolyClipperDeathTest, ThirteenIntersectionsAreFatal) {
    // A zigzag that crosses x = z fourteen times.
    std::vector<SRenderVertex> zigzag;
    for (int i = 0; i < 14; ++i)
        zigzag.push_back(camera(i % 2 ? 500 : -50, -90 + i * 12, 100));
    std::vector<int> indices = place(zigzag);
    EXPECT_EXIT(clipPolygon(14, indices.data()), ::testing::ExitedWithCode(1), "Ran out of clipped verts!");
}

} // namespace
