// Golden frames of the special lights over a fixture room seen from the origin down +z: a static spot
// light projecting a window-pane filter onto the floor, the flashlight as a moving shadow light (the
// pillar's shadow) with its visible cone, a light's flare seen from inside its beam, and a mirror on the
// back wall showing the pillar; a flash's point light beside the pillar, a spot's beam in fog, the head
// view through the flashlight and the lights' depth thumbnails. A mismatch writes <name>-actual.png into the
// build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/crt_rand.h"
#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/camera/point_light.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/light/filter.h"
#include "core/light/light_volume.h"
#include "core/light/mirror.h"
#include "core/math/random.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set_lighting.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/palette.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/temp_tree.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct SQuad {
    float corner[4][3];
    CVector normal;
};

// The room (floor, back wall, side walls) and a pillar standing on the floor left of the centre.
std::vector<SQuad> roomQuads() {
    std::vector<SQuad> quads = {
        {{{-12, -4, 3}, {12, -4, 3}, {12, -4, 40}, {-12, -4, 40}}, {0, 1, 0}},
        {{{-12, -4, 40}, {12, -4, 40}, {12, 14, 40}, {-12, 14, 40}}, {0, 0, -1}},
        {{{-12, -4, 3}, {-12, -4, 40}, {-12, 14, 40}, {-12, 14, 3}}, {1, 0, 0}},
        {{{12, -4, 40}, {12, -4, 3}, {12, 14, 3}, {12, 14, 40}}, {-1, 0, 0}},
    };
    const float x0 = -4, x1 = -2, z0 = 18, z1 = 20, y0 = -4, y1 = 3;
    quads.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, -1}});
    quads.push_back({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {1, 0, 0}});
    quads.push_back({{{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}}, {-1, 0, 0}});
    quads.push_back({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0}});
    quads.push_back({{{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}}, {0, 0, 1}});
    return quads;
}

// Puts a quad's corners into vertex slots 0..3 and hands the polygon to `draw`.
void withQuad(const SQuad& q, const std::function<void(const SPolyRecord*)>& draw) {
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } poly{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
    for (int i = 0; i < 4; ++i) {
        const int32_t p[3] = {static_cast<int32_t>(q.corner[i][0] * 256),
                              static_cast<int32_t>(q.corner[i][1] * 256),
                              static_cast<int32_t>(q.corner[i][2] * 256)};
        transformWorldPoint(&gRenderVertices[i], p);
    }
    draw(reinterpret_cast<const SPolyRecord*>(&poly));
}

// Every quad flat in the colour that encodes its normal (the background pass), or in its depth (a light).
// The backdrop's facing test lights a cell whose normal runs along the light's axis, so the background
// holds the normals pointing into the surfaces.
void drawRoom() {
    gCullMode = 0;
    gClipNeeded = 1;
    for (const SQuad& q : roomQuads()) {
        const uint32_t n = encodeNormalPixel(-q.normal.x, -q.normal.y, -q.normal.z, 0);
        gRenderer->setColor(static_cast<int>(n >> 16) & 0xFF, static_cast<int>(n >> 8) & 0xFF,
                            static_cast<int>(n) & 0xFF);
        withQuad(q, [](const SPolyRecord* p) { gRenderer->flatPoly(p); });
    }
}

// A light's map of the room, closed to its circle (keep 0: the far distance is the farthest depth).
void drawLightMap(CVantorLight& light) {
    light.beginScene(0);
    drawRoom();
    light.clipToCircle();
    light.endScene();
}

class LightGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    static void SetUpTestSuite() {
        installFileHooks();
        makeSpotFilters(); // as start-up does: the flashlight's spread picks one
    }
    CTempTree tree;
    SCameraStateGuard guard;
    SFogGrid savedGrid = gFogGrid;
    uint32_t savedTable[256];
    int32_t savedCull = gCullMode, savedClip = gClipNeeded;
    int savedHalo = gGame.haloMode;
    CVantorCamera camera;

    void SetUp() override {
        std::memcpy(savedTable, gIntensityTable, sizeof savedTable);
        initSinCosTables();
        writeBackdrop(tree, "room", backdropTestImage(), backdropTestPalette());
        ASSERT_TRUE(writeDemoLights(tree.root()));
        std::memset(&gFogGrid, 0, sizeof gFogGrid);
        initTexture();
    }
    void TearDown() override {
        gFogGrid = savedGrid;
        std::memcpy(gIntensityTable, savedTable, sizeof savedTable);
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        gCullMode = savedCull;
        gClipNeeded = savedClip;
        gGame.haloMode = savedHalo;
        resetRestoreMemory();
        close3DTextures();
    }
    void useBits(int bits) {
        setPixelFormatMasks(bits == 16 ? 0xF800 : 0xFF0000, bits == 16 ? 0x07E0 : 0xFF00,
                            bits == 16 ? 0x001F : 0xFF);
    }
    // The view change: the room into the camera's background, its geometry and the backdrop picture.
    void changeView(const SFogSettings& fog = SFogSettings{0, 0, 0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f}) {
        camera.init(480);
        CVantorCamera::setGamma(65536);
        std::strcpy(camera.name, "room");
        camera.ambient = 9000;
        setFog(fog);
        std::remove((tree.root() + "/backdrop/room.fog").c_str());
        camera.beginScene(0);
        camera.beginBackgroundScene();
        drawRoom();
        camera.saveZBuffer();
        camera.precomputePixelGeometry();
        camera.restoreZBuffer();
        camera.loadImage("room.raw");
        camera.endBackgroundScene(0);
        camera.endScene(0);
    }
    // One frame: the light buffer from `lights`, the backdrop, then `extra` inside the open scene.
    void frame(const std::function<void()>& lights, const std::function<void()>& extra = nullptr) {
        camera.restoreDirtyRects();
        camera.beginScene(1);
        camera.clearLightBuffer();
        lights();
        camera.renderBackdrop();
        if (extra) extra();
        camera.endScene(0);
    }
    static void expectGolden(const CRasterTarget& target, const std::string& name) {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = target.pixel(x, y);
                pixels[static_cast<size_t>(y) * kWidth + x] =
                    FrameBuffer.bitsPerPixel == 16 ? unpackPixel16(p) : p & 0xFFFFFF;
            }
        EXPECT_EQ(compareGoldenFrame(pixels, kWidth, kHeight, name), "");
    }
    // At 32 and then 16 bits: a fresh target and restore pool, the view changed under `fog`, then `body`
    // draws the frame compared against <name><bits>.
    void atBothDepths(const std::string& name, const std::function<void()>& body,
                      const SFogSettings& fog = SFogSettings{
                          0, 0, 0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f}) {
        for (int bits : {32, 16}) {
            CRasterTarget target(kWidth, kHeight, bits);
            useBits(bits);
            resetRestoreMemory();
            changeView(fog);
            body();
            expectGolden(target, name + std::to_string(bits));
        }
    }
};

// Window panes: bright glass with dark bars every 16 texels, kept >> 2 as a filter.
void loadPaneFilter(CVantorFilter* filter) {
    std::vector<uint8_t> bytes(64 * 64);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            bytes[static_cast<size_t>(i) * 64 + j] = (i % 16 < 3 || j % 16 < 3) ? 16 : 255;
    char message[200];
    ASSERT_EQ(filter->loadFromBytes("pane.raw", bytes.data(), bytes.size(), message, sizeof message), 1)
        << message;
}

// The room's flashlight at (6, 1, 8) looking left and slightly down, its map drawn.
const CVector kFlashlightAngles(0.15f, -0.45f, 0.0f);
void aimFlashlight(CVantorLight& flashlight) {
    std::strcpy(flashlight.name, "Flashlight");
    flashlight.position = CVector(6, 1, 8);
    flashlight.orientation.fromEulerAngles(kFlashlightAngles);
    flashlight.fieldOfView = 32.0f;
    flashlight.init();
    flashlight.setSpread(1.0f);
    drawLightMap(flashlight);
}

