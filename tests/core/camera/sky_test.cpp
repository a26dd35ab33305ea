// The sky dome's size and bands, and the orbit camera driven by key events through the event queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/camera/sky.h"
#include "core/game/game.h"
#include "core/path/world_grid.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/wincore/wincore_fixture.h"

namespace {

TEST(Sky, TheDomeHoldsTheWorldGrid) {
    setSkyBounds({0.0f, 0.0f, 0.0f}, {100.0f, 20.0f, 60.0f});
    EXPECT_NEAR(gSkyRadius, 70.7f, 1e-3f); // 1.414 x max(50, 20, 30)
    EXPECT_EQ(gSkyCentre, CVector(50.0f, 0.0f, 30.0f));
    setSkyBounds({-10.0f, 5.0f, -10.0f}, {10.0f, 45.0f, 10.0f});
    EXPECT_NEAR(gSkyRadius, 1.414f * 40.0f, 1e-3f); // the height wins
}

TEST(Sky, ARotationOfOneSixteenthTurnShiftsOneBand) {
    setSkyBounds({0.0f, 0.0f, 0.0f}, {100.0f, 20.0f, 60.0f});
    SSky turned, plain;
    turned.rotation = static_cast<float>(M_PI / 8.0);
    for (int ring = 0; ring < 16; ++ring)
        for (int step = 0; step < 4; ++step) {
            int32_t a[3], b[3];
            skyVertexPoint(turned, ring, step, a);
            skyVertexPoint(plain, ring + 1, step, b);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(a[i], b[i], 2) << ring << " " << step << " " << i;
        }
    // The 17th ring closes the dome on the first.
    int32_t first[3], last[3];
    skyVertexPoint(plain, 0, 2, first);
    skyVertexPoint(plain, 16, 2, last);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(first[i], last[i], 2);
    // The lowest ring sits just above the horizon, the top one at 3 pi / 8.
    skyVertexPoint(plain, 0, 0, first);
    EXPECT_EQ(first[1], static_cast<int32_t>(256.0 * gSkyRadius * std::sin(M_PI / 160.0)));
    EXPECT_EQ(first[2], static_cast<int32_t>(256.0 * gSkyRadius * std::cos(M_PI / 160.0)));
}

// Seen from inside, the dome covers everything above the horizon.
TEST(Sky, TheDomeSurroundsAViewerInsideTheWorld) {
    // The dome reaches past the window on every side: it is drawn with the renderer's polygon clipping on,
    // as a program starts and as every model's draw leaves it, whatever an earlier test left.
    CDrawingAtStart drawingAtStart;
    CRasterTarget target(320, 240, 32);
    target.fillColour(0xDEADBEEF);
    const SFixedView savedView = gFixedView;
    const SClipWindow savedClip = ClipWindow;
    const int32_t savedCull = gCullMode, savedClipNeeded = gClipNeeded;
    const CVector savedMin = gWorldGrid.minCorner, savedMax = gWorldGrid.maxCorner;
    gWorldGrid.minCorner = {0.0f, 0.0f, 0.0f};
    gWorldGrid.maxCorner = {100.0f, 20.0f, 60.0f};
    setClipWindow(0, 0, 319, 239);
    const int32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    std::memcpy(gFixedView.v, identity, sizeof identity);
    const int32_t eye[3] = {50 * 256, 6 * 256, 30 * 256}; // above the lowest ring
    std::memcpy(gFixedView.cameraPos, eye, sizeof eye);
    gCullMode = 0;
    gClipNeeded = 1;
    initTexture();
    STextureHandle sky = SSky::makeTexture("NITESKY.RAW");
    auto* pixels = static_cast<uint8_t*>(std::malloc(64 * 64));
    auto* palette = static_cast<uint8_t*>(std::calloc(768, 1));
    std::memset(pixels, 5, 64 * 64);
    palette[15] = 10, palette[16] = 200, palette[17] = 30;
    setTexture(&sky, 64, pixels, palette, nullptr);
    SSky dome;
    drawSky(&dome, "NITESKY.RAW", 0x8000);
    int written = 0;
    // Polygons clipped to the window leave its outermost rows and columns unfilled; inside them the frame
    // above the horizon is all dome.
    for (int y = 1; y < 110; ++y)
        for (int x = 1; x < 319; ++x)
            written += target.pixel(x, y) != 0xDEADBEEF;
    EXPECT_EQ(written, 109 * 318) << "every pixel above the horizon";
    EXPECT_STREQ(dome.texture.name, "NITESKY.RAW");
    close3DTextures();
    gWorldGrid.minCorner = savedMin, gWorldGrid.maxCorner = savedMax;
    gFixedView = savedView;
    ClipWindow = savedClip;
    gCullMode = savedCull, gClipNeeded = savedClipNeeded;
}

class OrbitCamera : public WincoreTest {
  protected:
    float savedFrameTime = gGame.frameTime;
    void TearDown() override { gGame.frameTime = savedFrameTime; }
    // One frame: the events, a pump, then the camera reads the keys.
    void frame(SOrbitCamera& orbit, std::initializer_list<platform::Event> events, float seconds, int flags) {
        gGame.frameTime = seconds;
        pumpWith(events);
        orbit.handleKeys(flags);
    }
};

TEST_F(OrbitCamera, KeypadEightWithAltClosesInSlowlyDownToTheLimit) {
    using platform::EventType;
    SOrbitCamera orbit;
    orbit.distance = 0.2f;
    frame(orbit,
          {platform::keyEvent(EventType::KeyDown, 0x38, true),
           platform::keyEvent(EventType::KeyDown, 0x48, true)},
          1.0f, 31);
    EXPECT_NEAR(orbit.distance, 0.15f, 1e-6f);
    frame(orbit, {}, 3.0f, 31);
    EXPECT_FLOAT_EQ(orbit.distance, 0.1f);
    // Without Alt, left Shift moves four times as fast, keypad 2 backs away.
    frame(orbit, {platform::keyEvent(EventType::KeyUp, 0x38), platform::keyEvent(EventType::KeyUp, 0x48)},
          0.0f, 31);
    frame(orbit, {platform::keyEvent(EventType::KeyDown, 0x2A), platform::keyEvent(EventType::KeyDown, 0x50)},
          0.5f, 31);
    EXPECT_NEAR(orbit.distance, 2.1f, 1e-5f); // 0.1 + 4 x 0.5 x max(1, 0.15)
    // A control left out of the flags does not move.
    frame(orbit, {}, 0.5f, 31 & ~4);
    EXPECT_NEAR(orbit.distance, 2.1f, 1e-5f);
}

TEST_F(OrbitCamera, LimitsWrapTheYawAndHoldThePitch) {
    SOrbitCamera orbit;
    orbit.yaw = 3.2f;
    orbit.pitch = 2.0f;
    orbit.zoom = 1000.0f;
    orbit.limit();
    EXPECT_NEAR(orbit.yaw, 3.2f - 2.0f * static_cast<float>(M_PI), 1e-6f);
    EXPECT_FLOAT_EQ(orbit.pitch, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(orbit.zoom, 100.0f);
}

TEST_F(OrbitCamera, KeypadFiveResetsOnlyTheControlsOfTheFlags) {
    using platform::EventType;
    SOrbitCamera orbit;
    orbit.pitch = 0.5f;
    orbit.yaw = 1.0f;
    orbit.distance = 30.0f;
    frame(orbit, {platform::keyEvent(EventType::KeyDown, 0x4C), platform::keyEvent(EventType::KeyUp, 0x4C)},
          0.1f, 1);
    EXPECT_EQ(orbit.pitch, 0.0f);
    EXPECT_EQ(orbit.yaw, 1.0f);
    EXPECT_EQ(orbit.distance, 30.0f);
    // Keypad 0 turns the yaw by pi a second; '=' divides the zoom by 1.1 once per press.
    frame(orbit, {platform::keyEvent(EventType::KeyDown, 0x52), platform::keyEvent(EventType::KeyDown, 0x0D)},
          0.25f, 31);
    EXPECT_NEAR(orbit.yaw, 1.0f + static_cast<float>(M_PI) / 4.0f, 1e-5f);
    EXPECT_NEAR(orbit.zoom, 1.0f / 1.1f, 1e-6f);
}

} // namespace
