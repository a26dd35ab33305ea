// The backdrop light buffer: ambient fill, the adds and their saturation, the table pool, light
// visibility, the point-light cache and its shadow rays, and the static lights' per-view tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/camera/camera.h"
#include "core/camera/light_buffer.h"
#include "core/light/filter.h"
#include "engine/2d/draw2d.h"
#include "engine/raster/span.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// A light that looks down +z from the origin onto a 256 x 256 map, 64 pixels per unit of x / z.
void placeLight(CVantorLight& light) {
    std::memset(light.eye, 0, sizeof light.eye);
    std::memset(light.view, 0, sizeof light.view);
    light.view[0] = light.view[4] = light.view[8] = 0x10000;
    light.xScale = light.yScale = 64 << 16;
    light.xCentre = light.yCentre = 128 << 16;
}

// The texels (filterTexels) as the light's filter, read at index 0 whatever the point, in place of the
// small spot filter its init chose: once a program has made the spot filters that one has a size, and its
// mask would index past the texels.
void attachTexels(CVantorLight& light, const std::vector<uint8_t>& texels) {
    light.setFilter(nullptr, 0, 0, 0);
    light.filterPixels = texels.data();
}

// A cached point light 10 units down +z: radius 5 units, intensity 1.0, intensity step 2.0.
SPointLight pointLightAhead() {
    SPointLight p;
    p.position = {0.0f, 0.0f, 10.0f};
    p.kind = 2;
    p.radius = 5.0f;
    p.fixedRadius = 1280;
    p.radiusSquared = int64_t{1280} * 1280;
    p.intensity = 0x10000;
    p.intensityStep = 0x20000;
    return p;
}

class LightBuffer : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    CVantorCamera camera;
    void SetUp() override {
        camera.init(240);
        std::strcpy(camera.name, "hall");
        gLightPoolUsed = 0;
        gPointLightCacheCount = 0;
    }
};

TEST_F(LightBuffer, AmbientFillsAndAddsSaturate) {
    camera.ambient = 65535;
    camera.clearLightBuffer();
    for (int i : {0, 1000, kGridCells - 1})
        EXPECT_EQ(gLightCells.light[i], 63);
    std::memset(gLightCells.directional, 0, sizeof gLightCells.directional);
    gLightCells.directional[5] = 100;
    gLightCells.directional[6] = 250;
    camera.addDirectionalLight();
    EXPECT_EQ(gLightCells.light[5], 163);
    EXPECT_EQ(gLightCells.light[6], 255) << "an over-lit cell stays bright instead of wrapping";
    EXPECT_EQ(gLightCells.light[7], 63);
}

TEST_F(LightBuffer, TheSunAddsAQuarterOfItsIntensityTimesNDotL) {
    for (int i = 0; i < kGridCells; ++i)
        gLightCells.normal[i] = {0.0f, 1.0f, 0.0f};
    gLightCells.normal[1] = {0.0f, -1.0f, 0.0f};
    gLightCells.normal[2] = {0.6f, 0.8f, 0.0f};
    const CVector down(0.0f, 1.0f, 0.0f);
    camera.precomputeDirectionalLight(&down, 1.0f);
    EXPECT_EQ(gLightCells.directional[0], 63);
    EXPECT_EQ(gLightCells.directional[1], 0);
    EXPECT_EQ(gLightCells.directional[2], 51); // 255 x 0.8 / 4
    camera.precomputeDirectionalLight(nullptr, 1.0f);
    EXPECT_EQ(gLightCells.directional[0], 0);
}

TEST_F(LightBuffer, ThePoolHoldsEightLights) {
    std::vector<std::unique_ptr<CVantorLight>> lights;
    const SDirtyRect rect{1, 2, 1, 2};
    for (int i = 0; i < 8; ++i) {
        lights.push_back(std::make_unique<CVantorLight>(4, 4));
        lights.back()->init();
        placeLight(*lights.back());
        EXPECT_EQ(fatalTextOf([&] { camera.precomputeLight(lights.back().get(), &rect); }), "") << i;
    }
    CVantorLight ninth(4, 4);
    ninth.init();
    placeLight(ninth);
    EXPECT_EQ(fatalTextOf([&] { camera.precomputeLight(&ninth, &rect); }),
              "CVantorCamera::precomputeLight - Too many lights visible from camera hall");
    EXPECT_EQ(fatalTextOf([&] { camera.precomputeLight(&ninth, nullptr); }), "")
        << "without a rectangle: a new view";
}

