// The set camera's buffers, frame protocol, dirty-rectangle repair, projections and screen shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/camera/camera.h"
#include "core/game/game_loop.h"
#include "engine/fixed/fixed_view.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"

namespace {

TEST(CameraGeometry, HeightsGiveFrameGridAndAlignedBuffers) {
    // A 600-row display still gets a 640 x 480 frame. The grid is the frame divided by the step,
    // 640 / 2 = 320, and the level is 1 for a step of 2 and 0 for a step of 1.
    const struct {
        int display, width, height, step, gridWidth, gridHeight, level;
    } cases[] = {
        {600, 640, 480, 2, 320, 240, 1},
        {480, 640, 480, 2, 320, 240, 1},
        {384, 512, 384, 2, 256, 192, 1},
        {240, 320, 240, 1, 320, 240, 0},
    };
    for (const auto& c : cases) {
        CVantorCamera camera;
        camera.init(c.display);
        EXPECT_EQ(camera.width, c.width) << c.display;
        EXPECT_EQ(camera.height, c.height) << c.display;
        EXPECT_EQ(camera.gridStep, c.step) << c.display;
        EXPECT_EQ(camera.gridWidth, c.gridWidth) << c.display;
        EXPECT_EQ(camera.gridHeight, c.gridHeight) << c.display;
        EXPECT_EQ(gCameraGridLevel, c.level) << c.display;
        for (auto [buffer, block] :
             {std::pair{reinterpret_cast<uint8_t*>(camera.background), camera.backgroundBlock},
              std::pair{reinterpret_cast<uint8_t*>(camera.savedDepth), camera.savedDepthBlock}}) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u) << c.display;
            // A copy may run 16 bytes past the last value and still stay inside the block.
            EXPECT_GE(buffer, block + 1);
            // Alignment moves the start into the block, so the slack has to cover that shift as
            // well as the 16 bytes of overrun.
            EXPECT_LE(buffer + c.width * c.height * 4 + 16, block + c.width * c.height * 4 + kBufferSlack);
        }
    }
}

