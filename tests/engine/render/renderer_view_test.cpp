#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/ruru_writer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Keeps the fixed view, ClipWindow, the renderer and the drawing globals as they were.
class View : public ::testing::Test {
  protected:
    SFixedView savedView = gFixedView;
    SClipWindow savedClip = ClipWindow;
    CVantorRenderer savedRenderer = *gRenderer;
    int32_t savedCull = gCullMode, savedClipNeeded = gClipNeeded, savedAmbient = getAmbient();
    RenderMode savedMode = gRenderMode;
    int32_t savedDepth = gDepthMode, savedFlat = gFlatShade;
    SpanRoutine savedSpan = gSpanRoutine;
    uint32_t savedColor = gColor;
    void TearDown() override {
        gFixedView = savedView;
        ClipWindow = savedClip;
        *gRenderer = savedRenderer;
        gShadowMode = savedRenderer.shadowMode;
        setCullMode(savedCull);
        gClipNeeded = savedClipNeeded;
        setAmbient(savedAmbient);
        gRenderMode = savedMode;
        gDepthMode = savedDepth;
        gFlatShade = savedFlat;
        gSpanRoutine = savedSpan;
        gColor = savedColor;
    }
};

TEST_F(View, CameraMatrixScalesTheViewForProjectionAndWindow) {
    CVantorRenderer& r = *gRenderer;
    setClipWindow(0, 0, 639, 479); // 640 x 480
    struct {
        float projection;       // setProjectionScale's argument
        CVector angles;         // setCameraOrientation's
        int32_t v[9];           // the view rotation it gives
        int32_t fixedAngles[3]; // stored (x, z, y)
    } cases[] = {
        // scaleX = 2^32 / 65536 = 1.0, scaleY = (640 x 65536 / 480) = 87381 (4/3).
        {1.0f, {0, 0, 0}, {65536, 0, 0, 0, 87381, 0, 0, 0, 65536}, {0, 0, 0}},
        // A quarter turn of heading with the projection scale 0.5: scaleX 2.0, scaleY 8/3.
        {2.0f, {0, kPi / 2, 0}, {0, 0, 65536, 0, 174762, 0, -131072, 0, 0}, {0, 0, 16384}},
        // Pitch down an eighth of a turn: rows (1, 0, 0), (0, c, -s), (0, s, c) with s = c = 0.7071.
        {1.0f, {kPi / 4, 0, 0}, {65536, 0, 0, 0, 61787, -46340, 0, 61787, 46340}, {8192, 0, 0}},
    };
    for (const auto& c : cases) {
        r.setProjectionScale(c.projection);
        EXPECT_EQ(gFixedView.zoom, static_cast<int32_t>(65536 / c.projection));
        r.setCameraOrientation(c.angles);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(gFixedView.v[i], c.v[i], 1) << "entry " << i << " of heading " << c.angles.y;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(gFixedView.cameraAngles[i], c.fixedAngles[i], 1) << i;
        // The inverse follows: V x inverse is the identity.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += gFixedView.v[row * 3 + k] / 65536.0 * gFixedView.inverseV[k * 3 + col] / 65536.0;
                EXPECT_NEAR(sum, row == col ? 1.0 : 0.0, 1e-3);
            }
    }
    // A 3D window of 320 x 200 changes the aspect factor: 320 x 65536 / 200 = 104857.
    r.setViewport(10, 20, 319, 199);
    r.setCameraOrientation({0, 0, 0});
    EXPECT_EQ(r.scaleX, 65536);
    EXPECT_EQ(r.scaleY, 104857);
    r.restoreViewport();
}