TEST_F(LightBuffer, ALightIsVisibleFromMoreThan768LitCells) {
    for (int lit : {768, 769}) {
        CVantorLight light(4, 4);
        light.init();
        std::vector<int32_t> depth(kGridCells, 0), filter(kGridCells, 0);
        std::vector<uint16_t*> entries(kGridCells, nullptr);
        uint16_t mapDepth = 200;
        for (int i = 0; i < lit; ++i) {
            depth[i] = 100;
            entries[i] = &mapDepth;
        }
        light.cellLightDepth = depth.data();
        light.cellMapEntry = entries.data();
        light.cellFilterIndex = filter.data();
        for (int r = 0; r < 3; ++r) {
            light.litRowStart[r] = 0;
            light.litRowEnd[r] = 319;
        }
        EXPECT_EQ(camera.isLightVisible(&light), lit > 768) << lit;
        // The static add lights exactly those cells by the filter texel.
        std::memset(gLightCells.light, 10, sizeof gLightCells.light);
        const std::vector<uint8_t> texels = filterTexels(20);
        attachTexels(light, texels);
        camera.addStaticLight(&light);
        EXPECT_EQ(gLightCells.light[lit - 1], 30);
        EXPECT_EQ(gLightCells.light[lit], 10);
        mapDepth = 99; // an object in front in the light's map shadows the cells
        std::memset(gLightCells.light, 10, sizeof gLightCells.light);
        camera.addStaticLight(&light);
        EXPECT_EQ(gLightCells.light[0], 10);
        light.cellLightDepth = nullptr;
    }
}

TEST_F(LightBuffer, AMovingScreenFilterLightsBackFacingCellsWithABiasOf256) {
    for (int i = 0; i < kGridCells; ++i) {
        gLightCells.world[i][0] = gLightCells.world[i][1] = 0;
        gLightCells.world[i][2] = 2560;
        gLightCells.normal[i] = {0.0f, 0.0f, -1.0f}; // N . axis < 0: facing away from the light
    }
    const std::vector<uint16_t> map = lightDepthMap(256, 256, 3000);
    const struct {
        const char* filter;
        int32_t lightDepth;
    } cases[] = {{"spot.raw", 0}, {"MOVSCRN.RAW", 2560 - 256}};
    for (const auto& c : cases) {
        CVantorLight light(256, 256);
        light.init();
        std::memcpy(light.depthMap, map.data(), map.size() * 2);
        placeLight(light);
        std::strcpy(light.filterName, c.filter);
        camera.precomputeLight(&light, nullptr);
        EXPECT_EQ(light.cellLightDepth[10 * 320 + 10], c.lightDepth) << c.filter;
        EXPECT_EQ(light.cellLightDepth[0], 0) << "the border is never lit";
    }
    // Facing the light, a plain filter lights the cell with a bias of 128.
    for (int i = 0; i < kGridCells; ++i)
        gLightCells.normal[i] = {0.0f, 0.0f, 1.0f};
    CVantorLight light(256, 256);
    light.init();
    placeLight(light);
    std::strcpy(light.filterName, "spot.raw");
    camera.precomputeLight(&light, nullptr);
    EXPECT_EQ(light.cellLightDepth[10 * 320 + 10], 2560 - 128);
    EXPECT_EQ(light.litRowStart[10], 1);
    EXPECT_EQ(light.litRowEnd[10], 318);
    EXPECT_EQ(light.litRowStart[0], 999);
}

