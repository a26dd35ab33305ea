/*
 * Tests the polygon converters by replacing the span routine with one that records each row's two
 * edges, so the checks look at edge values and row numbers instead of pixels. The fixture sets the
 * render globals before a test and puts them back or clears them afterwards. Vertices reach the
 * converters in two ways: as an array handed to scanClippedPolygon, or through place, which copies
 * them into gRenderVertices for the converters that take indices. Both kinds can rewrite the
 * vertices they are given, so tests make a fresh copy or call place again before reusing a shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/plugin/renderer_plugin.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"

namespace {

constexpr int32_t kOne = 65536;

struct SRowSeen {
    int row;
    SScanEdge left, right;
};
std::vector<SRowSeen> gSeen;
// At -1 no row matches, because the index of the newest row is at least 0.
int gStopAfter = -1; // sets gSpanStop on the row with this index of gSeen

// Stands in for a span routine. The two edges arrive in either order, so they are sorted by x with
// an unsigned comparison; on a tie the first one counts as left.
void record(int row, SScanEdge* a, SScanEdge* b) {
    const bool aLeft = static_cast<uint32_t>(a->x) <= static_cast<uint32_t>(b->x);
    gSeen.push_back({row, aLeft ? *a : *b, aLeft ? *b : *a});
    if (static_cast<int>(gSeen.size()) - 1 == gStopAfter) gSpanStop = 1;
}

// Takes pixels and stores 16.16 fixed point, so 10.5 becomes 688128. The z must not be 0, because
// inverseZ divides by it; tests that need a zero depth set it afterwards.
SRenderVertex at(double x, double y, int32_t z = 1000) {
    SRenderVertex v{};
    v.screenX = static_cast<int32_t>(x * kOne);
    v.screenY = static_cast<int32_t>(y * kOne);
    v.z = z;
    v.inverseZ = 0x7FFFFFFF / z;
    return v;
}

class Rasterizer : public ::testing::Test {
  protected:
    // These initialisers run when the fixture is constructed, before SetUp changes the globals, so
    // they hold the values from before the test.
    RenderMode savedMode = gRenderMode;
    int32_t savedDepthMode = gDepthMode;
    SpanRoutine savedRoutine = gSpanRoutine;
    void SetUp() override {
        gSeen.clear();
        gStopAfter = -1;
        gSpanRoutine = record;
        gRenderMode = 0x2CD;
        gDepthMode = DM_NONE;
        gPolygonCount = 0;
    }
    void TearDown() override {
        gRenderMode = savedMode;
        gDepthMode = savedDepthMode;
        gSpanRoutine = savedRoutine;
        gCullMode = 0;
        gShadowMode = 0;
        gAccelerated = 0;
        gInvertedDepth = 0;
        gDepthBias = 0;
        gClipNeeded = 0;
        gPolygonCount = 0;
        gSpanStop = 0;
        resetRowLimit();
    }
    // Puts the vertices at table slots 100.. and returns their indices.
    std::vector<int> place(const std::vector<SRenderVertex>& vertices) {
        std::vector<int> indices;
        for (size_t i = 0; i < vertices.size(); ++i) {
            gRenderVertices[100 + i] = vertices[i];
            indices.push_back(static_cast<int>(100 + i));
        }
        return indices;
    }
};

TEST_F(Rasterizer, CoversRowsTenToNineteenSampledAtTheRowsLowerEdge) {
    std::vector<SRenderVertex> v = {at(10, 10), at(20, 10), at(10, 20)};
    v[0].u = 0, v[1].u = 0, v[2].u = 10 * kOne; // u runs down the left edge
    scanClippedPolygon(v.data(), 3);
    ASSERT_EQ(gSeen.size(), 10u);
    EXPECT_EQ(gSeen.front().row, 10);
    EXPECT_EQ(gSeen.back().row, 19);
    // The edge from (20, 10) to (10, 20): 0xFFFFFFFF / 10.0 gives 429496, x step -(10 x 65536 x 429496)
    // >> 16.
    const int32_t inv = static_cast<int32_t>(0xFFFFFFFFu / (10u * kOne));
    EXPECT_EQ(inv, 6553);
    // The step is -(655360 x 6553) >> 16 = -65530, slightly less than one pixel per row because
    // the reciprocal was rounded down. Row 10 then starts at 1310720 - 65530 = 1245190, as the
    // shift rounds a negative product down.
    const int32_t xStep = static_cast<int32_t>((-10LL * kOne * inv) >> 16);
    EXPECT_EQ(gSeen[0].right.xStep, xStep);
    // Row 10's values are those 65535/65536 below the top vertex.
    EXPECT_EQ(gSeen[0].right.x, 20 * kOne + static_cast<int32_t>((65535LL * xStep) >> 16));
    EXPECT_EQ(gSeen[0].left.x, 10 * kOne);
    // The u step is 65530 for the same reason, so the first row reads (65535 x 65530) >> 16 =
    // 65529.
    EXPECT_EQ(gSeen[0].left.u,
              static_cast<int32_t>((65535LL * static_cast<int32_t>((10LL * kOne * inv) >> 16)) >> 16));
    EXPECT_EQ(gPolygonCount, 1);
}

TEST_F(Rasterizer, EdgeSetUpOfShortAndFlatEdges) {
    // All in one row: no edge is stored, nothing is drawn.
    std::vector<SRenderVertex> flat = {at(0, 5.1), at(10, 5.2), at(5, 5.9)};
    scanClippedPolygon(flat.data(), 3);
    EXPECT_TRUE(gSeen.empty());
    // Exactly one row high: reciprocal 0xFFFF, so a one-pixel slope steps 0xFFFF.
    std::vector<SRenderVertex> one = {at(0, 3), at(8, 3), at(9, 4), at(1, 4)};
    scanClippedPolygon(one.data(), 4);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].left.xStep, 0xFFFF);
    EXPECT_EQ(gSeen[0].right.xStep, 0xFFFF);
    // Under one row high but crossing a row boundary: step 0, the upper vertex's values.
    gSeen.clear();
    // The sides run from y 6.75 to 7.25, half a row, yet they start in row 6 and end in row 7. Row
    // 6 is therefore drawn, with shade 300 from the upper vertex and nothing mixed in from 900.
    std::vector<SRenderVertex> thin = {at(0, 6.75), at(8, 6.75), at(12, 7.25), at(2, 7.25)};
    thin[0].shade = 300, thin[3].shade = 900;
    scanClippedPolygon(thin.data(), 4);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].row, 6);
    EXPECT_EQ(gSeen[0].left.xStep, 0);
    EXPECT_EQ(gSeen[0].left.x, 0);
    EXPECT_EQ(gSeen[0].left.shade, 300);
}

TEST_F(Rasterizer, WindingTestPerCullMode) {
    const SRenderVertex a = at(0, 0), b = at(1, 0), c = at(1, 1), d = at(2, 2);
    gCullMode = 1;
    EXPECT_EQ(isFrontFacing(&a, &b, &c), 1);
    EXPECT_EQ(isFrontFacing(&a, &c, &b), 0);
    // The three points lie on one line, so the cross product is 0, which neither cull mode
    // accepts.
    EXPECT_EQ(isFrontFacing(&a, &c, &d), 0); // degenerate
    gCullMode = 2;
    EXPECT_EQ(isFrontFacing(&a, &b, &c), 0);
    EXPECT_EQ(isFrontFacing(&a, &c, &b), 1);
    EXPECT_EQ(isFrontFacing(&a, &c, &d), 0);
    // Through a converter: the dropped polygon is neither drawn nor counted.
    std::vector<int> back = place({at(0, 0), at(10, 10), at(10, 0)});
    gCullMode = 1;
    scanPolygon(back.data(), 3);
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(gPolygonCount, 0);
    gCullMode = 2;
    scanPolygon(back.data(), 3);
    EXPECT_FALSE(gSeen.empty());
    EXPECT_EQ(gPolygonCount, 1);
}

TEST_F(Rasterizer, PentagonFanAgainstFirstTriangleTests) {
    // The first fan triangle (0, 1, 2) is degenerate-backward, the second (0, 2, 3) faces forward
    // under cull mode 1.
    const std::vector<SRenderVertex> pentagon = {at(10, 10), at(12, 12), at(14, 14), at(10, 20), at(5, 15)};
    gCullMode = 1;
    SRenderVertex first = pentagon[0], second = pentagon[1], third = pentagon[2], fourth = pentagon[3];
    ASSERT_EQ(isFrontFacing(&first, &second, &third), 0);
    ASSERT_EQ(isFrontFacing(&first, &third, &fourth), 1);
    std::vector<SRenderVertex> clipped = pentagon;
    scanClippedPolygon(clipped.data(), 5);
    EXPECT_FALSE(gSeen.empty());
    gSeen.clear();
    std::vector<int> indices = place(pentagon);
    scanPolygon(indices.data(), 5);
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Rasterizer, ForwardingCountsTrianglesAndShadowModeRasterises) {
    std::vector<SRenderVertex> hexagon = {at(10, 10), at(20, 10), at(25, 15),
                                          at(20, 20), at(10, 20), at(5, 15)};
    gAccelerated = 1;
    std::vector<SRenderVertex> copy = hexagon;
    scanClippedPolygon(copy.data(), 6);
    // Six vertices make a fan of 6 - 2 = 4 triangles, and forwarding counts each of them. The
    // shadow mode call below rasterises the hexagon as a single polygon and adds 1.
    EXPECT_EQ(gPolygonCount, 4);
    EXPECT_TRUE(gSeen.empty());
    gShadowMode = 1;
    copy = hexagon;
    scanClippedPolygon(copy.data(), 6);
    EXPECT_EQ(gPolygonCount, 5);
    EXPECT_FALSE(gSeen.empty());
    // The first-triangle converters count 1 before they forward.
    gShadowMode = 0;
    gSeen.clear();
    std::vector<int> indices = place(hexagon);
    scanPolygonDepth(indices.data(), 6);
    EXPECT_EQ(gPolygonCount, 6);
    scanPolygonIndices(indices.data(), 6);
    // scanPolygonIndices adds the four fan triangles to the 6 counted so far, where
    // scanPolygonDepth added 1 for the whole hexagon.
    EXPECT_EQ(gPolygonCount, 10);
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Rasterizer, DepthConversions) {
    std::vector<SRenderVertex> v = {at(0, 0, 512), at(0, 0, 1024), at(0, 0, 2048)};
    v[1].u = 6000, v[1].v = -6000;
    // The nearest z is 512, so the vertex at 1024 gets 512 x 2^24 / 1024 = 2^23, and its u and v
    // are halved by the same ratio.
    setNearestRelativeDepth(v.data(), 3);
    EXPECT_EQ(v[0].z, 1 << 24);
    EXPECT_EQ(v[1].z, 1 << 23);
    EXPECT_EQ(v[2].z, 1 << 22);
    EXPECT_EQ(v[1].u, 3000);
    EXPECT_EQ(v[1].v, -3000);
    SRenderVertex zero = at(0, 0, 5);
    zero.z = 0;
    setReciprocalDepth(&zero, 1);
    EXPECT_EQ(zero.z, 0x7FFFFFFF);
    SRenderVertex near = at(0, 0, 1000);
    gInvertedDepth = 1;
    setInvertedOrReciprocalDepth(&near, 1);
    EXPECT_EQ(near.z, 0x7FFFFFFF - 1000);
    gInvertedDepth = 0;
    near = at(0, 0, 1000);
    setInvertedOrReciprocalDepth(&near, 1);
    EXPECT_EQ(near.z, 2147483);
    SRenderVertex tiny = at(0, 0, 1000);
    // The inverseZ still belongs to z 1000, so the expected maximum shows that a z below 16 is
    // replaced outright instead of using inverseZ.
    tiny.z = 15;
    setInvertedOrReciprocalDepth(&tiny, 1);
    EXPECT_EQ(tiny.z, 0x7FFFFFFF);
    // Prescaled: w = 0x7FFFFFFF / (4096 >> 4), u and v scaled by w >> 16 in effect.
    SRenderVertex pre = at(0, 0, 4096);
    pre.u = 256 << 16;
    setPerspectiveDepth(&pre, 1);
    EXPECT_EQ(pre.z, 0x7FFFFFFF / 256);
    // With w = 8388607 and u >> 8 = 65536, the product shifted down by 16 gives 8388607 again.
    EXPECT_EQ(pre.u, static_cast<int32_t>((static_cast<int64_t>(0x7FFFFFFF / 256) * (256 << 8)) >> 16));
    SRenderVertex close = at(0, 0, 256);
    setPerspectiveDepth(&close, 1);
    EXPECT_EQ(close.z, 0x7FFFFFFF);
}

TEST_F(Rasterizer, IndexConvertersWriteConversionsIntoTheSharedTable) {
    gDepthMode = DM_VERTEX_RECIPROCAL;
    std::vector<int> tri = place({at(0, 0, 100), at(10, 0, 200), at(0, 10, 400)});
    scanPolygonDepth(tri.data(), 3);
    EXPECT_EQ(gRenderVertices[101].z, 0x7FFFFFFF / 200);
    // The depth-only converters hand 256 x z - bias to the spans.
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen[0].left.depth,
              static_cast<int32_t>(
                  static_cast<uint32_t>(0x7FFFFFFF / 100) * 256u +
                  static_cast<uint32_t>((static_cast<int64_t>(65535) * gSeen[0].left.depthStep) >> 16)));
    // scanPolygonIndices computes mode 1 per edge and leaves the table alone.
    gDepthMode = DM_RECIPROCAL;
    gInvertedDepth = 1;
    // The call above overwrote the z values in the table, so the vertices are placed again before
    // the next converter reads them.
    tri = place({at(0, 0, 100), at(10, 0, 200), at(0, 10, 400)});
    gSeen.clear();
    scanPolygonIndices(tri.data(), 3);
    EXPECT_EQ(gRenderVertices[100].z, 100);
    ASSERT_FALSE(gSeen.empty());
    // The left edge runs from z 100 to z 400, so inverted depths stay between 0x7FFFFFFF - 400 and
    // 0x7FFFFFFF - 100.
    EXPECT_GT(gSeen[0].left.depth, 0x7FFFFFFF - 500);
    // Under nearest-relative depth each vertex of scanPolygonIndicesRGB is measured against itself.
    gDepthMode = DM_NEAREST;
    tri = place({at(0, 0, 100), at(10, 0, 200), at(0, 10, 400)});
    gRenderVertices[101].u = 777;
    scanPolygonIndicesRGB(tri.data(), 3);
    // 200 x 2^24 / 200 is 2^24 and u is scaled by 200 / 200, so a depth of 1 << 24 with u
    // unchanged shows that no other vertex was used as the nearest.
    EXPECT_EQ(gRenderVertices[101].z, 1 << 24);
    EXPECT_EQ(gRenderVertices[101].u, 777);
}

TEST_F(Rasterizer, RowLimitAndSpanStop) {
    std::vector<SRenderVertex> tall = {at(10, 40), at(20, 40), at(20, 1300), at(10, 1300)};
    std::vector<SRenderVertex> copy = tall;
    scanClippedPolygon(copy.data(), 4);
    EXPECT_EQ(gSeen.back().row, 1199); // the row tables end at 1200
    setRowLimit(60);
    gSeen.clear();
    copy = tall;
    scanClippedPolygon(copy.data(), 4);
    // The limit is exclusive: 60 makes row 59 the last one drawn.
    EXPECT_EQ(gSeen.back().row, 59);
    std::vector<int> indices = place(tall);
    gSeen.clear();
    scanPolygon(indices.data(), 4); // no row limit: runs until the edges or the row tables end
    EXPECT_EQ(gSeen.back().row, 1199);
    resetRowLimit();
    // A counting routine that stops the polygon on its first row.
    std::vector<int> small = place({at(0, 0), at(10, 0), at(10, 10), at(0, 10)});
    gStopAfter = 0;
    gSeen.clear();
    scanPolygonDepth(small.data(), 4);
    EXPECT_EQ(gSeen.size(), 1u);
    gSeen.clear();
    std::vector<SRenderVertex> square = {at(0, 0), at(10, 0), at(10, 10), at(0, 10)};
    scanClippedPolygon(square.data(), 4);
    // The recorder raises gSpanStop on the first row here too, but scanClippedPolygon does not
    // heed it and draws the ten rows.
    EXPECT_EQ(gSeen.size(), 10u);
}

TEST_F(Rasterizer, LargePolygonsUpToTheTableAndBeyond) {
    // A 24-gon (more than 16 edges) is drawn; 33 vertices are dropped.
    std::vector<SRenderVertex> ring;
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2 * 3.14159265358979 / 24;
        ring.push_back(at(100 + 50 * std::cos(a), 100 + 50 * std::sin(a)));
    }
    std::vector<SRenderVertex> copy = ring;
    scanClippedPolygon(copy.data(), 24);
    ASSERT_FALSE(gSeen.empty());
    // The vertex at 270 degrees sits at y 50 and the one at 90 degrees at y 150. The bottom row is
    // exclusive, which leaves rows 50 to 149.
    EXPECT_EQ(gSeen.front().row, 50);
    EXPECT_EQ(gSeen.back().row, 149);
    EXPECT_EQ(gSeen.size(), 100u);
    gSeen.clear();
    std::vector<SRenderVertex> many(33, at(0, 0));
    // One vertex lower than the others gives the shape some height, so an empty result comes from
    // the vertex count and not from a flat polygon.
    many[5] = at(0, 10);
    scanClippedPolygon(many.data(), 33);
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Rasterizer, ClippedConvertersProjectFlaggedVertices) {
    // TearDown does not restore ClipWindow, so the test does it itself. Its checks are EXPECT,
    // which carry on after a failure and so still reach the restoring line.
    const SClipWindow saved = ClipWindow;
    ClipWindow.xScale = 100 * kOne;
    ClipWindow.yScale = -100 * kOne;
    ClipWindow.xCentre = 320 * kOne;
    ClipWindow.yCentre = 240 * kOne;
    std::vector<SRenderVertex> v = {at(0, 0, 1000), at(0, 0, 1000), at(0, 0, 1000)};
    v[1].x = 500;
    // The negative screenX marks the vertex as not yet projected. The converter fills in screenX,
    // screenY and inverseZ in the caller's array.
    v[1].screenX = -1;
    gClipNeeded = 1;
    scanClippedPolygon(v.data(), 3);
    EXPECT_EQ(v[1].screenX, 50 * kOne + 320 * kOne); // 500 x 100.0 / 1000
    EXPECT_EQ(v[1].screenY, 240 * kOne);
    EXPECT_EQ(v[1].inverseZ, 0x7FFFFFFF / 1000);
    ClipWindow = saved;
}

} // namespace