TEST_F(View, FloatGettersAndSettersConvertUnitsAndSwapTheAngleAxes) {
    CVantorRenderer& r = *gRenderer;
    r.setCameraPosition({1.5f, -2.25f, 0.999f});
    int32_t fixed[3];
    r.getCameraPositionFixed(fixed);
    EXPECT_EQ(fixed[0], 384);
    EXPECT_EQ(fixed[1], -576);
    EXPECT_EQ(fixed[2], 255); // truncated
    r.setCameraPositionFixed(256, -512, 1280);
    EXPECT_EQ(r.getCameraPosition(), CVector(1, -2, 5));
    r.setCameraAnglesFixed(16384, 8192, -4096); // x, z, y
    const CVector a = r.getCameraAngles();
    EXPECT_NEAR(a.x, kPi / 2, 1e-6);
    EXPECT_NEAR(a.y, -kPi / 8, 1e-6);
    EXPECT_NEAR(a.z, kPi / 4, 1e-6);
    r.setProjectionScale(2.0f);
    EXPECT_FLOAT_EQ(r.getFieldOfView(), 36.0f);
    r.setAmbientLight(0.25f);
    EXPECT_EQ(getAmbient(), 0x4000);
    // The float light direction is the fixed one x 65536: both light a vertex alike.
    const int32_t normal[3] = {0, 0, -65536};
    r.setLightDirection({0.6f, 0, 0.8f});
    r.lightVertex(5, normal);
    const int32_t fromFloat = gRenderVertices[5].shade;
    const int32_t direction[3] = {39321, 0, 52428};
    r.setLightDirectionFixed(direction);
    r.lightVertex(5, normal);
    EXPECT_EQ(gRenderVertices[5].shade, fromFloat);
    r.lightVertex(GLOBAL_VERTEX_COUNT, normal); // outside the table: nothing
}

TEST_F(View, ViewStateRestoresEveryWordInItsOrder) {
    CVantorRenderer& r = *gRenderer;
    setClipWindow(0, 0, 639, 479);
    r.setCameraPositionFixed(100, 200, 300);
    r.setCameraAnglesFixed(1000, 2000, 3000);
    r.setObjectPositionFixed(10, 20, 30);
    r.setFieldOfView(0.5f);
    SViewState state;
    r.saveViewState(state);
    EXPECT_EQ(state.words[0], ClipWindow.xScale);
    EXPECT_EQ(state.words[3], ClipWindow.yCentre);
    EXPECT_EQ(state.words[4], 100);  // the eye
    EXPECT_EQ(state.words[7], 1000); // the angles
    EXPECT_EQ(state.words[11], 639); // right
    EXPECT_EQ(state.words[13], 479); // bottom
    EXPECT_EQ(state.words[14], 90);  // eye in object
    EXPECT_EQ(state.words[16], 270);
    EXPECT_EQ(state.words[17], gFixedView.v[0]);
    EXPECT_EQ(state.words[26], gFixedView.inverseV[0]);
    EXPECT_EQ(state.words[35], 36 * 65536);
    const SFixedView before = gFixedView;
    const SClipWindow clipBefore = ClipWindow;
    // A second view inside the first, as a mirror draws it.
    r.setViewport(100, 100, 99, 99);
    r.setCameraPositionFixed(-7, -8, -9);
    r.setCameraOrientation({0.3f, 1.2f, -0.4f});
    r.setObjectPositionFixed(1, 2, 3);
    r.restoreViewState(state);
    r.restoreViewport();
    r.restoreViewState(state);
    EXPECT_EQ(std::memcmp(gFixedView.cameraPos, before.cameraPos, sizeof before.cameraPos), 0);
    EXPECT_EQ(std::memcmp(gFixedView.cameraAngles, before.cameraAngles, sizeof before.cameraAngles), 0);
    EXPECT_EQ(std::memcmp(gFixedView.t, before.t, sizeof before.t), 0);
    EXPECT_EQ(std::memcmp(gFixedView.v, before.v, sizeof before.v), 0);
    EXPECT_EQ(std::memcmp(gFixedView.inverseV, before.inverseV, sizeof before.inverseV), 0);
    EXPECT_EQ(gFixedView.zoom, before.zoom);
    EXPECT_EQ(std::memcmp(&ClipWindow, &clipBefore, sizeof ClipWindow), 0);
}

TEST_F(View, ObjectPlacementMovesTheEyeTheTransformsSubtract) {
    CVantorRenderer& r = *gRenderer;
    r.setCameraPositionFixed(1000, 0, 0);
    r.setObjectPosition(2.0f, 0.0f, 1.0f); // 512, 0, 256
    EXPECT_EQ(gEyeInObject[0], 488);
    EXPECT_EQ(gEyeInObject[2], -256);
    // The plane test and transformObjectPoint read the same vector.
    EXPECT_EQ(gFixedView.t[0], 488);
    EXPECT_EQ(gFixedView.t[2], -256);
}