TEST_F(LightGolden, ASpotLightProjectsItsWindowPaneFilter) {
    CVantorFilter pane;
    loadPaneFilter(&pane);
    for (int bits : {32, 16}) {
        CRasterTarget target(kWidth, kHeight, bits);
        useBits(bits);
        resetRestoreMemory();
        CVantorLight spot(256, 256);
        std::strcpy(spot.name, "lamp");
        spot.position = CVector(2, 12, 16);
        spot.orientation.fromEulerAngles(CVector(1.2f, 0.0f, 0.0f));
        spot.fieldOfView = 70.0f;
        spot.init();
        spot.setFilter(&pane, 0, 0, 0);
        drawLightMap(spot);
        changeView();
        spot.allocMasterZBuffer();
        spot.beginScene(1);
        spot.endScene();
        spot.blitZBuffer();
        const SDirtyRect all = {0, 319, 0, 239};
        camera.precomputeLight(&spot, &all);
        frame([&] { camera.addStaticLight(&spot); });
        expectGolden(target, "light_spot" + std::to_string(bits));
    }
}

TEST_F(LightGolden, FlashlightLightsThroughItsConeAndShadows) {
    atBothDepths("light_flashlight", [&] {
        CVantorLight flashlight(256, 256);
        aimFlashlight(flashlight);
        frame([&] { camera.addShadowLight(&flashlight); },
              [&] { drawLightCone(flashlight.position, kFlashlightAngles, flashlight.fieldOfView, 14.0f); });
    });
}

// The lantern prop hung 8 up, tipped down, switched on: its light flickers through one of the eight lantern
// filters (a round glow, brighter the higher the filter), here the brightest, onto the floor.
TEST_F(LightGolden, ALanternPropThrowsItsFlickerFilterOnTheFloor) {
    ASSERT_TRUE(fixture::writeBoxPropModels(tree.root()));
    ASSERT_TRUE(fixture::writeLanternFilters(tree.root()));
    atBothDepths("light_lantern_prop", [&] {
        crtSrand(8869); // its first flicker picks the brightest filter
        CLightActor lantern;
        lantern.lightType = 2;
        lantern.position = CVector(0, 8, 16);
        lantern.orient = CVector(0.9f, 0, 0);
        lantern.updateOrientation();
        lantern.setup();
        lantern.light.on = 1;
        lantern.process(0.1f); // placed and turned with the prop, a filter picked
        gSetLights.clearFrameLights();
        EXPECT_STREQ(lantern.light.filterName, "lantern7.raw");
        drawLightMap(lantern.light);
        frame([&] { camera.addShadowLight(&lantern.light); });
    });
    freeLanternFilters();
    flushKeyFramedModels();
}

TEST_F(LightGolden, AFlareSeenFromInsideTheBeam) {
    atBothDepths("light_flare", [&] {
        precacheFlareTextures();
        CVantorLight lamp(64, 64);
        std::strcpy(lamp.name, "beacon");
        lamp.position = CVector(1.5f, 2.0f, 30.0f);
        lamp.orientation.fromEulerAngles(CVector(0.05f, 3.1f, 0.0f)); // back toward the eye
        lamp.fieldOfView = 40.0f;
        lamp.farDistance = 30.0f;
        lamp.flare = 1;
        lamp.init();
        gGame.haloMode = 2;
        frame([] {}, [&] { lamp.drawFlare(); });
    });
}

TEST_F(LightGolden, AMirrorOnTheBackWallShowsThePillar) {
    atBothDepths("light_mirror", [&] {
        SMirror mirror;
        mirror.setCorners({-8, -2, 39.9f}, {-8, 8, 39.9f}, {4, 8, 39.9f}, {4, -2, 39.9f});
        const CVector eye = gRenderer->getCameraPosition(), angles = gRenderer->getCameraAngles();
        const float fieldOfView = gRenderer->getFieldOfView();
        frame([] {},
              [&] {
                  // The pillar in red where the eye sees it, the mirror's area pushed back, then the pillar
                  // again in the reflected view, clipped to the glass.
                  const std::vector<SQuad> quads = roomQuads();
                  gRenderer->setColor(200, 40, 40);
                  for (size_t i = 4; i < quads.size(); ++i)
                      withQuad(quads[i], [](const SPolyRecord* p) { gRenderer->flatPoly(p); });
                  mirror.maskZBuffer();
                  mirror.setup(eye, angles, fieldOfView);
                  gRenderer->setMirrored(1);
                  gRenderer->setColor(40, 200, 220);
                  for (size_t i = 4; i < quads.size(); ++i)
                      withQuad(quads[i], [&](const SPolyRecord* p) { mirror.drawFlatPoly(p); });
                  gRenderer->setColor(60, 60, 90);
                  withQuad(quads[0], [&](const SPolyRecord* p) { mirror.drawFlatPoly(p); });
                  gRenderer->setMirrored(0);
                  gRenderer->setCameraPosition(eye);
                  gRenderer->setCameraOrientation(angles);
                  gRenderer->setFieldOfView(fieldOfView);
              });
    });
}

