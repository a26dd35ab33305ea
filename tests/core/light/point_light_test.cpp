// Point lights (radius, intensity at a point with and without a normal, box reach), the glare and beam
// sprites of a spot light, counted as the polygons the rasteriser takes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/camera/light_buffer.h"
#include "core/camera/point_light.h"
#include "core/game/game.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"

namespace {

SPointLight lightAt(const CVector& p, float radius, uint8_t byte = 32, int32_t intensity = 0x8000) {
    SPointLight l;
    l.setPosition(p);
    l.intensityByte = byte;
    l.intensity = intensity;
    l.setRadius(radius);
    return l;
}

TEST(PointLights, TheRadiusAndWhatDerivesFromIt) {
    const struct {
        float radius;
        uint8_t byte;
        int64_t squared;
        int32_t fixed, step;
    } cases[] = {
        {0.5f, 32, 0x10000, 128, 32 * 65536}, // the floor, not 0x4000
        {8.0f, 32, 64 * 65536, 2048, 32768},
        {2.0f, 255, 4 * 65536, 512, 255 * 16384},
        {0.0f, 32, 0x10000, 0, 0}, // lights nothing
        {-3.0f, 32, 0x10000, 0, 0},
    };
    for (const auto& c : cases) {
        const SPointLight l = lightAt({1, 2, 3}, c.radius, c.byte);
        EXPECT_EQ(l.radiusSquared, c.squared) << c.radius;
        EXPECT_EQ(l.fixedRadius, c.fixed) << c.radius;
        EXPECT_EQ(l.intensityStep, c.step) << c.radius;
    }
    const SPointLight l = lightAt({1.5f, -2.25f, 3}, 1);
    EXPECT_EQ(l.x, 384);
    EXPECT_EQ(l.y, -576);
    EXPECT_EQ(l.z, 768);
}

TEST(PointLights, IntensityFallsToZeroAtTheRadius) {
    const SPointLight l = lightAt({10, 0, 0}, 8);
    const struct {
        float x;
        int32_t expected;
    } cases[] = {{10, 0x8000}, {18, 0}, {18.01f, 0}, {14, 24576}}; // (64 - 16) / 64 x 0x8000
    for (const auto& c : cases) {
        const int32_t p[3] = {static_cast<int32_t>(c.x * 256), 0, 0};
        EXPECT_EQ(l.getIntensity(p), c.expected) << c.x;
    }
    EXPECT_EQ(lightAt({10, 0, 0}, 0).getIntensity(std::array<int32_t, 3>{2560, 0, 0}.data()), 0);
}

TEST(PointLights, ANormalFacingTheLightScalesItAndOneFacingAwayGetsNothing) {
    const SPointLight l = lightAt({0, 0, 0}, 8);
    const int32_t p[3] = {256, 0, 0};
    const int32_t toward[3] = {-65536, 0, 0}, away[3] = {65536, 0, 0};
    EXPECT_EQ(l.getIntensity(p, toward), 32256); // 63 / 64 x 0x8000, the estimate exact at 1
    EXPECT_EQ(l.getIntensity(p, away), 0);
    // Against a double reference with the true 1 / |d|: within the unrefined estimate's error (under 1/8).
    const struct {
        float x, y, z;
        float nx, ny, nz;
    } cases[] = {{3, 4, 0, -0.6f, -0.8f, 0},
                 {1, 2, 2, 0, 0, -1},
                 {-2, 0.5f, 1, 0.7071f, 0, -0.7071f},
                 {0.3f, 0.2f, 0.1f, -1, 0, 0}};
    for (const auto& c : cases) {
        const int32_t q[3] = {static_cast<int32_t>(c.x * 256), static_cast<int32_t>(c.y * 256),
                              static_cast<int32_t>(c.z * 256)};
        const int32_t n[3] = {static_cast<int32_t>(c.nx * 65536), static_cast<int32_t>(c.ny * 65536),
                              static_cast<int32_t>(c.nz * 65536)};
        const double dx = q[0] / 256.0, dy = q[1] / 256.0, dz = q[2] / 256.0;
        const double h = dx * dx + dy * dy + dz * dz;
        const double cosine = -(dx * n[0] + dy * n[1] + dz * n[2]) / 65536.0 / std::sqrt(h);
        const double reference = cosine > 0 ? (64.0 - h) / 64.0 * 0x8000 * cosine : 0.0;
        EXPECT_NEAR(l.getIntensity(q, n), reference, reference * 0.125 + 1.0)
            << c.x << "," << c.y << "," << c.z;
    }
}

TEST(PointLights, TouchesBoxInTheObjectsFrame) {
    CMatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    CMatrix quarter; // a quarter turn about y: the object's x axis is world -z
    quarter.fromEulerAngles({0.0f, static_cast<float>(M_PI / 2), 0.0f});
    const CVector boxMin(-1, -1, -4), boxMax(1, 1, 4);
    const struct {
        CVector light;
        float radius;
        const CMatrix* m;
        bool touches;
    } cases[] = {
        {{12.5f, 0, 0}, 2, &identity, true},   {{12.5f, 0, 0}, 1, &identity, false},
        {{10, 0, 13.5f}, 10, &identity, true}, {{13, 0, 0}, 1, &quarter, true}, // 3 along the box's long z
        {{10, 0, 6}, 1, &quarter, false},      {{10, 0, 0}, 0, &identity, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lightAt(c.light, c.radius).touchesBox({10, 0, 0}, *c.m, boxMin, boxMax), c.touches)
            << c.light.x << "," << c.light.z << " r " << c.radius;
}

// A spot light at (0, 0, 10) and a camera at the origin looking down +z: the glare faces the camera.
class Flares : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    CVantorCamera camera;
    int savedHalo = gGame.haloMode;
    CVantorLight light{64, 64};
    void SetUp() override {
        initSinCosTables(); // fills fixed tables; nothing to restore
        initTexture();
        STextureHandle headlite{};
        std::strcpy(headlite.name, "HEADLITE.RAW");
        auto* pixels = static_cast<uint8_t*>(std::malloc(64 * 64));
        auto* palette = static_cast<uint8_t*>(std::calloc(768, 1));
        std::memset(pixels, 1, 64 * 64);
        palette[3] = palette[4] = palette[5] = 200;
        setTexture(&headlite, 64, pixels, palette, nullptr);
        camera.init(240);
        camera.beginScene(0);
        gObjectFog = 0;
        light.position = {0, 0, 10};
        light.fieldOfView = 30.0f;
        light.farDistance = 20.0f;
        light.flare = 1;
    }
    void TearDown() override {
        camera.endScene(1);
        close3DTextures();
        gGame.haloMode = savedHalo;
    }
    int polygons() {
        const int before = gPolygonCount;
        light.drawFlare();
        return gPolygonCount - before;
    }
};

TEST_F(Flares, TheGlareFacesTheEyeAndBeamSpritesNeedHaloTwoInsideTheCone) {
    const struct {
        CVector angles; // the light's axis: (0, pi, 0) points back at the camera
        int halo, flare;
        int least, most; // polygons drawn (sprites behind the eye or edge-on are clipped away)
    } cases[] = {
        {{0, static_cast<float>(M_PI), 0}, 1, 1, 1, 1},       // the glare alone
        {{0, static_cast<float>(M_PI), 0}, 2, 1, 10, 1 + 25}, // the eye inside the cone: the sprites too
        {{0, static_cast<float>(M_PI / 2) - 0.01f, 0}, 2, 1, 0, 0}, // 90 degrees away: no glare, eye outside
        {{0, 0, 0}, 2, 1, 0, 0},                                    // aimed away
        {{0, static_cast<float>(M_PI), 0}, 2, 0, 0, 0},             // no flare flag
    };
    for (const auto& c : cases) {
        light.orientation.fromEulerAngles(c.angles);
        gGame.haloMode = c.halo;
        light.flare = c.flare;
        const int drawn = polygons();
        EXPECT_GE(drawn, c.least) << c.angles.y << " halo " << c.halo;
        EXPECT_LE(drawn, c.most) << c.angles.y << " halo " << c.halo;
    }
}

} // namespace