// A light's three tables share the pool: its filter indices stay what the filter gives over the whole grid,
// the bottom rows too, where the map entries (pointers) are written last.
TEST_F(LightBuffer, EveryLitCellKeepsAFilterIndexInsideTheFilter) {
    for (int i = 0; i < kGridCells; ++i) {
        gLightCells.world[i][0] = ((i % 320) - 160) * 8;
        gLightCells.world[i][1] = ((i / 320) - 120) * 8;
        gLightCells.world[i][2] = 2560;
        gLightCells.normal[i] = {0.0f, 0.0f, 1.0f};
    }
    CVantorFilter filter;
    filter.width = filter.height = 16;
    filter.allocMemory();
    CVantorLight light(256, 256);
    light.init();
    const std::vector<uint16_t> map = lightDepthMap(256, 256, 3000);
    std::memcpy(light.depthMap, map.data(), map.size() * 2);
    placeLight(light);
    light.setFilter(&filter, 0, 0, 0);
    camera.precomputeLight(&light, nullptr);
    int lit = 0, outside = 0;
    for (int i = 0; i < kGridCells; ++i) {
        if (!light.cellMapEntry[i]) continue;
        ++lit;
        outside += light.cellFilterIndex[i] < 0 || light.cellFilterIndex[i] >= 16 * 16;
    }
    EXPECT_GT(lit, kGridCells / 2);
    EXPECT_EQ(outside, 0);
}

// Point lights at (0, 0, 10) seen by a camera at the origin looking down +z; every backdrop cell lies at
// the light itself. Shadow rays march over the cell depth table: a table of zeros blocks every ray.
TEST_F(LightBuffer, TheNinthCachedPointLightCastsNoShadowRays) {
    camera.position = {0.0f, 0.0f, 0.0f};
    camera.beginScene(0);
    for (int i = 0; i < kGridCells; ++i) {
        gLightCells.world[i][0] = gLightCells.world[i][1] = 0;
        gLightCells.world[i][2] = 2560;
        gLightCells.depth[i] = 0x7FFFFFFF;
    }
    const int centre = 120 * 320 + 160;
    std::vector<SPointLight> lights(9, pointLightAhead());
    camera.ambient = 0;
    camera.clearLightBuffer();
    camera.addPointLight(&lights[0], 0);
    EXPECT_EQ(gLightCells.light[centre], 63) << "an open ray: full level";
    std::memset(gLightCells.depth, 0, sizeof gLightCells.depth);
    for (int k = 1; k < 8; ++k) {
        camera.clearLightBuffer();
        camera.addPointLight(&lights[k], 0);
        EXPECT_EQ(gLightCells.light[centre], 0) << "light " << k + 1 << " is shadowed";
    }
    EXPECT_EQ(gPointLightCacheCount, 8);
    camera.clearLightBuffer();
    camera.addPointLight(&lights[8], 0);
    EXPECT_EQ(gLightCells.light[centre], 50) << "((r^2 - 0) >> 16) x 2.0, no rays";
    // The first light comes from its cached record.
    camera.clearLightBuffer();
    camera.addPointLight(&lights[0], 0);
    EXPECT_EQ(gLightCells.light[centre], 63);
    camera.endScene(1);
}

TEST_F(LightBuffer, LightBoundsSpanTheLitRows) {
    CVantorLight light(4, 4);
    light.init();
    const SDirtyRect none = camera.getLightBounds(&light);
    EXPECT_EQ((std::vector<int>{none.x0, none.x1, none.y0, none.y1}), (std::vector<int>{9999, 0, 9999, 0}));
    light.litRowStart[3] = 5, light.litRowEnd[3] = 9;
    light.litRowStart[7] = 2, light.litRowEnd[7] = 4;
    light.litRowStart[200] = 0, light.litRowEnd[200] = 0; // one lit cell at column 0
    const SDirtyRect b = camera.getLightBounds(&light);
    EXPECT_EQ((std::vector<int>{b.x0, b.x1, b.y0, b.y1}), (std::vector<int>{0, 9, 3, 200}));
}