TEST_F(LightGolden, AFlashRelightsTheRoomAroundThePillar) {
    atBothDepths("light_flash", [&] {
        gGame.haloMode = 1;
        SPointLight flash; // as a muzzle flash sets it: half strength, radius 8
        flash.setPosition(CVector(-0.5f, -1.0f, 16.0f));
        flash.intensity = 0x8000;
        flash.intensityByte = 32;
        flash.setRadius(8.0f);
        frame([&] { camera.addPointLight(&flash, 0); });
    });
}

TEST_F(LightGolden, ASpotShowsItsBeamInFog) {
    // Pale fog thick enough for beams, though the room's fog grid holds none of its own; the open sky
    // above the walls, at no distance the fog can measure, reads fully fogged.
    const SFogSettings fog{255, 255, 230, {0.0f, 0.0f, 0.0f}, {0.0f, 0.1f}, 0.0f};
    atBothDepths(
        "light_beam",
        [&] {
            CVantorLight lamp(64, 64);
            std::strcpy(lamp.name, "lamp");
            lamp.position = CVector(4, 12, 22);
            lamp.orientation.fromEulerAngles(CVector(1.2f, 0.0f, 0.0f));
            lamp.fieldOfView = 40.0f;
            lamp.flare = 1;
            lamp.init();
            drawLightMap(lamp);
            gGame.haloMode = 1;
            // The beam's grain comes from the light buffer's random table: a fixed one, put back afterwards.
            int32_t savedRandom[256];
            std::memcpy(savedRandom, gLightCells.random, sizeof savedRandom);
            const int32_t savedPosition = gLightCells.randomPosition;
            crtSrand(9);
            for (int32_t& v : gLightCells.random)
                v = crtRand() & 0xFF;
            gLightCells.randomPosition = 0;
            frame([&] { lamp.drawBeam(); });
            std::memcpy(gLightCells.random, savedRandom, sizeof savedRandom);
            gLightCells.randomPosition = savedPosition;
            crtSrand(1);
        },
        fog);
}

TEST_F(LightGolden, TheHeadViewShowsTheFlashlightsDepths) {
    atBothDepths("light_head_view", [&] {
        CVantorLight flashlight(256, 256);
        aimFlashlight(flashlight);
        crtSrand(5);
        // Centred at double size on a screen taller than 240 lines, lit a little.
        frame([] {}, [&] { flashlight.drawZBufferView((kWidth - 512) / 2, (kHeight - 512) / 2, 40); });
        crtSrand(1);
    });
}

TEST_F(LightGolden, DepthThumbnailsOfTwoLightsTopRight) {
    CRasterTarget target(kWidth, kHeight, 32);
    useBits(32);
    changeView();
    CVantorLight spot(128, 128), flashlight(256, 256);
    std::strcpy(spot.name, "lamp"); // straight down over the pillar
    spot.position = CVector(-3, 12, 19);
    spot.orientation.fromEulerAngles(CVector(1.5708f, 0.0f, 0.0f));
    spot.fieldOfView = 70.0f;
    spot.init();
    drawLightMap(spot);
    aimFlashlight(flashlight);
    frame([] {},
          [&] {
              spot.drawZBufferThumb(384, 0, 128);
              flashlight.drawZBufferThumb(512, 0, 128);
          });
    expectGolden(target, "light_depth_thumbs32");
}

} // namespace