// The saved depth holds a value unique to each pixel; restoring copies some of them into a cleared
// depth buffer. The expected copy is the union of the rectangles clamped to the frame.
TEST(CameraDirtyRects, RestoreCopiesExactlyTheCoveredPixels) {
    constexpr int W = 320, H = 240;
    // Bounds are inclusive and may lie off the frame: {310, 400, -4, 2} covers columns 310 to 319
    // of rows 0 to 2. In the case of three on one row, the last rectangle bridges the gap between
    // the first two, so columns 0 to 29 come back.
    const struct {
        const char* name;
        std::vector<SDirtyRect> rects;
        int count; // dirtyCount, when above the rectangles held
    } cases[] = {
        {"none", {}, 0},
        {"two overlapping", {{10, 40, 5, 20}, {30, 60, 10, 25}}, 2},
        {"one inside another", {{10, 100, 5, 20}, {30, 60, 10, 12}}, 2},
        {"off screen left", {{-50, -10, 5, 20}}, 1},
        {"partly off screen", {{-5, 3, 230, 260}, {310, 400, -4, 2}}, 2},
        {"disjoint on one row", {{0, 9, 0, 0}, {20, 29, 0, 0}, {5, 25, 0, 0}}, 3},
        {"257 rectangles", {{1, 1, 1, 1}}, 257},
    };
    for (const auto& c : cases) {
        CRasterTarget target(W, H, 32);
        CVantorCamera camera;
        camera.init(H);
        // Adding 1 keeps zero free to mean a pixel that was not restored.
        for (int i = 0; i < W * H; ++i)
            camera.savedDepth[i] = static_cast<uint32_t>(i + 1);
        for (size_t i = 0; i < c.rects.size(); ++i)
            camera.addDirtyRect(c.rects[i].x0, c.rects[i].x1, c.rects[i].y0, c.rects[i].y1);
        // Set by hand so that 257 can be reported with one rectangle stored. Above kMaxDirtyRects
        // the stored rectangles no longer decide and the whole viewport is restored, so its last
        // column and row must be set too.
        camera.dirtyCount = c.count;
        camera.viewport[2] = W - 1;
        camera.viewport[3] = H - 1;
        camera.restoreDirtyRects();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool covered = c.count > kMaxDirtyRects;
                for (const auto& r : c.rects)
                    covered |= x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
                const uint32_t expected = covered ? static_cast<uint32_t>(y * W + x + 1) : 0;
                ASSERT_EQ(target.depth(x, y), expected) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(CameraDirtyRects, ManyRectanglesOutsideTheLastViewportRestoreNothing) {
    CRasterTarget target(320, 240, 32);
    CVantorCamera camera;
    camera.init(240);
    std::fill(camera.savedDepth, camera.savedDepth + 320 * 240, 7u);
    camera.dirtyCount = 300; // the viewport is still empty: no frame was drawn
    camera.restoreDirtyRects();
    EXPECT_EQ(target.depth(100, 100), 0u);
}

// Gives each test an open scene on a moved and turned camera. guard is declared last, so it
// records the globals after the target is set up and puts them back before the camera and the
// target are destroyed.
class CameraView : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    CVantorCamera camera;
    SCameraStateGuard guard;

    void SetUp() override {
        camera.init(240);
        // Position and orientation must be in place before beginScene, which turns them into the
        // fixed-point view the projections use.
        camera.position = {10.0f, 2.0f, -5.0f};
        camera.orientation.fromEulerAngles({0.2f, 0.7f, 0.0f});
        camera.beginScene(0);
    }
    void TearDown() override {
        // A test may have closed the scene itself, and endScene on a closed scene is fatal.
        if (camera.sceneOpen) camera.endScene(1);
    }
};

TEST_F(CameraView, PointsBehindOrBesideTheEyeProjectToZero) {
    // The columns of the matrix are the camera's axes in world space: elements 2, 5 and 8 point
    // ahead, and 0, 3 and 6 point sideways.
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    const CVector side(camera.orientation.m[0], camera.orientation.m[3], camera.orientation.m[6]);
    // One point is 5 units behind the eye, one is ahead by 1 unit but 50 units aside, and the last
    // is the eye itself, where the depth is 0 and cannot be divided by.
    const CVector points[] = {camera.position - axis * 5.0f, camera.position + side * 50.0f + axis * 1.0f,
                              camera.position};
    for (const CVector& p : points) {
        int32_t fixed[3];
        p.toFixed(fixed);
        EXPECT_EQ(camera.projectPoint(fixed), (SFixedPoint{0, 0, 0}));
    }
    int32_t ahead[3];
    (camera.position + axis * 20.0f).toFixed(ahead);
    // Screen x and y are 16.16 fixed point, while z is the depth in 1/256 of a world unit, so 20
    // units read as 5120.
    const SFixedPoint s = camera.projectPoint(ahead);
    EXPECT_NEAR(s.x / 65536.0, 160.0, 1.0); // on the axis: the middle of the frame
    EXPECT_NEAR(s.y / 65536.0, 120.0, 1.0);
    EXPECT_NEAR(s.z, 20 * 256, 2);
}

// Each road takes three truncating 16.16 products per axis and a truncated inverse, so the round trip
// lands a few fixed units (1/256 world unit each) short; 6 is 1/40 of a world unit.
TEST_F(CameraView, ScreenToWorldUndoesProjectPoint) {
    constexpr int kTolerance = 6;
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    const CVector side(camera.orientation.m[0], camera.orientation.m[3], camera.orientation.m[6]);
    const CVector up(camera.orientation.m[1], camera.orientation.m[4], camera.orientation.m[7]);
    // The offsets grow with the depth, so the same places in the frame are tried at each depth:
    // 0.25 at depth 40 is 10 units aside.
    for (float depth : {1.5f, 8.0f, 40.0f, 120.0f})
        for (float across : {-0.3f, 0.0f, 0.25f})
            for (float lift : {-0.2f, 0.1f}) {
                int32_t p[3];
                (camera.position + axis * depth + side * (across * depth) + up * (lift * depth)).toFixed(p);
                const SFixedPoint s = camera.projectPoint(p);
                // A rejected point projects to zeros, which no inverse could undo, so the test
                // stops here first.
                ASSERT_GT(s.z, 0) << depth << " " << across << " " << lift;
                const SFixedPoint w = camera.screenToWorld(s);
                EXPECT_NEAR(w.x, p[0], kTolerance) << depth << " " << across << " " << lift;
                EXPECT_NEAR(w.y, p[1], kTolerance) << depth << " " << across << " " << lift;
                EXPECT_NEAR(w.z, p[2], kTolerance) << depth << " " << across << " " << lift;
            }
}

TEST_F(CameraView, DepthlessPixelsReadAsFarthest) {
    // The depth buffer holds 0x7FFFFFFF divided by the depth. For 1000 that is 2147483, and
    // dividing again gives 1000 back. A stored 0 cannot be divided by and is reported as the
    // farthest depth.
    target.depth(5, 6) = 0;
    target.depth(7, 8) = 0x7FFFFFFF / 1000;
    EXPECT_EQ(camera.getScreenPoint(5, 6), (SFixedPoint{5 << 16, 6 << 16, 0x7FFFFFFF}));
    EXPECT_EQ(camera.getScreenPoint(7, 8).z, 1000);
}

TEST_F(CameraView, SavedViewSlotsProjectForTheirViewIndex) {
    camera.saveView(3);
    const SViewSlot main = camera.slots[3];
    EXPECT_EQ(std::memcmp(main.view, camera.view, sizeof main.view), 0);
    // A slot looking the other way: what is ahead of the camera is behind that view.
    for (int i = 0; i < 9; ++i)
        camera.slots[3].view[i] = -camera.view[i];
    // With two axes negated and this one put back, the slot's view is a half turn and not a mirror
    // image.
    for (int i : {1, 4, 7})
        camera.slots[3].view[i] = camera.view[i];
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    int32_t ahead[3];
    (camera.position + axis * 20.0f).toFixed(ahead);
    // projectPoint takes its view from the slot of the renderer's current view index. The guard
    // does not save that index, so the test has to set it back to 0.
    gRenderer->setViewIndex(3);
    EXPECT_EQ(camera.projectPoint(ahead), (SFixedPoint{0, 0, 0}));
    gRenderer->setViewIndex(0);
    EXPECT_GT(camera.projectPoint(ahead).z, 0);
    EXPECT_GT(camera.projectPointMainView(ahead).z, 0);
}

// The frame's middle pixel looks along the viewing axis; any pixel's ray, walked out, projects back onto
// that pixel; a drawn pixel's world position lies on its ray at its depth.
TEST_F(CameraView, PixelRaysAndPositionsFollowTheView) {
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    const int midX = camera.xCentre >> 16, midY = camera.yCentre >> 16;
    const CVector mid = camera.getPixelRay(midX, midY);
    EXPECT_NEAR(mid.x, axis.x, 1e-3);
    EXPECT_NEAR(mid.y, axis.y, 1e-3);
    EXPECT_NEAR(mid.z, axis.z, 1e-3);
    const int pixels[][2] = {{20, 30}, {300, 200}, {midX, 5}, {4, 225}};
    for (const auto& px : pixels) {
        const CVector ray = camera.getPixelRay(px[0], px[1]);
        EXPECT_NEAR(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z, 1.0, 1e-5);
        int32_t far[3];
        (camera.position + ray * 30.0f).toFixed(far);
        const SFixedPoint s = camera.projectPoint(far);
        // The projection's matrix and the truncated inverse differ by a fraction of a pixel.
        EXPECT_NEAR(s.x / 65536.0, px[0], 0.25) << px[0] << "," << px[1];
        EXPECT_NEAR(s.y / 65536.0, px[1], 0.25) << px[0] << "," << px[1];
        // The same point's depth written under the pixel gives it back as the pixel's world position.
        target.depth(px[0], px[1]) = 0x7FFFFFFFu / static_cast<uint32_t>(s.z);
        // Reads the reciprocal depth just stored under the pixel, so the point projected above
        // must come back. Dividing far by 256 turns fixed units into world units.
        const CVector w = camera.getPixelWorldPos(px[0], px[1]);
        EXPECT_NEAR(w.x, far[0] / 256.0, 0.05) << px[0] << "," << px[1];
        EXPECT_NEAR(w.y, far[1] / 256.0, 0.05) << px[0] << "," << px[1];
        EXPECT_NEAR(w.z, far[2] / 256.0, 0.05) << px[0] << "," << px[1];
    }
}

TEST_F(CameraView, RotateToWorldTurnsViewAxesThroughTheCurrentSlot) {
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    // This is a direction and not a point: the expected result is the axis times 25600, with no
    // part of the camera's position in it.
    const int32_t ahead[3] = {0, 0, 25600};
    const SFixedPoint w = camera.rotateToWorld(ahead);
    EXPECT_NEAR(w.x, axis.x * 25600, 2);
    EXPECT_NEAR(w.y, axis.y * 25600, 2);
    EXPECT_NEAR(w.z, axis.z * 25600, 2);
    // Slot 2 gets the negated inverse, so the same call must return the opposite vector once index
    // 2 is current. A rotation that used the camera's own matrix would give w again.
    for (int i = 0; i < 9; ++i)
        camera.slots[2].inverse[i] = -camera.inverse[i];
    gRenderer->setViewIndex(2);
    const SFixedPoint mirrored = camera.rotateToWorld(ahead);
    gRenderer->setViewIndex(0);
    EXPECT_NEAR(mirrored.x, -w.x, 1); // the truncating products round negatives down
    EXPECT_NEAR(mirrored.y, -w.y, 1);
    EXPECT_NEAR(mirrored.z, -w.z, 1);
}

// Standing the camera elsewhere and turning it half round the vertical: a point ahead of the old
// axis but behind the new position's turned view moves to the middle of the frame; popView puts the
// camera back exactly.
TEST_F(CameraView, PushViewMovesAndTurnsTheCameraAndPopViewRestoresIt) {
    // pushView overwrites the fixed-point state, and popView has to bring it back bit for bit, so
    // the copies are compared with memcmp.
    int32_t eye[3], view[9], inverse[9];
    std::memcpy(eye, camera.eye, sizeof eye);
    std::memcpy(view, camera.view, sizeof view);
    std::memcpy(inverse, camera.inverse, sizeof inverse);
    const CVector oldPosition = camera.position;
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    const CVector at(-3.0f, 1.0f, 4.0f);
    // Negates x and z and keeps y, a half turn about the vertical. The camera's tilt survives it,
    // which is why turnedAxis below keeps axis.y.
    const CMatrix halfTurn{{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    camera.pushView(at, halfTurn);
    EXPECT_EQ(camera.eye[0], -3 * 256);
    EXPECT_EQ(camera.eye[2], 4 * 256);
    const CVector turnedAxis(-axis.x, axis.y, -axis.z);
    // Both points are measured from the new position. turnedAxis leads to the middle of the frame
    // at depth 5120; the old axis leads behind the turned camera, where points project to zeros.
    int32_t ahead[3], behind[3];
    (at + turnedAxis * 20.0f).toFixed(ahead);
    (at + axis * 20.0f).toFixed(behind);
    const SFixedPoint s = camera.projectPointMainView(ahead);
    EXPECT_NEAR(s.x / 65536.0, 160.0, 1.0);
    EXPECT_NEAR(s.y / 65536.0, 120.0, 1.0);
    EXPECT_NEAR(s.z, 20 * 256, 2);
    EXPECT_EQ(camera.projectPointMainView(behind), (SFixedPoint{0, 0, 0}));
    const SFixedPoint back = camera.screenToWorld(s);
    EXPECT_NEAR(back.x, ahead[0], 6);
    EXPECT_NEAR(back.z, ahead[2], 6);
    camera.popView();
    EXPECT_EQ(std::memcmp(eye, camera.eye, sizeof eye), 0);
    EXPECT_EQ(std::memcmp(view, camera.view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(inverse, camera.inverse, sizeof inverse), 0);
    EXPECT_EQ(camera.position.x, oldPosition.x);
    EXPECT_EQ(camera.position.z, oldPosition.z);
}

TEST_F(CameraView, FloatVerticesProjectAndSampleTheBackground) {
    // Each background pixel names its place: red holds the column, green the row, and blue is
    // constant. Columns above 255 lose their top bit in the 0xFF byte, which does not matter
    // because the point lands near column 160.
    for (int y = 0; y < camera.height; ++y)
        for (int x = 0; x < camera.width; ++x)
            camera.background[y * camera.width + x] =
                0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
    const CVector axis(camera.orientation.m[2], camera.orientation.m[5], camera.orientation.m[8]);
    const CVector ahead = camera.position + axis * 12.0f;
    int32_t fixed[3];
    ahead.toFixed(fixed);
    const SFixedPoint expected = camera.projectPoint(fixed);
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f); // object points are world points
    EXPECT_EQ(camera.transformFloatVertex(7, ahead.x, ahead.y, ahead.z), 0u);
    SRenderVertex& v = gRenderVertices[7];
    EXPECT_NEAR(v.screenX / 65536.0, expected.x / 65536.0, 1.0);
    EXPECT_NEAR(v.screenY / 65536.0, expected.y / 65536.0, 1.0);
    camera.sampleBackground(&v);
    // Colours carry 8 fraction bits, so at column 160 the red part is 160 << 8 = 40960. The column
    // is taken from the vertex itself, since the fixed-point projection may differ from it by a
    // pixel.
    EXPECT_EQ(v.shade, (v.screenX >> 16) << 8);
    EXPECT_EQ(v.green, (v.screenY >> 16) << 8);
    EXPECT_EQ(v.blue, 0x5A << 8);

    const CVector behind = camera.position - axis * 12.0f;
    // v still refers to vertex 7. Behind the eye the vertex is flagged as outside, and sampling it
    // must give black and not a background pixel.
    EXPECT_NE(camera.transformFloatVertex(7, behind.x, behind.y, behind.z) & kClipOutside, 0u);
    camera.sampleBackground(&v);
    EXPECT_EQ(v.shade | v.green | v.blue, 0);
}

TEST(CameraShake, ScriptedStepsJitterAsWorked) {
    SCameraStateGuard guard;
    CVantorCamera camera;
    // Amplitude 1.0, sustain 1 s, no attack or decay; each step a quarter second and one tick.
    camera.startShake(1.0f, 0.0f, 1.0f, 0.0f);
    // Time adds up in 1/65536 of a second, and the picture moves when the sum passes 0xFFFF: three
    // steps make 0xC003, four make 0x10004. In dt = 0x4001 the low bit gives x = 1 and the next
    // bit y = 0. Phase 1 comes with the first step because the attack lasts no time.
    const struct {
        int32_t dt;
        int height;
        int phase, jitterX, jitterY;
    } steps[] = {
        {0x4001, 480, 1, 0, 0}, {0x4001, 480, 1, 0, 0}, {0x4001, 480, 1, 0, 0},
        {0x4001, 480, 2, 1, 0}, // 4 x 0x4001 passes 0xFFFF: x = dt & 1, y = (dt >> 1) & 1
        {0x4001, 480, 3, 0, 0}, // finished: no jitter
    };
    for (const auto& s : steps) {
        advanceScreenShake(s.dt, s.height);
        EXPECT_EQ(gScreenShake.phase, s.phase);
        EXPECT_EQ(gScreenShake.jitterX, s.jitterX);
        EXPECT_EQ(gScreenShake.jitterY, s.jitterY);
    }
    // A new pair equal to the old one turns y over, so the picture always moves.
    camera.startShake(1.0f, 0.0f, 10.0f, 0.0f);
    gScreenShake.jitterX = gScreenShake.jitterY = 0;
    // Four steps of 0x4000 reach 0x10000. Both low bits of dt are 0, so the new pair would be 0, 0
    // like the old one, and y becomes 1 instead.
    for (int i = 0; i < 4; ++i)
        advanceScreenShake(0x4000, 480);
    EXPECT_EQ(gScreenShake.jitterX, 0);
    EXPECT_EQ(gScreenShake.jitterY, 1);
    // Below 480 rows nothing jitters.
    for (int i = 0; i < 4; ++i)
        advanceScreenShake(0x4001, 384);
    // At 480 rows such steps set x to 1 in the table above. At 384 rows x stays 0, and the y left
    // at 1 is cleared.
    EXPECT_EQ(gScreenShake.jitterX, 0);
    EXPECT_EQ(gScreenShake.jitterY, 0);
}

// The plug-in's entry points, recorded.
std::vector<std::string> gPluginCalls;
// The entry points are plain functions without a context argument, so the recorders log into a
// global list, in the order of the calls.
int recordBegin() {
    gPluginCalls.push_back("beginScene");
    return 1;
}
int recordEnd() {
    gPluginCalls.push_back("endScene");
    return 1;
}
int recordClear() {
    gPluginCalls.push_back("clear");
    return 1;
}
int recordClearZ() {
    gPluginCalls.push_back("clearZBuffer");
    return 1;
}
int recordMaster(int flag) {
    gPluginCalls.push_back("masterZBuffer " + std::to_string(flag));
    return 1;
}
// The text keeps the argument order: "restoreZBuffer 0 0 0 319 239" is a = 0, then the corner 0, 0
// and the corner 319, 239.
int recordRestore(int a, int x0, int y0, int x1, int y1) {
    gPluginCalls.push_back("restoreZBuffer " + std::to_string(a) + " " + std::to_string(x0) + " " +
                           std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1));
    return 1;
}

TEST(CameraPlugin, FrameCallsFollowTheDirect3DSetting) {
    // beginScene and endScene depend on the setting; the clears, the Z-buffer switch and the
    // restore come in both cases and in the same order.
    const struct {
        int useDirect3D;
        std::vector<std::string> calls;
    } cases[] = {
        {1,
         {"beginScene", "clear", "clearZBuffer", "endScene", "masterZBuffer 0",
          "restoreZBuffer 0 0 0 319 239"}},
        {0, {"clear", "clearZBuffer", "masterZBuffer 0", "restoreZBuffer 0 0 0 319 239"}},
    };
    for (const auto& c : cases) {
        CRasterTarget target(320, 240, 32);
        SCameraStateGuard guard;
        SPluginRecorder recorder;
        gApiTable.APIDLLbeginScene = recordBegin;
        gApiTable.APIDLLendScene = recordEnd;
        gApiTable.APIDLLclear = recordClear;
        gApiTable.APIDLLclearZBuffer = recordClearZ;
        gApiTable.APIDLLmasterZBuffer = recordMaster;
        gApiTable.APIDLLrestoreZBuffer = recordRestore;
        // Neither the guard nor the recorder covers useDirect3D, so it is saved by hand and put
        // back before the comparison.
        const int savedSetting = useDirect3D;
        useDirect3D = c.useDirect3D;
        gPluginCalls.clear();
        CVantorCamera camera;
        camera.init(240);
        camera.beginScene(0);
        camera.endScene(0);
        // No rectangle was added, yet the plug-in gets one restore for the whole frame, with 319
        // and 239 as its inclusive last column and row.
        camera.restoreDirtyRects();
        useDirect3D = savedSetting;
        EXPECT_EQ(gPluginCalls, c.calls) << c.useDirect3D;
    }
}

TEST(CameraBackground, NestedBackgroundScenesRedirectOnceAndRestoreOnce) {
    CRasterTarget target(320, 240, 16);
    SCameraStateGuard guard;
    CVantorCamera camera;
    camera.init(240);
    camera.beginScene(0);
    uint8_t* const frameRow = FrameBuffer.rows[10];
    // The redirect nests: after two begins, the first end leaves drawing in the 32-bit background,
    // and the second puts back the frame's rows and its 16 bits per pixel.
    camera.beginBackgroundScene();
    camera.beginBackgroundScene();
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    EXPECT_EQ(FrameBuffer.rows[10], reinterpret_cast<uint8_t*>(camera.background + 10 * 320));
    camera.endBackgroundScene(0);
    EXPECT_EQ(FrameBuffer.rows[10], reinterpret_cast<uint8_t*>(camera.background + 10 * 320));
    camera.endBackgroundScene(0);
    EXPECT_EQ(FrameBuffer.rows[10], frameRow);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 16);
    camera.endScene(1);
    EXPECT_EQ(gCurrentCamera, nullptr);
}

TEST(CameraDeathTest, ProtocolFaultsAreFatal) {
    const struct {
        const char* text;
        void (*step)(CVantorCamera&);
    } cases[] = {
        {"CVantorCamera::beginScene - Scene already open!",
         [](CVantorCamera& c) {
             c.beginScene(1);
             c.beginScene(1);
         }},
        {"CVantorCamera::endScene - Scene not open!", [](CVantorCamera& c) { c.endScene(0); }},
        {"CVantorCamera::beginBackgroundScene - Scene not open",
         [](CVantorCamera& c) { c.beginBackgroundScene(); }},
    };
    // EXPECT_EXIT runs the statement in a child process, so target and camera are built inside it
    // and the parent's globals stay untouched. The text is matched as a regular expression against
    // the error output.
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                CRasterTarget target(320, 240, 32);
                CVantorCamera camera;
                camera.init(240);
                c.step(camera);
            },
            ::testing::ExitedWithCode(1), c.text);
}

TEST(CameraDeathTest, ATallDisplayWithoutAHoldBufferIsFatal) {
    // With 600 rows the frame is 480 high, less than the display, and renderBackdrop then needs a
    // hold buffer. The test sets none up, so the program must end with code 1 and the text below.
    EXPECT_EXIT(
        {
            CRasterTarget target(800, 600, 32);
            CVantorCamera camera;
            camera.init(600);
            camera.renderBackdrop();
        },
        ::testing::ExitedWithCode(1), "Unable to lock hold buffer.   Please set 640x480 as your resolution.");
}

} // namespace