// A light-volume span covers both of its end cells: the last cell must not keep what an earlier light's
// volume left there, since the readers take the recorded end as inclusive.
TEST_F(LightBuffer, ALightVolumeSpanWritesBothEndCells) {
    const int savedLevel = gCameraGridLevel;
    const SClipWindow savedClip = ClipWindow;
    gCameraGridLevel = 0;
    ClipWindow.left = 0;
    resetLightSpans();
    for (int c = 0; c < 320; ++c)
        gLightCells.volume[4 * 320 + c] = 5; // left by an earlier light
    SScanEdge left{}, right{};
    left.x = 10 << 16, left.depth = 1000 << 8;
    right.x = 14 << 16, right.depth = 1500 << 8;
    storeLightSpan(4, &right, &left); // either order
    EXPECT_EQ(gLightCells.spanEnd[4], 319);
    for (int c = 10; c <= 14; ++c) {
        EXPECT_GE(gLightCells.volume[4 * 320 + c], 1000u) << c;
        EXPECT_LE(gLightCells.volume[4 * 320 + c], 1500u) << c;
    }
    EXPECT_EQ(gLightCells.volume[4 * 320 + 9], 5u);
    EXPECT_EQ(gLightCells.volume[4 * 320 + 15], 5u);
    gCameraGridLevel = savedLevel;
    ClipWindow = savedClip;
}

// A moving light at the origin looking down +z, its far distance 20 units (J = 5120, shift 11); the
// cells of row 5, columns 10 to 12, lie 10 units ahead and meet its map at texel (128, 128).
TEST_F(LightBuffer, AShadowLightRowAddsByTheMapDepthAtTheCell) {
    const struct {
        uint16_t mapDepth;
        int level; // 10 + ((J - I) x 20) >> 11, or 10 when the map holds something nearer or nothing
    } cases[] = {{2500, 10 + 25}, {2433, 10 + 26}, {2432, 10}, {5120, 10}};
    const std::vector<uint8_t> texels = filterTexels(20);
    for (const auto& c : cases) {
        CVantorLight light(256, 256);
        light.init();
        const std::vector<uint16_t> map = lightDepthMap(256, 256, c.mapDepth);
        std::memcpy(light.depthMap, map.data(), map.size() * 2);
        placeLight(light);
        light.farDistance = 20.0f;
        attachTexels(light, texels);
        for (int r = 0; r < kGridRows; ++r)
            gLightCells.spanStart[r] = camera.gridWidth, gLightCells.spanEnd[r] = 0;
        for (int r : {5, 6}) {
            gLightCells.spanStart[r] = 10, gLightCells.spanEnd[r] = 13;
            for (int col = 0; col < 320; ++col) {
                const int i = r * 320 + col;
                gLightCells.mainWorld[i][0] = gLightCells.mainWorld[i][1] = 0;
                gLightCells.mainWorld[i][2] = 2560;
                gLightCells.normal[i] = {0.0f, 0.0f, 1.0f};
                gLightCells.volume[i] = 1;
            }
        }
        std::memset(gLightCells.light, 10, sizeof gLightCells.light);
        camera.addShadowLightRow(&light, 5);
        EXPECT_EQ(gLightCells.light[5 * 320 + 10], c.level) << c.mapDepth;
        EXPECT_EQ(gLightCells.light[5 * 320 + 12], c.level) << c.mapDepth;
        EXPECT_EQ(gLightCells.light[5 * 320 + 13], 10) << "the span ends before its end column";
        EXPECT_EQ(gLightCells.light[6 * 320 + 10], 10) << "only the row asked for";
    }
}

// Cell (10, 10) at depth 2600 casts its ray toward a light at grid (26, 10), depth 1000: one cell and
// 100 depth units a step. A cell on the way whose depth lies more than 128 in front of the ray blocks it.
TEST_F(LightBuffer, ShadowRaysStopAtNearerCellsOnTheWay) {
    target.depth(10, 10) = 0x7FFFFFFFu / 2600;
    const int32_t lightGrid[3] = {26, 10, 1000};
    const struct {
        int column;
        int32_t depth;
        int shadowed;
    } cases[] = {
        {15, 1971, 1},               // step 5: the ray is at 2100
        {15, 1972, 0}, {26, 871, 1}, // the last step reaches the light's own cell at 1000
        {9, 0, 0},                   // behind the cell: never visited
        {27, 0, 0},                  // beyond the light
    };
    for (const auto& c : cases) {
        for (int i = 0; i < kGridCells; ++i)
            gLightCells.depth[i] = 0x7FFFFFFF;
        gLightCells.depth[10 * 320 + c.column] = c.depth;
        EXPECT_EQ(camera.isPixelShadowed(10, 10, lightGrid), c.shadowed) << c.column << " " << c.depth;
    }
}

