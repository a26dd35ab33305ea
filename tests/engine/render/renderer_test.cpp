/*
 * Drives the renderer's entry points against a small raster target and checks mostly the state
 * they leave in globals (render mode, depth mode, span routine) rather than the pixels drawn. Face
 * and polygon records are built as raw bytes by CRuruWriter and name their vertices by slot in
 * gRenderVertices, so the slots must be filled before a call. Renderer and globals are shared by
 * the whole program; the fixture saves and restores the main ones, and some tests save further
 * ones themselves. Later tests cover early rejection, face capture and replay, culling, visibility
 * counting and shade levels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/ruru_writer.h"

namespace {

// Fills a slot as if the vertex had already been projected, so tests choose screen positions
// directly. x and y are whole pixels, stored as 16.16 fixed point: 4 becomes 0x40000. Fields not
// set here are zeroed.
void putVertex(int slot, int x, int y, int32_t z) {
    SRenderVertex& v = gRenderVertices[slot];
    v = {};
    v.z = z;
    // Integer division, so z must not be 0. Nearer vertices get larger values: z 1000 gives
    // 2147483, z 1400 gives 1533916.
    v.inverseZ = 0x7FFFFFFF / z;
    v.screenX = x << 16;
    v.screenY = y << 16;
    v.shade = 256 + 2048;
}

// The member initialisers copy the renderer and globals when the fixture is constructed, before
// SetUp changes anything. The eye is an array and cannot be initialised that way, so SetUp copies
// it first.
class Renderer : public ::testing::Test {
  protected:
    CRasterTarget target{64, 48, 32};
    CVantorRenderer saved = *gRenderer;
    int32_t savedCull = gCullMode;
    RenderMode savedMode = gRenderMode;
    int32_t savedDepth = gDepthMode;
    SpanRoutine savedSpan = gSpanRoutine;
    int32_t savedEye[3];
    void SetUp() override {
        std::memcpy(savedEye, gEyeInObject, sizeof savedEye);
        initTexture();
        selectWhiteTexture();
        // The four corners lie inside the 64 x 48 target and have different depths, so triangles
        // sharing some of them can still differ in their nearest depth.
        putVertex(0, 4, 4, 1000);
        putVertex(1, 40, 6, 1200);
        putVertex(2, 20, 40, 1400);
        putVertex(3, 2, 30, 900);
        // Mode 0 turns screen-space culling off, so a test polygon is not dropped for its winding.
        setCullMode(0);
    }
    void TearDown() override {
        close3DTextures();
        *gRenderer = saved;
        // The shadow mode is held both in the renderer object and in this global, so copying the
        // object back is not enough.
        gShadowMode = saved.shadowMode;
        setCullMode(savedCull);
        gRenderMode = savedMode;
        gDepthMode = savedDepth;
        gSpanRoutine = savedSpan;
        std::memcpy(gEyeInObject, savedEye, sizeof savedEye);
    }
};

// The state one entry point must leave behind. Each case holds two: one for shadow mode off, one
// for on.
struct SExpected {
    RenderMode mode;
    int32_t depth;
    SpanRoutine span; // none: span32 (the general routine at 32 bits)
};

// Shadow mode replaces the modes an entry point would pick: depth mode becomes 0 and the render
// mode 0 or 1. The calls that expect mode 1 use spanShadowKeyed; the rest use spanShadowDepth,
// apart from depthFace and isFaceVisible, which have shadow spans of their own.
TEST_F(Renderer, EveryEntryPointSetsItsModesWithShadowModeOffAndOn) {
    // The byte buffers own the records; face and p only point into them, so both buffers must live
    // until the last call.
    const auto tri = CRuruWriter().face(41, {{0, 0, 0}, {1, 0x10000, 0}, {2, 0x10000, 0x10000}}).bytes();
    const auto poly = CRuruWriter().poly(25, {0, 1, 2}).bytes();
    const auto* face = reinterpret_cast<const SFaceRecord*>(tri.data());
    const auto* p = reinterpret_cast<const SPolyRecord*>(poly.data());
    const SPackedTri packed{{0, 1, 2}, {0, 0x100, 0x100}, {0, 0, 0x100}};
    CVantorRenderer& r = *gRenderer;
    struct {
        const char* name;
        std::function<void()> call;
        SExpected off, on;
    } cases[] = {
        {"flatPoly", [&] { r.flatPoly(p); }, {0xC0, 6, spanFlat}, {0, 0, spanShadowDepth}},
        {"flatFace", [&] { r.flatFace(face); }, {0xC0, 6, spanFlat}, {0, 0, spanShadowDepth}},
        {"depthFace", [&] { r.depthFace(face); }, {0x90, 6, spanDepthWrite}, {0, 0, spanShadowStamp}},
        {"isFaceVisible",
         [&] { r.isFaceVisible(p); },
         {0xC0, 6, spanCountVisible},
         {0, 0, spanCountVisibleShadow}},
        {"perspectiveFace",
         [&] { r.perspectiveFace(face); },
         {0xC1, 3, spanPerspective},
         {0, 0, spanShadowDepth}},
        {"copyPoly", [&] { r.copyPoly(p); }, {1, 6, spanCopy32}, {0, 0, spanShadowDepth}},
        {"texturedPoly", [&] { r.texturedPoly(p, 0x41); }, {0x41, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"texturedFace -1", [&] { r.texturedFace(face, -1); }, {0x2CD, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"drawPackedTri",
         [&] { r.drawPackedTri(&packed, 0xC5); },
         {0xC5, 6, nullptr},
         {0, 0, spanShadowDepth}},
        {"litPoly", [&] { r.litPoly(p); }, {0x2CD, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"litFace", [&] { r.litFace(face); }, {0x2CD, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"litPackedTri", [&] { r.litPackedTri(&packed); }, {0x2CD, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"decalFace", [&] { r.decalFace(face); }, {0x41, 6, spanDecal}, {0, 0, spanShadowDepth}},
        {"cutoutFace", [&] { r.cutoutFace(face); }, {0xC3, 6, nullptr}, {1, 0, spanShadowKeyed}},
        {"alphaPolyZ", [&] { r.alphaPolyZ(p); }, {0x3E7, 6, nullptr}, {1, 0, spanShadowKeyed}},
        {"alphaFaceZ", [&] { r.alphaFaceZ(face); }, {0x3E7, 6, nullptr}, {1, 0, spanShadowKeyed}},
        {"translucentPolyZ", [&] { r.translucentPolyZ(p); }, {0x2E7, 6, nullptr}, {1, 0, spanShadowKeyed}},
        {"translucentFaceZ", [&] { r.translucentFaceZ(face); }, {0x2E7, 6, nullptr}, {1, 0, spanShadowKeyed}},
        {"alphaPoly", [&] { r.alphaPoly(p); }, {0x367, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"alphaFace", [&] { r.alphaFace(face); }, {0x367, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"translucentPoly", [&] { r.translucentPoly(p); }, {0x267, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"translucentFace", [&] { r.translucentFace(face); }, {0x267, 6, nullptr}, {0, 0, spanShadowDepth}},
        {"overlayPoly", [&] { r.overlayPoly(p); }, {0x327, 0, nullptr}, {0, 0, spanShadowDepth}},
        {"overlayFace", [&] { r.overlayFace(face); }, {0x327, 0, nullptr}, {0, 0, spanShadowDepth}},
    };
    for (int shadow = 0; shadow < 2; ++shadow) {
        r.setShadowMode(shadow);
        for (const auto& c : cases) {
            // None of these three values is an expected result, so a call that forgets to set one
            // of the globals fails instead of passing on what the previous case left.
            gRenderMode = 0x5A5A;
            gDepthMode = -9;
            gSpanRoutine = nullptr;
            // Drawing may convert vertex depths in place, so every call gets fresh vertices.
            putVertex(0, 4, 4, 1000);
            putVertex(1, 40, 6, 1200);
            putVertex(2, 20, 40, 1400);
            c.call();
            const SExpected& e = shadow ? c.on : c.off;
            EXPECT_EQ(gRenderMode, e.mode) << c.name << " shadow " << shadow;
            EXPECT_EQ(gDepthMode, e.depth) << c.name << " shadow " << shadow;
            EXPECT_EQ(gSpanRoutine, e.span ? e.span : span32) << c.name << " shadow " << shadow;
        }
    }
    r.setShadowMode(0);
    // vantorZFacetCount counts the pixels it covers and is fatal in shadow mode.
    EXPECT_GT(r.vantorZFacetCount(face), 0);
    EXPECT_EQ(gRenderMode, 0xC0u);
    EXPECT_EQ(gSpanRoutine, spanCountPixels);
    r.setShadowMode(1);
    // Must exist before the call: it turns the fatal error into an exception the test can catch.
    ScopedFatalThrow fatal;
    EXPECT_THROW(r.vantorZFacetCount(face), FatalErrorException);
}

// Four polygons are refused for different reasons: facing away, wholly off screen, too many
// vertices, and an index outside the vertex table. Each must return 0 before any mode is set,
// which the two marker values show.
TEST_F(Renderer, CulledRejectedAndOversizedPolygonsLeaveTheModesAlone) {
    CVantorRenderer& r = *gRenderer;
    gEyeInObject[0] = gEyeInObject[1] = gEyeInObject[2] = 0;
    const int32_t away[4] = {0, 0, 65535, 100}; // normal . eye = 0, not above 100
    const auto culled = CRuruWriter().poly(25, {0, 1, 2}, away).bytes();
    for (int slot = 4; slot < 7; ++slot) {
        putVertex(slot, 0, 0, 1000);
        // For a vertex outside the view, screenX carries clip flags instead of a coordinate. All
        // three vertices share the right-hand flag, so the polygon cannot reach the view.
        gRenderVertices[slot].screenX = static_cast<int32_t>(kClipOutside | kClipRight);
    }
    const auto right = CRuruWriter().poly(25, {4, 5, 6}).bytes();
    // Every index names the valid slot 0, so it is the count that is being tested.
    std::vector<int32_t> seventeen(17, 0);
    const auto big = CRuruWriter().poly(25, seventeen).bytes();
    const auto outside = CRuruWriter().poly(25, {0, 1, 20000}).bytes();
    gRenderMode = 0x5A5A;
    gDepthMode = -9;
    // A mode of -1 asks for the standard mode, as the kStandardRenderMode check below confirms.
    EXPECT_EQ(r.texturedPoly(reinterpret_cast<const SPolyRecord*>(culled.data()), -1), 0);
    EXPECT_EQ(r.translucentPoly(reinterpret_cast<const SPolyRecord*>(right.data())), 0);
    EXPECT_EQ(r.texturedPoly(reinterpret_cast<const SPolyRecord*>(big.data()), -1), 0);
    EXPECT_EQ(r.texturedPoly(reinterpret_cast<const SPolyRecord*>(outside.data()), -1), 0);
    EXPECT_EQ(gRenderMode, 0x5A5Au);
    EXPECT_EQ(gDepthMode, -9);
    // texturedPoly has no rejection test: the clipper gets the polygon wholly right of the view.
    EXPECT_EQ(r.texturedPoly(reinterpret_cast<const SPolyRecord*>(right.data()), -1), 1);
    EXPECT_EQ(gRenderMode, kStandardRenderMode);
    // The same plane with the eye in front of it is drawn.
    gEyeInObject[2] = 1;
    // normal . eye is now 65535 x 1 = 65535, above the plane's 100.
    EXPECT_EQ(r.texturedPoly(reinterpret_cast<const SPolyRecord*>(culled.data()), -1), 1);
}

// While capturing, a face is stored rather than drawn. The quad 0, 1, 2, 3 is split as a fan
// around its first vertex, into 0, 1, 2 and 0, 2, 3, and each triangle is keyed by its smallest
// vertex depth.
TEST_F(Renderer, CapturingAQuadStoresTwoTrianglesAndReplaysThemSortedByDepth) {
    CVantorRenderer& r = *gRenderer;
    const auto quad =
        CRuruWriter().face(41, {{0, 0, 0}, {1, 0x100, 0}, {2, 0x100, 0x100}, {3, 0, 0x100}}).bytes();
    for (int order = 0; order < 2; ++order) {
        // The replay converts depths in place: each round starts from fresh vertices.
        putVertex(0, 4, 4, 1000);
        putVertex(1, 40, 6, 1200);
        putVertex(2, 20, 40, 1400);
        putVertex(3, 2, 30, 900);
        r.beginCapture(order);
        r.drawFaceList(reinterpret_cast<const SFaceRecord*>(quad.data()), 1, -1);
        ASSERT_EQ(gCapturedFaces.count, 2);
        // These are references into the capture table, not copies. endCapture sorts that table in
        // place, so the indices have to be checked before it runs.
        const SPackedTri& a = gCapturedFaces.faces[0].tri;
        const SPackedTri& b = gCapturedFaces.faces[1].tri;
        EXPECT_EQ(a.index[0], 0);
        EXPECT_EQ(a.index[2], 2);
        EXPECT_EQ(b.index[0], 0);
        EXPECT_EQ(b.index[1], 2);
        EXPECT_EQ(b.index[2], 3);
        EXPECT_EQ(gCapturedFaces.faces[0].nearest, 1000); // vertices 0, 1, 2
        EXPECT_EQ(gCapturedFaces.faces[1].nearest, 900);  // vertices 0, 2, 3
        // The triangles were stored as 1000, 900: order 0 keeps that sequence and order 1 swaps
        // it.
        r.endCapture();
        EXPECT_EQ(r.captureMode, 0);
        EXPECT_EQ(r.planeCulling, 1);
        // Mode 1 (order 0) replays the farther triangle first, mode 2 the nearer.
        EXPECT_EQ(gCapturedFaces.faces[0].nearest, order ? 900 : 1000);
    }
}

TEST_F(Renderer, CaptureTablesAreFatalWhenFull) {
    CVantorRenderer& r = *gRenderer;
    ScopedFatalThrow fatal;
    const SPackedTri tri{{0, 1, 2}, {}, {}};
    r.beginCapture(0);
    for (int i = 0; i < kMaxCapturedFaces; ++i)
        CVR::captureFace(&tri, -1);
    // A try block instead of EXPECT_THROW, so that the message can be checked too. ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
        CVR::captureFace(&tri, -1);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CVR::captureFace - too many faces captured");
    }
    r.beginCapture(0);
    STextureHandle white;
    // The same handle is added every time and still uses up a slot, so the table does not merge
    // duplicates.
    for (int i = 0; i < kMaxCapturedTextures; ++i)
        CVR::texture(&white);
    try {
        CVR::texture(&white);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CVR::texture - Too many captured textures");
    }
    // Leaves capture mode directly, because endCapture would replay what was captured.
    r.captureMode = 0;
}

TEST_F(Renderer, FieldOfViewRoundTripsAndMirroredScreenCullingFlipsTheWinding) {
    CVantorRenderer& r = *gRenderer;
    // The fixture does not save gFixedView, so the zoom is put back by hand.
    const int32_t savedZoom = gFixedView.zoom;
    r.setFieldOfView(0.5f);
    // The zoom is 16.16 fixed point and falls as the field of view grows: 18 / 0.5 = 36.
    EXPECT_EQ(gFixedView.zoom, 36 * 65536);
    EXPECT_NEAR(r.getFieldOfView(), 0.5f, 1.0f / 65536);
    gFixedView.zoom = savedZoom;
    // Mirroring reverses the winding seen on screen, so the cull mode becomes 2 instead of 1. The
    // mirror flag is set first, and culling is requested again after each change of it.
    r.setMirrored(1);
    r.setScreenSpaceCulling(1);
    EXPECT_EQ(gCullMode, 2);
    // The two culling methods exclude each other: turning the screen-space test on turns the plane
    // test off, and turning it off brings the plane test back.
    EXPECT_EQ(r.planeCulling, 0);
    r.setMirrored(0);
    r.setScreenSpaceCulling(1);
    EXPECT_EQ(gCullMode, 1);
    r.setScreenSpaceCulling(0);
    EXPECT_EQ(gCullMode, 0);
    EXPECT_EQ(r.planeCulling, 1);
    r.setViewIndex(-2);
    EXPECT_EQ(r.getViewIndex(), -2);
}

TEST_F(Renderer, IsFaceVisibleCountsWithoutCountingAPolygon) {
    CVantorRenderer& r = *gRenderer;
    const auto poly = CRuruWriter().poly(25, {0, 1, 2}).bytes();
    // An arbitrary starting count: a visibility query must leave it alone, since it measures
    // pixels and is not a drawn polygon.
    gPolygonCount = 7;
    const uint32_t savedThreshold = gPixelThreshold;
    // One covered pixel is enough for the face to count as visible.
    gPixelThreshold = 1;
    EXPECT_TRUE(r.isFaceVisible(reinterpret_cast<const SPolyRecord*>(poly.data())));
    EXPECT_GT(gPixelCount, 0u);
    EXPECT_EQ(gPolygonCount, 7);
    gPixelThreshold = savedThreshold;
}

// The opacity is the level divided by 256, held within 0 to 255: 0x8000 gives 128, while 0x10000
// would give 256 and is cut to 255. Negative levels give 0.
TEST_F(Renderer, ShadeLevelSetsTheOpacityAndTheTextGrey) {
    const int32_t savedOpacity = gGlobalOpacity;
    const struct {
        int32_t level, opacity;
    } cases[] = {{-5, 0}, {0, 0}, {0x8000, 128}, {0xFFFF, 255}, {0x10000, 255}, {0x7FFFFFFF, 255}};
    for (const auto& c : cases) {
        setShadeLevel(c.level);
        EXPECT_EQ(gGlobalOpacity, c.opacity) << c.level;
        // Multiplying by 0x010101 copies the opacity into three equal bytes, a grey: 128 gives
        // 0x808080.
        EXPECT_EQ(gTextShadeColour, static_cast<uint32_t>(c.opacity) * 0x010101u) << c.level;
    }
    gGlobalOpacity = savedOpacity;
    setShadeLevel(0xFFFF);
}

} // namespace
