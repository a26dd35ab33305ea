// Light volumes on the camera's light grid: the spot light's cone and the point light's sphere against
// a cell test of the same shapes, the eye inside either, the fog beam's conditions and the prop cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/camera/point_light.h"
#include "core/game/game.h"
#include "core/light/light_volume.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"

namespace {

// A camera at the origin looking down +z on a 320 x 240 frame (grid step 1).
class Volumes : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    CVantorCamera camera;
    int savedHalo = gGame.haloMode;
    void SetUp() override {
        initSinCosTables(); // fills fixed tables; nothing to restore
        camera.init(240);
        camera.beginScene(0);
        gRenderer->setClipping(1);
        clearSpans();
    }
    void TearDown() override {
        camera.endScene(1);
        gGame.haloMode = savedHalo;
    }
    static void clearSpans() {
        for (int r = 0; r < kGridRows; ++r) {
            gLightCells.spanStart[r] = 320;
            gLightCells.spanEnd[r] = 0;
        }
    }
    static bool covered(int c, int r) { return gLightCells.spanStart[r] <= c && c <= gLightCells.spanEnd[r]; }
    // The world point the pixel's ray reaches at view depth z.
    CVector rayPoint(int c, int r, float z) const {
        const CVector ray = camera.getPixelRay(c, r);
        return ray * (z / ray.z);
    }
    // Compares the spans with a cell test over every fourth cell; edge cells (whose neighbours disagree)
    // have one cell of slack.
    template <typename Inside> void expectSpans(Inside inside) {
        int mismatches = 0, checked = 0;
        for (int r = 2; r < 238; r += 4)
            for (int c = 2; c < 318; c += 4) {
                const bool in = inside(c, r);
                if (in != inside(c - 1, r) || in != inside(c + 1, r) || in != inside(c, r - 1) ||
                    in != inside(c, r + 1))
                    continue;
                ++checked;
                if (covered(c, r) != in) {
                    ++mismatches;
                    if (mismatches < 6)
                        ADD_FAILURE() << c << "," << r << " inside " << in << " span "
                                      << gLightCells.spanStart[r] << ".." << gLightCells.spanEnd[r];
                }
            }
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_F(Volumes, ASphereFillsTheCellsItsOutlineCovers) {
    SPointLight light;
    light.setPosition({1.0f, 0.5f, 12.0f});
    light.setRadius(3.0f);
    light.rasterizeVolume();
    // A cell is inside when its ray passes within the radius of the centre (less the mesh's flat faces).
    expectSpans([&](int c, int r) {
        const CVector ray = camera.getPixelRay(c, r);
        const CVector p = light.position;
        const float along = p.x * ray.x + p.y * ray.y + p.z * ray.z;
        const CVector closest = ray * along - p;
        const float d = closest.length();
        return d < 3.0f * 0.93f ? true : d > 3.0f * 1.02f ? false : covered(c, r);
    });
    EXPECT_TRUE(covered(160 + 8, 120 - 4));
    // The eye inside the sphere: every cell.
    clearSpans();
    light.setPosition({0.5f, 0, 1});
    light.rasterizeVolume();
    EXPECT_EQ(gLightCells.spanStart[0], 0);
    EXPECT_EQ(gLightCells.spanEnd[239], 319);
    // A radius of 0 covers nothing.
    clearSpans();
    light.setPosition({1, 0.5f, 12});
    light.setRadius(0.0f);
    light.rasterizeVolume();
    EXPECT_EQ(gLightCells.spanStart[120], 320);
}

TEST_F(Volumes, AConeFillsTheCellsOfItsOutlineAndAllOfThemFromInside) {
    CVantorLight light(64, 64);
    light.init();
    light.position = {-6.0f, 0.0f, 14.0f};
    light.orientation.fromEulerAngles({0.0f, static_cast<float>(M_PI / 2), 0.0f}); // along +x
    light.fieldOfView = 40.0f;
    light.farDistance = 7.0f; // the whole cone on screen
    light.rasterizeVolume();
    const float k = light.fieldOfView / 18.0f;
    // How far out of the cone the cell's ray passes: the least ratio of its distance from the axis to the
    // cone's radius there, over the ray's depths that fall within the cone's length. The drawn cone has 16
    // flat sides: ratios near 1 may go either way.
    expectSpans([&](int c, int r) {
        float least = 1e9f;
        for (float z = 8.0f; z < 30.0f; z += 0.05f) {
            const CVector local = light.orientation.transformTransposed(rayPoint(c, r, z) - light.position);
            if (local.z <= 0 || local.z >= light.farDistance) continue;
            least = std::min(least, std::sqrt(local.x * local.x + local.y * local.y) / (local.z / k));
        }
        return least < 0.97f ? true : least > 1.03f ? false : covered(c, r);
    });
    clearSpans();
    light.position = {0.0f, 0.0f, -1.0f};
    light.orientation.fromEulerAngles({0.0f, 0.0f, 0.0f});
    light.rasterizeVolume();
    EXPECT_EQ(gLightCells.spanStart[5], 0);
    EXPECT_EQ(gLightCells.spanEnd[200], 319);
    EXPECT_EQ(gLightCells.volume[100 * 320 + 100], 0x7F7F7F7Fu);
}

TEST_F(Volumes, TheFogBeamNeedsHaloFogAndAnEyeOutsideItsCore) {
    CVantorLight light(64, 64);
    light.init();
    light.flare = 1;
    light.farDistance = 10.0f;
    std::fill(light.depthMap, light.depthMap + 64 * 64, uint16_t{5 * 256});
    const int32_t savedDensity = gFogGrid.densityScale;
    gFogGrid.densityScale = 0x8000;
    const struct {
        const char* what;
        CVector position, angles;
        float fieldOfView;
        int halo;
        bool drawn;
    } cases[] = {
        {"from the side", {-5, 0, 12}, {0, static_cast<float>(M_PI / 2), 0}, 30, 1, true},
        {"halo off", {-5, 0, 12}, {0, static_cast<float>(M_PI / 2), 0}, 30, 0, false},
        {"on the axis", {0, 0, -3}, {0, 0, 0}, 30, 1, false},
        {"a field of view of 10 reads inside the map",
         {-5, 0, 30},
         {0, static_cast<float>(M_PI / 2), 0},
         10,
         1,
         true},
        {"a field of view of 0", {-5, 0, 12}, {0, static_cast<float>(M_PI / 2), 0}, 0, 1, false},
    };
    for (const auto& c : cases) {
        light.position = c.position;
        light.orientation.fromEulerAngles(c.angles);
        light.fieldOfView = c.fieldOfView;
        gGame.haloMode = c.halo;
        const int before = gPolygonCount;
        light.drawBeam();
        EXPECT_EQ(gPolygonCount > before, c.drawn) << c.what;
    }
    gGame.haloMode = 1;
    gFogGrid.densityScale = 6000; // thinner than 0.1
    light.fieldOfView = 30;
    const int before = gPolygonCount;
    light.drawBeam();
    EXPECT_EQ(gPolygonCount, before);
    gFogGrid.densityScale = savedDensity;
}

TEST_F(Volumes, TheSphereMeshIsClosedWithOutwardFaces) {
    int uses[kSphereVertices] = {};
    for (int p = 0; p < kSpherePolygons; ++p)
        for (int k = 0; k < 4 && sphereMeshPolygon(p, k) >= 0; ++k)
            ++uses[sphereMeshPolygon(p, k)];
    for (int v = 0; v < kSphereVertices; ++v) {
        EXPECT_GE(uses[v], 3) << v;
        const double r = std::sqrt(double(sphereMeshVertex(v, 0)) * sphereMeshVertex(v, 0) +
                                   double(sphereMeshVertex(v, 1)) * sphereMeshVertex(v, 1) +
                                   double(sphereMeshVertex(v, 2)) * sphereMeshVertex(v, 2));
        EXPECT_NEAR(r, 256.0, 1.0) << v;
    }
}

TEST_F(Volumes, PropConesDrawNothingWhileAShadowMapIsDrawn) {
    const int before = gPolygonCount;
    gRenderer->setShadowMode(1);
    drawLightCone({0, 0, 10}, {0, 0, 0}, 30.0f, 5.0f);
    gRenderer->setShadowMode(0);
    EXPECT_EQ(gPolygonCount, before);
}

} // namespace