// A point light 10 units ahead of the origin, radius 5 units; the cells of rows 5 and 6, columns 10 to
// 12, lie at the light: the uncached add gives ((r^2 - 0) >> 16) x 2.0 = 50 a cell, the cached level 63.
TEST_F(LightBuffer, PointLightRowsAddAndCacheOneRow) {
    SPointLight light = pointLightAhead();
    for (int r = 0; r < kGridRows; ++r)
        gLightCells.spanStart[r] = camera.width, gLightCells.spanEnd[r] = 0;
    for (int r : {5, 6}) {
        gLightCells.spanStart[r] = 10, gLightCells.spanEnd[r] = 12;
        for (int col = 0; col < 320; ++col) {
            const int i = r * 320 + col;
            gLightCells.world[i][0] = gLightCells.world[i][1] = 0;
            gLightCells.world[i][2] = 2560;
            gLightCells.volume[i] = 1;
        }
    }
    gLightCells.world[5 * 320 + 11][0] = 1280; // a radius away: outside
    std::memset(gLightCells.light, 0, sizeof gLightCells.light);
    camera.addPointLightRow(&light, 5);
    EXPECT_EQ(gLightCells.light[5 * 320 + 10], 50);
    EXPECT_EQ(gLightCells.light[5 * 320 + 11], 0);
    EXPECT_EQ(gLightCells.light[5 * 320 + 12], 50);
    EXPECT_EQ(gLightCells.light[5 * 320 + 13], 0);
    EXPECT_EQ(gLightCells.light[6 * 320 + 10], 0) << "only the row asked for";

    auto record = std::make_unique<SPointLightRecord>();
    std::memset(record.get(), 0, sizeof *record);
    camera.cachePointLightRow(*record, &light, 5, nullptr);
    camera.cachePointLightRow(*record, &light, 7, nullptr);
    EXPECT_EQ(record->level[5 * 320 + 10], 63);
    EXPECT_EQ(record->level[5 * 320 + 11], 0);
    EXPECT_EQ(record->start[5], 10);
    EXPECT_EQ(record->end[5], 12);
    EXPECT_EQ(record->start[7], 320) << "an empty span caches nothing";
    EXPECT_EQ(record->end[7], -1);
    // With every cell of the depth table at 0 the shadow ray toward the light is blocked.
    std::memset(gLightCells.depth, 0, sizeof gLightCells.depth);
    const int32_t lightGrid[3] = {160, 120, 2560};
    camera.cachePointLightRow(*record, &light, 6, lightGrid);
    EXPECT_EQ(record->level[6 * 320 + 10], 0);
    EXPECT_EQ(record->start[6], 320);
}