// A 64 x 48 target at 8 bits (lines draw palette indices) with a 64 x 48 window: x = +-z falls on
// columns 1 and 63, y = +z on row 1 and y = -z on row 47.
class Lines : public View {
  protected:
    CRasterTarget target{64, 48, 8};
    void SetUp() override {
        setClipWindow(0, 0, 63, 47);
        target.fillColour(0);
        target.fillDepth(0);
    }
    static SRenderVertex at(int32_t x, int32_t y, int32_t z) {
        SRenderVertex v{};
        v.x = x, v.y = y, v.z = z;
        projectCameraVertex(v);
        return v;
    }
    int lit() const {
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                n += target.pixel(x, y) != 0;
        return n;
    }
};

TEST_F(Lines, ThreeDLinesAreClippedToTheViewAndDepthTested) {
    struct {
        const char* name;
        SRenderVertex a, b;
        int lit;            // pixels drawn, -1: some
        int x0, y0, x1, y1; // pixels that must be lit (x0 < 0: none named)
    } cases[] = {
        // x = +-500 at depth 1000 fall on 32 -+ 15.5, truncated: columns 16 and 47.
        {"inside", at(-500, 0, 1000), at(500, 0, 1000), 32, 16, 24, 47, 24},
        {"one end behind the eye", at(0, 0, 1000), at(3000, 0, -1000), 32, 32, 24, 63, 24},
        {"crossing both sides", at(-4000, 0, 1000), at(4000, 0, 1000), 63, 1, 24, 63, 24},
        {"both right of the view", at(3000, 0, 1000), at(4000, 10, 1000), 0, -1, -1, -1, -1},
        {"both behind", at(0, 0, -10), at(5, 5, -20), 0, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        target.fillColour(0);
        gColor = 9;
        drawLine3D(c.a, c.b);
        if (c.lit >= 0)
            EXPECT_EQ(lit(), c.lit) << c.name;
        else
            EXPECT_GT(lit(), 0) << c.name;
        if (c.x0 >= 0) EXPECT_NE(target.pixel(c.x0, c.y0), 0u) << c.name;
        if (c.x1 >= 0) EXPECT_NE(target.pixel(c.x1, c.y1), 0u) << c.name;
    }
    // The clipped ends lie on the pyramid.
    SRenderVertex a = at(-4000, 0, 1000), b = at(4000, 500, 1000);
    ASSERT_TRUE(clipLineToView(a, b));
    EXPECT_EQ(a.x, -1000);
    EXPECT_EQ(b.x, 1000);
    EXPECT_EQ(b.y, 312);      // 500 x 5000 / 8000 = 312.5
    EXPECT_NEAR(a.y, 187, 1); // 500 x 3000 / 8000 = 187.5, cut from the already cut end
    // Depth: a line behind what the buffer holds draws nothing; in front of it, all of it.
    gRenderVertices[0] = at(-500, 0, 1000);
    gRenderVertices[1] = at(500, 0, 1000);
    CVantorRenderer& r = *gRenderer;
    r.setLineColor(42);
    target.fillColour(0);
    target.fillDepth(0x7FFFFFFF / 500); // something at depth 500
    r.drawLine(0, 1);
    EXPECT_EQ(lit(), 0);
    target.fillDepth(0x7FFFFFFF / 2000);
    r.drawLine(0, 1);
    EXPECT_EQ(lit(), 32);
    EXPECT_EQ(target.pixel(32, 24), 42u);
    EXPECT_EQ(target.depth(32, 24), static_cast<uint32_t>(0x7FFFFFFF / 1000));
}

TEST_F(Lines, VertexVisibilityComparesWithTheDepthBuffer) {
    CVantorRenderer& r = *gRenderer;
    const uint32_t own = 0x7FFFFFFF / 1000;
    struct {
        SRenderVertex v;
        uint32_t buffer;
        bool visible;
    } cases[] = {
        {at(0, 0, 1000), 0, true},        {at(0, 0, 1000), own, true},
        {at(0, 0, 1000), own + 1, false}, {at(2000, 0, 1000), 0, false}, // carries a clip word
        {at(0, 0, -5), 0, false},
    };
    for (const auto& c : cases) {
        target.fillDepth(c.buffer);
        SRenderVertex v = c.v;
        EXPECT_EQ(r.isVertexVisible(v), c.visible) << c.buffer;
    }
    SRenderVertex v = at(0, 0, 1000);
    r.isVertexVisible(v);
    EXPECT_EQ(static_cast<uint32_t>(v.z), own); // converted in place
    // In shadow mode only the projection counts.
    r.setShadowMode(1);
    target.fillDepth(0xFFFFFFFF);
    SRenderVertex w = at(0, 0, 1000);
    EXPECT_TRUE(r.isVertexVisible(w));
    EXPECT_EQ(w.z, 1000);
    r.setShadowMode(0);
}

TEST_F(Lines, PolylinesDrawClippedSegmentsWithOrWithoutDepth) {
    gRenderVertices[0] = at(-500, 0, 1000);
    gRenderVertices[1] = at(500, 0, 1000);
    gRenderVertices[2] = at(500, 4000, 1000); // above the view: the second segment is cut at y = z
    const auto record = CRuruWriter().polyline({0, 1, 2}).bytes();
    gCurrentColour = 3;
    drawPolyline(record.data());
    EXPECT_EQ(target.pixel(32, 24), 4u); // colour 3 is palette index 4
    EXPECT_EQ(target.pixel(47, 1), 4u);  // the cut end on the window's top row
    target.fillColour(0);
    target.fillDepth(0xFFFFFFFF);
    drawPolylineZ(record.data());
    EXPECT_EQ(lit(), 0);
    gCurrentColour = 0;
}

class Indexed : public View {
  protected:
    CRasterTarget target{64, 48, 32};
    void SetUp() override {
        init3D();
        selectWhiteTexture();
        gClipNeeded = 0;
        setCullMode(0);
        for (int i = 0; i < 4; ++i) {
            static const int xy[4][2] = {{4, 4}, {40, 6}, {20, 40}, {2, 30}};
            SRenderVertex& v = gRenderVertices[i];
            v = {};
            v.z = 1000 + 100 * i;
            v.inverseZ = 0x7FFFFFFF / v.z;
            v.screenX = xy[i][0] << 16;
            v.screenY = xy[i][1] << 16;
            v.shade = 256 + 2048;
        }
    }
    void TearDown() override {
        close3D();
        View::TearDown();
    }
    int covered() const {
        int n = 0;
        for (uint32_t z : target.depthValues())
            n += z != 0;
        return n;
    }
};

TEST_F(Indexed, IndexListsEndAtTheMarkerOrTheStride) {
    CVantorRenderer& r = *gRenderer;
    r.setClipping(0);
    r.setPlaneCulling(0);
    const uint16_t lists[2][5] = {{0, 1, 2, 0xFFFF, 3}, {0, 1, 2, 3, 0xFFFF}};
    r.drawIndexedPolygons(&lists[0][0], 1, 5, -1);
    EXPECT_EQ(gRenderMode, kStandardRenderMode);
    EXPECT_EQ(gDepthMode, DM_VERTEX_RECIPROCAL);
    EXPECT_EQ(gSpanRoutine, span32);
    const int triangle = covered();
    EXPECT_GT(triangle, 0);
    target.fillDepth(0);
    r.drawIndexedPolygons(&lists[1][0], 1, 5, 0xC0);
    EXPECT_EQ(gSpanRoutine, spanDepthMax);
    EXPECT_GT(covered(), triangle); // the quad covers more
    // A stride of 3 takes the first three whatever follows.
    target.fillDepth(0);
    r.drawIndexedPolygons(&lists[1][0], 1, 3, -1);
    EXPECT_EQ(covered(), triangle);
    // Lists of two vertices or indexing outside the table draw nothing and set nothing.
    const uint16_t bad[2][3] = {{0, 1, 0xFFFF}, {0, 1, 20000}};
    target.fillDepth(0);
    gRenderMode = 0x5A5A;
    r.drawIndexedPolygons(&bad[0][0], 2, 3, -1);
    EXPECT_EQ(covered(), 0);
    EXPECT_EQ(gRenderMode, 0x5A5Au);
    // Shadow mode: whatever the mode, the shadow depth span.
    r.setShadowMode(1);
    r.drawIndexedPolygons(&lists[0][0], 1, 5, 0x41);
    EXPECT_EQ(gRenderMode, 0u);
    EXPECT_EQ(gDepthMode, DM_NONE);
    EXPECT_EQ(gSpanRoutine, spanShadowDepth);
    r.setShadowMode(0);
    // Screen-space culling skips a list whose first three vertices wind the other way.
    target.fillDepth(0);
    const uint16_t both[2][3] = {{0, 1, 2}, {0, 2, 1}};
    setCullMode(1);
    r.drawIndexedPolygons(&both[0][0], 1, 3, -1);
    const int one = covered();
    target.fillDepth(0);
    r.drawIndexedPolygons(&both[1][0], 1, 3, -1);
    EXPECT_NE(one > 0, covered() > 0);
    setCullMode(0);
    // Capturing has no room for index lists.
    r.beginCapture(0);
    ScopedFatalThrow fatal;
    try {
        r.drawIndexedPolygons(&lists[0][0], 1, 5, -1);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Can't capture this type of face!");
    }
    r.captureMode = 0;
}

TEST_F(Indexed, RecordModeDrawingPicksItsDepthModeAndFlatShade) {
    const int32_t facing[4] = {0, 0, 65535, 0};
    const auto poly = CRuruWriter().poly(25, {0, 1, 2}, facing).bytes();
    const auto face = CRuruWriter().face(41, {{0, 0x10000, 0x20000}, {1, 0, 0}, {2, 0, 0}}).bytes();
    const auto* p = reinterpret_cast<const SPolyRecord*>(poly.data());
    const auto* f = reinterpret_cast<const SFaceRecord*>(face.data());
    gEyeInObject[0] = gEyeInObject[1] = 0;
    gEyeInObject[2] = 1; // in front of the plane
    const struct {
        RenderMode mode;
        int perspective;
        int32_t depth;
    } cases[] = {{0x01, 0, 0}, {0x41, 0, 1}, {0x81, 0, 1}, {0xC1, 1, 5}, {0x05, 1, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(drawPolyRecord(p, c.mode, c.perspective), 1);
        EXPECT_EQ(gRenderMode, c.mode);
        EXPECT_EQ(gDepthMode, c.depth) << c.mode;
        EXPECT_EQ(drawFaceRecordMode(f, c.mode, c.perspective), 1);
        EXPECT_EQ(gDepthMode, c.depth) << c.mode;
    }
    EXPECT_EQ(gRenderVertices[0].u, 0x10000);
    EXPECT_EQ(gRenderVertices[0].v, 0x20000);
    gFlatShade = -1;
    drawPolyRecord(p, 0x11, 0);
    EXPECT_EQ(gFlatShade, flatShade(0, 0, 65535));
    // A plane facing away from the eye is culled before anything is set.
    gEyeInObject[0] = gEyeInObject[1] = gEyeInObject[2] = 0;
    const int32_t behind[4] = {0, 0, 65535, 100};
    const auto away = CRuruWriter().poly(25, {0, 1, 2}, behind).bytes();
    gRenderMode = 0x5A5A;
    EXPECT_EQ(drawPolyRecord(reinterpret_cast<const SPolyRecord*>(away.data()), 0x01, 0), 0);
    EXPECT_EQ(gRenderMode, 0x5A5Au);
}

int gCallbackRows = 0;
void countRows(int, SScanEdge*, SScanEdge*) {
    ++gCallbackRows;
}

TEST_F(Indexed, SpanCallbackPolygonsAlwaysClipAndDrawNothingInShadowMode) {
    CVantorRenderer& r = *gRenderer;
    const auto poly = CRuruWriter().poly(25, {0, 1, 2}).bytes();
    const auto* p = reinterpret_cast<const SPolyRecord*>(poly.data());
    r.setClipping(0); // the callback path clips whatever the flag says
    gCallbackRows = 0;
    EXPECT_EQ(r.spanFuncPoly(p, countRows), 1);
    EXPECT_EQ(gRenderMode, 0xC4u);
    EXPECT_EQ(gDepthMode, DM_VERTEX_RECIPROCAL);
    EXPECT_EQ(gCallbackRows, 36); // rows 4 to 39: from the top vertex to the row before the bottom one
    r.setShadowMode(1);
    gCallbackRows = 0;
    gRenderMode = 0x5A5A;
    EXPECT_EQ(r.spanFuncPoly(p, countRows), 0);
    EXPECT_EQ(gCallbackRows, 0);
    EXPECT_EQ(gRenderMode, 0x5A5Au);
    r.setShadowMode(0);
}

TEST(RendererWords, InvertedDepthAndPlugInWordAreStored) {
    const int32_t savedInverted = gInvertedDepth;
    setInvertedDepth(1);
    EXPECT_EQ(gInvertedDepth, 1);
    setInvertedDepth(savedInverted);
    const int32_t savedWord = gPlugin3DWord;
    setPlugin3DWord(7);
    EXPECT_EQ(gPlugin3DWord, 7);
    setPlugin3DWord(savedWord);
}

} // namespace
