// Golden frames of a fixture room: the static pass drawn by the software renderer into the camera's
// background (normals) and depth, the view's precomputation and fog cache, the backdrop picture, the sun
// and drifting fog composed at 32 and 16 bits. A mismatch writes <name>-actual.png into the build folder;
// MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/palette.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// A quad of world points (world units) drawn flat in the colour that encodes its normal.
void drawWall(const float (&corners)[4][3], float nx, float ny, float nz) {
    const uint32_t n = encodeNormalPixel(nx, ny, nz, 0);
    gRenderer->setColor(static_cast<int>(n >> 16) & 0xFF, static_cast<int>(n >> 8) & 0xFF,
                        static_cast<int>(n) & 0xFF);
    for (int i = 0; i < 4; ++i) {
        const int32_t p[3] = {static_cast<int32_t>(corners[i][0] * 256),
                              static_cast<int32_t>(corners[i][1] * 256),
                              static_cast<int32_t>(corners[i][2] * 256)};
        transformWorldPoint(&gRenderVertices[i], p);
    }
    const int slots[4] = {0, 1, 2, 3};
    int32_t words[6 + 4] = {0, 4, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        words[6 + i] = slots[i];
    gRenderer->flatPoly(reinterpret_cast<const SPolyRecord*>(words));
}

// The room: floor, back wall and two side walls around a camera at the origin looking down +z.
void drawRoom() {
    gCullMode = 0;
    gClipNeeded = 1;
    const float floorQuad[4][3] = {{-12, -4, 3}, {12, -4, 3}, {12, -4, 40}, {-12, -4, 40}};
    const float back[4][3] = {{-12, -4, 40}, {12, -4, 40}, {12, 14, 40}, {-12, 14, 40}};
    const float left[4][3] = {{-12, -4, 3}, {-12, -4, 40}, {-12, 14, 40}, {-12, 14, 3}};
    const float right[4][3] = {{12, -4, 40}, {12, -4, 3}, {12, 14, 3}, {12, 14, 40}};
    drawWall(floorQuad, 0.0f, 1.0f, 0.0f);
    drawWall(back, 0.0f, 0.0f, -1.0f);
    drawWall(left, 1.0f, 0.0f, 0.0f);
    drawWall(right, -1.0f, 0.0f, 0.0f);
}

class CameraGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    static void SetUpTestSuite() { installFileHooks(); }
    CTempTree tree;
    SCameraStateGuard guard;
    SFogGrid savedGrid = gFogGrid;
    uint32_t savedTable[256];
    void SetUp() override { std::memcpy(savedTable, gIntensityTable, sizeof savedTable); }
    void TearDown() override {
        gFogGrid = savedGrid;
        std::memcpy(gIntensityTable, savedTable, sizeof savedTable);
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        gCullMode = savedCull;
        gClipNeeded = savedClip;
    }
    int32_t savedCull = gCullMode, savedClip = gClipNeeded;
};

TEST_F(CameraGolden, RoomWithBackdropSunAndDriftingFog) {
    writeBackdrop(tree, "room", backdropTestImage(), backdropTestPalette());
    for (int bits : {32, 16}) {
        CRasterTarget target(640, 480, bits);
        setPixelFormatMasks(bits == 16 ? 0xF800 : 0xFF0000, bits == 16 ? 0x07E0 : 0xFF00,
                            bits == 16 ? 0x001F : 0xFF);
        CVantorCamera camera;
        camera.init(480);
        CVantorCamera::setGamma(65536);
        std::strcpy(camera.name, "room");
        camera.ambient = 40000;
        for (int i = 0; i < kFogGridCells; ++i)
            gFogGrid.density[i] = static_cast<uint8_t>((i * 97 + (i >> 4) * 31) & 0xFF);
        std::memset(gFogGrid.offset, 0, sizeof gFogGrid.offset);
        const SFogSettings fog{90, 110, 140, {0.5f, 0.0f, 0.25f}, {6.0f, 0.35f}, 50.0f};
        setFog(fog);
        std::remove((tree.root() + "/backdrop/room.fog").c_str()); // each depth builds its own cache
        // The view change.
        gFrameTicks = 0;
        camera.beginScene(0);
        camera.beginBackgroundScene();
        drawRoom();
        camera.saveZBuffer();
        camera.precomputePixelGeometry();
        camera.restoreZBuffer();
        camera.loadImage("room.raw");
        camera.endBackgroundScene(0);
        camera.endScene(0);
        const CVector sun(0.3f, 0.8f, -0.5f);
        camera.precomputeDirectionalLight(&sun, 1.0f);
        // Two frames of play, the fog drifting a quarter second each.
        for (int frame = 0; frame < 2; ++frame) {
            gFrameTicks = 0x4000;
            camera.restoreDirtyRects();
            camera.beginScene(1);
            camera.clearLightBuffer();
            camera.addDirectionalLight();
            camera.renderBackdrop();
            camera.endScene(0);
        }
        EXPECT_GT(gLightCells.edgeCount, 0) << "the walls' corners are depth edges";
        expectGoldenTarget(target, "camera_room" + std::to_string(bits));
    }
}

} // namespace