// A plain point light's add on the backdrop, the cells in one row at known distances from it. The add
// keeps only whole units of (radius^2 - d^2): a light of radius 1 (the key's glow, brightness byte 24 at
// its peak) adds its byte at its own position and nothing a 256th of a unit away, where a radius-4 light of
// the same byte still adds 22 half a unit away ((16 - 0.25) whole = 15, x 24 / 16 = 22.5), 18 two units
// away ((16 - 4) x 24 / 16) and nothing at its radius.
TEST_F(LightBuffer, APlainPointLightAddsOnlyWholeUnitsOfItsSquaredReach) {
    const struct {
        float radius;
        int32_t offsets[4]; // x of the four cells from the light, 1/256 units
        int expected[4];
    } cases[] = {
        {1.0f, {0, 1, 64, 128}, {24, 0, 0, 0}},
        {4.0f, {0, 128, 512, 1024}, {24, 22, 18, 0}},
    };
    for (const auto& c : cases) {
        SPointLight light;
        light.setPosition({2.0f, 1.0f, 3.0f});
        light.intensityByte = 24;
        light.setRadius(c.radius);
        for (int r = 0; r < kGridRows; ++r)
            gLightCells.spanStart[r] = camera.width, gLightCells.spanEnd[r] = 0;
        gLightCells.spanStart[4] = 10, gLightCells.spanEnd[4] = 13;
        std::memset(gLightCells.light, 0, sizeof gLightCells.light);
        for (int k = 0; k < 4; ++k) {
            const int i = 4 * 320 + 10 + k;
            gLightCells.world[i][0] = 512 + c.offsets[k];
            gLightCells.world[i][1] = 256;
            gLightCells.world[i][2] = 768;
            gLightCells.volume[i] = 1;
        }
        camera.addPointLightRow(&light, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(gLightCells.light[4 * 320 + 10 + k], c.expected[k])
                << "radius " << c.radius << ", " << c.offsets[k] << "/256 away";
    }
}

TEST_F(LightBuffer, ShadowLightStrengthAtAPoint) {
    CVantorLight light(256, 256);
    light.init();
    placeLight(light);
    const std::vector<uint16_t> map = lightDepthMap(256, 256, 3000);
    std::memcpy(light.depthMap, map.data(), map.size() * 2);
    const std::vector<uint8_t> texels = filterTexels(63);
    attachTexels(light, texels);
    const int32_t lit[3] = {0, 0, 2560}, shadowed[3] = {0, 0, 4000};
    // Five samples, each (63 << 10) x 43690 >> 16.
    EXPECT_EQ(shadowLightAt(lit, &light, 43690), 43007); // 64512 x 43690 >> 16
    EXPECT_EQ(shadowLightAt(shadowed, &light, 43690), 0);
    light.shadowTest = 0;
    light.farDistance = 20.0f;
    EXPECT_EQ(shadowLightAt(lit, &light, 1000), 500); // 1000 x (20 - 10) / 20
    const CVector away(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(camera.lightIntensityAt(lit, &light, &away), 0) << "a surface facing away";
}

// Each background pixel carries its normal and the view slot it was drawn in; a slot byte above 7 is the
// camera's own view.
TEST_F(LightBuffer, PixelGeometryReadsNormalsAndViewSlotsFromTheBackground) {
    installFileHooks();
    CTempTree tree;
    const SFogGrid savedGrid = gFogGrid;
    gFogGrid.densityScale = 0;
    std::strcpy(camera.name, "geometry");
    const int32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    std::memcpy(camera.inverse, identity, sizeof identity);
    camera.eye[0] = 1000;
    camera.xScale = camera.yScale = 160 << 16;
    camera.xCentre = 160 << 16, camera.yCentre = 120 << 16;
    for (int k : {0, 2}) {
        std::memcpy(camera.slots[k].inverse, identity, sizeof identity);
        camera.slots[k].eye[1] = 5000 * k;
    }
    target.fillDepth(depthValueOf(2560));
    const struct {
        int cell, slot;
        int32_t worldY;
    } cases[] = {{5 * 320 + 5, 0, 0}, {6 * 320 + 6, 2, 10000}, {7 * 320 + 7, 9, 0}};
    for (const auto& c : cases)
        camera.background[(c.cell / 320) * 320 + c.cell % 320] = encodeNormalPixel(0.0f, -1.0f, 0.5f, c.slot);
    camera.precomputePixelGeometry();
    for (const auto& c : cases) {
        EXPECT_EQ(gLightCells.depth[c.cell], 2560) << c.slot;
        EXPECT_EQ(gLightCells.mainWorld[c.cell][0] - 1000,
                  gLightCells.world[c.cell][0] - (c.slot == 2 ? 0 : 1000))
            << c.slot;
        EXPECT_EQ(gLightCells.world[c.cell][1] - gLightCells.mainWorld[c.cell][1], c.worldY) << c.slot;
        EXPECT_NEAR(gLightCells.normal[c.cell].y, -1.0f, 1e-6f);
        EXPECT_NEAR(gLightCells.normal[c.cell].z, 63 / 127.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(camera.farDepth, 10.0f);
    EXPECT_TRUE(tree.exists("backdrop/geometry.fog"));
    gFogGrid = savedGrid;
}

} // namespace
