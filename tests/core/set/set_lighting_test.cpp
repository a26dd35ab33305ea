// The set's lighting services: light lists, the lighting frame's selection and omni colour, the light sum
// at a point, vertex and batch lighting, the intensity table and the projected bounds.
#include "core/camera/compose.h"
#include "core/camera/light_buffer.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "core/set/view_camera.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kOne = 65536;

// The set's fields the lighting reads.
struct SSetLightingFields {
    float sunIntensity;
    CVector sunDirection;
    int32_t colorScale[3];
    int32_t quickLightOn, staticPassActive, vertexLightMode, uniformLightingOn, packedNormals, sparseNormals,
        mirrorCount;

    static SSetLightingFields of(const CVantorSet& set) {
        return {set.sunIntensity,
                set.sunDirection,
                {set.colorScale[0], set.colorScale[1], set.colorScale[2]},
                set.quickLightOn,
                set.staticPassActive,
                set.vertexLightMode,
                set.uniformLightingOn,
                set.packedNormals,
                set.sparseNormals,
                set.mirrorCount};
    }
    void applyTo(CVantorSet& set) const {
        set.sunIntensity = sunIntensity, set.sunDirection = sunDirection;
        std::copy(colorScale, colorScale + 3, set.colorScale);
        set.quickLightOn = quickLightOn, set.staticPassActive = staticPassActive;
        set.vertexLightMode = vertexLightMode, set.uniformLightingOn = uniformLightingOn;
        set.packedNormals = packedNormals, set.sparseNormals = sparseNormals, set.mirrorCount = mirrorCount;
    }
};

// Starts from a set without sun, mirrors or special lighting modes and puts back every piece of set,
// camera and renderer state the lighting reads.
class SetLighting : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(cameraTable, gIntensityTable, sizeof cameraTable);
        SSetLightingFields{0.0f, CVector(0, -1, 0), {kOne, kOne, kOne}, 0, 0, 0, 0, 0, 0, 0}.applyTo(*gSet);
        gSetLights.clearAll();
        gLightingFrame = SLightingFrame{};
        gSetViewCamera.ambient = 0;
        gSet->setGamma(kOne);
        setIdentityView(); // the eye at the origin looking down +z
        gFixedView.zoom = 0x10000;
        std::fill(gFixedView.e, gFixedView.e + 3, 0);
    }
    void TearDown() override {
        gSetLights.clearAll();
        gSetLights.prePass = 0;
        gLightingFrame = SLightingFrame{};
        gSet->setGamma(kOne);
        std::memcpy(gIntensityTable, cameraTable, sizeof cameraTable);
        fields.applyTo(*gSet);
        gSetViewCamera.ambient = ambient;
        gFixedView = view;
        ClipWindow = clip;
        gRectCollector = collector;
        gObjectFog = fog;
        gRenderer->setShadowMode(shadow);
        gRenderer->setClipping(1);
    }

    SSetLightingFields fields = SSetLightingFields::of(*gSet);
    int32_t ambient = gSetViewCamera.ambient;
    SFixedView view = gFixedView;
    SClipWindow clip = ClipWindow;
    CVantorCamera* collector = gRectCollector;
    int32_t fog = gObjectFog;
    int shadow = gRenderer->isShadowMode();
    uint32_t cameraTable[256];
};

C3DSLight omniLight(const CVector& at, float radius, float r, float g, float b) {
    C3DSLight light;
    light.type = 1;
    light.position = at;
    light.radius = radius;
    light.color[0] = r, light.color[1] = g, light.color[2] = b;
    return light;
}

// A point light at a world point; the radius in 1/256 units.
SPointLight pointLight(const CVector& at, int32_t radiusFixed) {
    SPointLight light;
    light.setPosition(at);
    light.setRadius(radiusFixed / 256.0f);
    light.intensity = 0x10000;
    return light;
}

const SRenderVertex& vertex(int i) {
    return gRenderVertices[i];
}

TEST_F(SetLighting, DynamicLightsAreListedOnceAndOnlyWhenOn) {
    std::vector<std::unique_ptr<CVantorLight>> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(std::make_unique<CVantorLight>(16, 16));
    lights[0]->on = 0;
    gSet->addDynamicLight(lights[0].get());
    EXPECT_EQ(gSetLights.dynamicCount, 0);
    for (int i = 1; i < 5; ++i) {
        gSet->addDynamicLight(lights[i].get());
        gSet->addDynamicLight(lights[i].get()); // twice: one entry
    }
    EXPECT_EQ(gSetLights.dynamicCount, 4);
    gSetLights.dynamicCount = 3;
    EXPECT_EQ(fatalTextOf([&] { gSet->addDynamicLight(lights[4].get()); }), "");
    lights[0]->on = 1;
    EXPECT_EQ(fatalTextOf([&] { gSet->addDynamicLight(lights[0].get()); }), "Too many dynamic lights!");
}

TEST_F(SetLighting, PointLightsNeedRadius256AndKeepTheirOrder) {
    SPointLight small = pointLight({0, 0, 0}, 255), a = pointLight({0, 0, 0}, 256), b = a, c = a;
    gSet->addPointLight(&small);
    EXPECT_EQ(gSetLights.pointCount, 0);
    gSet->addPointLight(&a);
    gSet->addPointLight(&b);
    gSet->addPointLight(&c);
    gSet->removePointLight(&b);
    gSet->removePointLight(&small); // absent: ignored
    ASSERT_EQ(gSetLights.pointCount, 2);
    EXPECT_EQ(gSetLights.point[0], &a);
    EXPECT_EQ(gSetLights.point[1], &c);
    std::vector<SPointLight> many(120, a);
    for (SPointLight& l : many)
        gSet->addPointLight(&l);
    EXPECT_EQ(gSetLights.pointCount, kMaxPointLights); // the rest are ignored
    for (SPointLight& l : many)
        gSet->addViewPointLight(&l);
    EXPECT_EQ(gSetLights.viewPointCount, kMaxViewPointLights);
}

TEST_F(SetLighting, IntensityTableFollowsTheGamma) {
    struct Case {
        int32_t gamma;
        int index;
        int32_t expected;
    };
    const Case cases[] = {
        {kOne, 0, 256},           {kOne, 255, 256},         {kOne, 256, 256},         {kOne, 40000, 40000},
        {kOne, 65535, 65535},     {2 * kOne, 32768, 16384}, {2 * kOne, 65535, 65534}, {2 * kOne, 2048, 256},
        {kOne / 2, 16384, 32768}, {kOne / 2, 1, 256},
    };
    for (const Case& c : cases) {
        gSet->setGamma(c.gamma);
        EXPECT_EQ(lightIntensityTable()[c.index], c.expected) << c.gamma << " at " << c.index;
    }
    // Every entry against the double-precision power.
    const int32_t gamma = 0x23333; // about 2.2
    gSet->setGamma(gamma);
    const int32_t* table = lightIntensityTable();
    int wrong = 0;
    for (int i = 0; i < 65536; ++i) {
        const double v = std::floor(65536.0 * std::pow(i / 65536.0, gamma / 65536.0));
        if (table[i] != std::max(256.0, v)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SetLighting, FullBrightTakesTheTableEntryOfTheColourScale) {
    gSet->setColorScale(kOne, kOne / 2, kOne / 4);
    gSet->setGamma(2 * kOne);
    const int32_t p[3] = {0, 0, 0};
    gSet->lightVertexColor(p, nullptr, 7, 1);
    // 0xFFFF x 0.5 = 0x7FFF, squared by the gamma: 0x7FFF^2 / 65536 = 16383.
    EXPECT_EQ(vertex(7).shade, 65534);
    EXPECT_EQ(vertex(7).green, 16383);
    EXPECT_EQ(vertex(7).blue, 4095);
}

TEST_F(SetLighting, OmniColourAtTheBoxCentreInWorldSpace) {
    // The object stands at the origin turned a quarter turn: its local +z (the box centre at z = 2) lies at
    // world (2, 0, 0).
    CMatrix turned;
    turned.fromEulerAngles({0, static_cast<float>(M_PI / 2), 0});
    const CVector origin(0, 0, 0), boxMin(-1, -1, 1), boxMax(1, 1, 3), angles(0, 0, 0);
    C3DSLight atCentre = omniLight({2, 0, 0}, 4, 0.25f, 0, 0);
    C3DSLight atLocal = omniLight({0, 0, 2}, 4, 0, 0.5f, 0);
    gSetLights.omni[0] = &atCentre;
    gSetLights.omni[1] = &atLocal;
    gSetLights.omniCount = 2;
    gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, &turned);
    const int32_t p[3] = {512, 0, 0};
    gSet->sumLightAtPoint(p, nullptr);
    ASSERT_EQ(gLightingFrame.omniCount, 2);
    // Red: full strength, 43690 + 0.25 x 1.332 x 65536 = 65513; green: the light sqrt(8) away, which the
    // fast root takes as 3: 43690 + 0.5 x 1.332 x (1 - 3 / 4) x 65536 = 54601.
    EXPECT_NEAR(gLightingFrame.omniColor[0], 65513, 1);
    EXPECT_NEAR(gLightingFrame.omniColor[1], 54601, 1);
    EXPECT_EQ(gLightingFrame.omniColor[2], 43690);
}

TEST_F(SetLighting, AmbientOmniLightsReplaceTheBase) {
    C3DSLight a = omniLight({50, 0, 0}, 0, 0.25f, 0.5f, 0.125f),
              b = omniLight({-50, 0, 0}, 0, 0, 0.25f, 1.0f);
    C3DSLight far = omniLight({100, 0, 0}, 10, 1, 1, 1); // out of reach
    C3DSLight* list[] = {&a, &b, &far};
    int32_t out[3];
    omniColorAt({0, 0, 0}, list, 3, out);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], 49152);
    EXPECT_EQ(out[2], 0xFFFF); // 1.125 clamped
    omniColorAt({0, 0, 0}, list + 2, 1, out);
    EXPECT_EQ(out[0], 43690);
}

TEST_F(SetLighting, CulledSelectionTakesOnlyLightsThatReachTheBox) {
    const CVector origin(10, 0, 0), boxMin(-1, 0, -1), boxMax(1, 2, 1), angles(0, 0, 0);
    C3DSLight nearOmni = omniLight({13, 1, 0}, 2.5f, 1, 1, 1), farOmni = omniLight({14, 1, 0}, 2.5f, 1, 1, 1);
    gSetLights.omni[0] = &nearOmni;
    gSetLights.omni[1] = &farOmni;
    gSetLights.omniCount = 2;
    SPointLight touching = pointLight({10, 4, 0}, 2 * 256 + 1), away = pointLight({10, 5, 0}, 2 * 256);
    gSet->addPointLight(&touching);
    gSet->addPointLight(&away);
    gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, nullptr);
    const int32_t p[3] = {0, 0, 0};
    gSet->sumLightAtPoint(p, nullptr);
    ASSERT_EQ(gLightingFrame.omniCount, 1);
    EXPECT_EQ(gLightingFrame.omni[0], &nearOmni);
    ASSERT_EQ(gLightingFrame.pointCount, 1);
    EXPECT_EQ(gLightingFrame.points[0], &touching);
    // No frame: every light, and the selection stays until the next frame is set.
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    gSet->sumLightAtPoint(p, nullptr);
    EXPECT_EQ(gLightingFrame.omniCount, 2);
    EXPECT_EQ(gLightingFrame.pointCount, 2);
    EXPECT_EQ(gLightingFrame.mode, eLightsSelected);
}

TEST_F(SetLighting, SunLightsFacesTurnedTowardIt) {
    gSet->sunDirection = CVector(0, -1, 0);
    gSet->sunIntensity = 0.5f;
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    const int32_t p[3] = {0, 0, 0}, up[3] = {0, kOne, 0}, down[3] = {0, -kOne, 0};
    EXPECT_EQ(gSet->sumLightAtPoint(p, up), 32768);
    EXPECT_EQ(gSet->sumLightAtPoint(p, down), 0);
    EXPECT_EQ(gSet->sumLightAtPoint(p, nullptr), 0);
}

TEST_F(SetLighting, VertexColourFromAmbientSunAndStaticPass) {
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    const int32_t p[3] = {0, 0, 0}, east[3] = {kOne, 0, 0};
    struct Case {
        int32_t ambient;
        int32_t lightX; // the renderer's light direction x
        int staticPass;
        const int32_t* normal;
        int32_t expected;
    };
    const Case cases[] = {
        {1000, 1, 0, east, 2000},        // the ambient's 1000 x normal.x added on the light's side
        {1000, -1, 0, east, 1000},       // taken away on the other side, raised to 0
        {8000, 1, 0, east, 12096},       // k is at most 4096
        {1000, 1, 0, nullptr, 1000},     // no normal: ambient only
        {0x4000, 1, 1, nullptr, 0xFFFF}, // static pass: the colour over the light that reaches it
    };
    for (const Case& c : cases) {
        gSetViewCamera.ambient = c.ambient;
        gFixedView.e[0] = c.lightX;
        gSet->staticPassActive = c.staticPass;
        gSet->lightVertexColor(p, c.normal, 3, 0);
        EXPECT_EQ(vertex(3).shade, c.expected) << c.ambient << " " << c.lightX;
        EXPECT_EQ(vertex(3).blue, c.expected);
    }
}

TEST_F(SetLighting, QuickLightNeedsANormal) {
    gSet->quickLightOn = 1;
    gObjectFog = 1234;
    const int32_t p[3] = {0, 0, 0}, towardViewer[3] = {0, 0, -kOne}, away[3] = {0, 0, kOne};
    gSet->lightVertexColor(p, towardViewer, 2, 0);
    EXPECT_EQ(vertex(2).shade, 37000 + 640);
    EXPECT_EQ(vertex(2).fog, 1234);
    gSet->lightVertexColor(p, away, 2, 0);
    EXPECT_EQ(vertex(2).green, 640);
    EXPECT_EQ(fatalTextOf([&] { gSet->lightVertexColor(p, nullptr, 2, 0); }),
              "CVantorSet::lightVertexColor - Quick light mode with no normal");
}

TEST_F(SetLighting, BatchModesAndLimits) {
    const int32_t points[3][3] = {};
    gObjectFog = 77;
    struct Case {
        int mode, prePass;
        int32_t expected;
    };
    gSet->setColorScale(0x9000, 0x9000, 0x9000);
    const Case cases[] = {{1, 1, 0}, {1, 0, 0xFFFF}, {3, 0, 0x9000}};
    for (const Case& c : cases) {
        gSet->vertexLightMode = c.mode;
        gSetLights.prePass = c.prePass;
        gRenderVertices[1].fog = 5;
        gObjectFog = 77;
        gSet->lightVerticies(3, 0, nullptr, points, 0, nullptr);
        EXPECT_EQ(vertex(1).green, c.expected) << c.mode;
        EXPECT_EQ(vertex(1).fog, 0);
        EXPECT_EQ(gObjectFog, 0);
    }
    // Shadow mode lights nothing.
    gSet->vertexLightMode = 3;
    gRenderVertices[0].shade = 11;
    gRenderer->setShadowMode(1);
    gSet->lightVerticies(3, 0, nullptr, points, 0, nullptr);
    EXPECT_EQ(vertex(0).shade, 11);
    gRenderer->setShadowMode(0);
    EXPECT_EQ(fatalTextOf([&] { gSet->lightVerticies(20001, 0, nullptr, points, 0, nullptr); }),
              "CVantorSet::lightVerticies - tried to light 20001 vertices, but GLOBAL_VERTEX_COUNT = 20000");
    EXPECT_EQ(
        fatalTextOf([&] { gSet->rotateVerticies(20001, points); }),
        "CVantorSet::rotateVerticies - tried to rotate 20001 vertices, but GLOBAL_VERTEX_COUNT = 20000");
    EXPECT_EQ(fatalTextOf([&] {
                  gSet->packedNormals = 1;
                  gSet->vertexLightMode = 0;
                  std::vector<SPackedTri> tris(4001);
                  gSet->lightVerticies(3, 4001, tris.data(), points, 0, nullptr);
              }),
              "Too many normals on this packed tri list");
}

TEST_F(SetLighting, PackedNormalsLightFacesByTheirOrientation) {
    // One triangle in the plane y = 0 wound as the world's triangles are, its normal up, under a sun from
    // above.
    gSet->packedNormals = 1;
    gSet->sunDirection = CVector(0, -1, 0);
    gSet->sunIntensity = 1.0f;
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    const int32_t points[4][3] = {{0, 0, 0}, {256, 0, 0}, {0, 0, 256}, {0, 0, 0}};
    SPackedTri tri = {{0, 2, 1}, {}, {}};
    gSet->lightVerticies(4, 1, &tri, points, 0, nullptr);
    EXPECT_NEAR(vertex(0).shade, 0xFFFF, 0xFFFF / 10);
    EXPECT_EQ(vertex(0).shade, vertex(1).shade);
    // Vertex 3 belongs to no face: with sparse normals it is lit without one (no sun).
    gSet->sparseNormals = 1;
    gSet->lightVerticies(4, 1, &tri, points, 0, nullptr);
    EXPECT_EQ(vertex(3).shade, 256);
    // Turned over, the face looks away from the sun.
    SPackedTri under = {{0, 1, 2}, {}, {}};
    gSet->lightVerticies(4, 1, &under, points, 0, nullptr);
    EXPECT_EQ(vertex(0).shade, 256);
}

TEST_F(SetLighting, RotatedBatchAddsItsScreenRectangle) {
    setClipWindow(0, 0, 639, 479);
    CVantorCamera camera;
    gRectCollector = &camera;
    const int32_t centreX = ClipWindow.xCentre >> 16, centreY = ClipWindow.yCentre >> 16;
    struct Case {
        std::vector<std::array<int32_t, 3>> points;
        SDirtyRect expected;
    };
    const Case cases[] = {
        {{{0, 0, 2560}}, {centreX, centreX, centreY, centreY}},
        {{{0, 0, 2560}, {100 * 256, 0, 2560}}, {centreX, 639, centreY, centreY}}, // clamped right
        {{{0, 0, 2560}, {0, 0, -2560}}, {0, 639, 0, 479}},                        // behind: both edges
    };
    for (const Case& c : cases) {
        camera.dirtyCount = 0;
        gSet->rotateVerticies(static_cast<int>(c.points.size()),
                              reinterpret_cast<const int32_t(*)[3]>(c.points.data()));
        ASSERT_EQ(camera.dirtyCount, 1);
        const SDirtyRect& r = camera.dirty[0];
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y0, c.expected.y0);
        EXPECT_EQ(r.y1, c.expected.y1);
        // Clipping stays on only when some vertex needed it.
        EXPECT_EQ(gRenderer->clipping, c.points.size() == 1 ? 0 : 1);
    }
}

TEST_F(SetLighting, UniformLightingKeepsOneColour) {
    gSetViewCamera.ambient = 3000;
    const int32_t p[3] = {0, 0, 0}, points[2][3] = {};
    gSet->setUniformLighting(p);
    gSetViewCamera.ambient = 9000;
    gSet->lightVerticies(2, 0, nullptr, points, 0, nullptr);
    EXPECT_EQ(vertex(1).shade, 3000);
    gSet->setUniformLighting(nullptr);
    gSet->lightVerticies(2, 0, nullptr, points, 0, nullptr);
    EXPECT_EQ(vertex(1).shade, 9000);
}

// Under uniform lighting every vertex takes the object's own fog, as a vertex lit without a normal does,
// not what the last model or sprite left in its slot.
TEST_F(SetLighting, UniformLightingGivesEveryVertexTheObjectsFog) {
    const int32_t p[3] = {0, 0, 0}, points[3][3] = {};
    for (int i = 0; i < 3; ++i)
        gRenderVertices[i].fog = 0x7000 + i;
    gSet->setUniformLighting(p);
    gObjectFog = 0x2400;
    gSet->lightVerticies(3, 0, nullptr, points, 0, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vertex(i).fog, 0x2400) << i;
    gSet->setUniformLighting(nullptr);
}

TEST_F(SetLighting, WaterTintFromTheCameraOmniLights) {
    gSet->omniTint({0, 0, 0}, {1, 0, 0}, 4);
    EXPECT_EQ(vertex(4).shade, 128 << 8);
    C3DSLight light = omniLight({0, 0, 0}, 4, 1.0f, 0.5f, 0);
    gSetLights.omni[0] = &light;
    gSetLights.omniCount = 1;
    gSet->omniTint({0, 0, 0}, {2, 0, 0}, 4); // half way out: (1 - 2/4) x colour
    EXPECT_NEAR(vertex(4).shade, 32767, 40);
    EXPECT_NEAR(vertex(4).green, 16383, 40);
    EXPECT_EQ(vertex(4).blue, 0);
}

} // namespace

namespace {

TEST_F(SetLighting, DrawWrappersDrawNothingUnderTheLightDebugSwitch) {
    CRasterTarget target(64, 48, 32);
    setClipWindow(0, 0, 63, 47);
    const int32_t corners[3][3] = {{-2560, -2560, 2560}, {2560, -2560, 2560}, {0, 2560, 2560}};
    struct {
        SPolyPrefix prefix;
        int32_t index[3];
    } poly = {};
    poly.prefix.count = 3;
    for (int k = 0; k < 3; ++k) {
        projectPointToVertex(k, corners[k]);
        poly.index[k] = k;
    }
    const auto* record = reinterpret_cast<const SPolyRecord*>(&poly);
    const int debug = gGame.lightDebug;
    gRenderer->setColor(255, 255, 255);
    gGame.lightDebug = 1;
    EXPECT_EQ(gSet->drawFlatPolygon(record), 0);
    EXPECT_FALSE(gSet->isPolygonVisible(record));
    EXPECT_EQ(target.pixel(32, 24), 0u);
    gGame.lightDebug = 0;
    EXPECT_TRUE(gSet->isPolygonVisible(record));
    gSet->drawFlatPolygon(record);
    gGame.lightDebug = debug;
    EXPECT_NE(target.pixel(32, 24) & 0xFFFFFF, 0u);
}

} // namespace

namespace {

// Products of 16.16 values are taken in 64 bits: a colour scale of 4.0 on a full channel, and a static
// pass ratio whose colour shifted left passes 2^31, still come out at full.
TEST_F(SetLighting, LargeFixedPointProductsDoNotWrap) {
    const int32_t p[3] = {0, 0, 0};
    gSet->setColorScale(4 * kOne, 4 * kOne, 4 * kOne);
    gSet->lightVertexColor(p, nullptr, 5, 1);
    EXPECT_EQ(vertex(5).shade, 0xFFFF);
    gSet->setColorScale(kOne, kOne, kOne);
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    gSetViewCamera.ambient = 0xC000; // 0xC000 << 16 is past INT32_MAX
    gSet->staticPassActive = 1;
    gSet->lightVertexColor(p, nullptr, 5, 0);
    EXPECT_EQ(vertex(5).green, 0xFFFF); // the colour over the light that reaches it: 1.0, at most 0xFFFF
}

// The selection is made at the first query after a frame is set and kept until the next frame: a light
// listed in between is not seen until then.
TEST_F(SetLighting, LightsAreSelectedAtTheFirstQueryAfterAFrame) {
    const CVector origin(0, 0, 0), boxMin(-1, -1, -1), boxMax(1, 1, 1), angles(0, 0, 0);
    SPointLight first = pointLight({0, 2, 0}, 2 * 256), late = pointLight({0, -2, 0}, 2 * 256);
    gSet->addPointLight(&first);
    gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, nullptr);
    EXPECT_EQ(gLightingFrame.mode, eLightsCulled);
    EXPECT_EQ(gLightingFrame.pointCount, 0); // nothing chosen before a query
    const int32_t p[3] = {0, 0, 0};
    gSet->sumLightAtPoint(p, nullptr);
    EXPECT_EQ(gLightingFrame.mode, eLightsSelected);
    ASSERT_EQ(gLightingFrame.pointCount, 1);
    gSet->addPointLight(&late);
    gSet->sumLightAtPoint(p, nullptr);
    EXPECT_EQ(gLightingFrame.pointCount, 1);
    gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, nullptr);
    gSet->sumLightAtPoint(p, nullptr);
    EXPECT_EQ(gLightingFrame.pointCount, 2);
}

TEST_F(SetLighting, FlatLightingUsesNoNormals) {
    gSet->sunDirection = CVector(0, -1, 0);
    gSet->sunIntensity = 1.0f;
    gSetViewCamera.ambient = 1000;
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    gObjectFog = 321;
    const int32_t points[1][3] = {{0, 0, 0}}, up[1][3] = {{0, kOne, 0}};
    gSet->lightVerticies(1, 0, nullptr, points, 4, up);
    EXPECT_EQ(vertex(0).shade, 0xFFFF); // the sun on the face turned to it, and the ambient
    gSet->flatLighting = 1;
    gSet->lightVerticies(1, 0, nullptr, points, 4, up);
    gSet->flatLighting = 0;
    EXPECT_EQ(vertex(0).shade, 1000); // the ambient alone
    EXPECT_EQ(vertex(0).fog, 321);
}

// A cube of 24 vertices (four a face, with the face's normal) at (10, 0, 0) under an omni light at its
// centre (radius 4, colour 0.25, 0.125, 0), a sun from above at half strength and an ambient of 4096;
// the renderer's light direction is (0, 0, 0), so the ambient's small normal term adds on +x and +z.
TEST_F(SetLighting, ALitCubeUnderAnOmniLightAndTheSun) {
    static const int32_t kNormals[6][3] = {{0, kOne, 0},  {0, -kOne, 0}, {kOne, 0, 0},
                                           {-kOne, 0, 0}, {0, 0, kOne},  {0, 0, -kOne}};
    int32_t points[24][3], normals[24][3];
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2, u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            int32_t* p = points[f * 4 + k];
            p[axis] = kNormals[f][axis] / 256; // +-256: one unit out along the normal
            p[u] = k & 1 ? 256 : -256;
            p[w] = k & 2 ? 256 : -256;
            std::copy(kNormals[f], kNormals[f] + 3, normals[f * 4 + k]);
        }
    }
    C3DSLight omni = omniLight({10, 0, 0}, 4, 0.25f, 0.125f, 0);
    gSetLights.omni[0] = &omni;
    gSetLights.omniCount = 1;
    gSet->sunDirection = CVector(0, -1, 0);
    gSet->sunIntensity = 0.5f;
    gSetViewCamera.ambient = 4096;
    const CVector origin(10, 0, 0), boxMin(-1, -1, -1), boxMax(1, 1, 1), angles(0, 0, 0);
    // Omni colour at the centre: 43690 + 1.332 x colour x 65536 = 65513, 54601, 43690. A face colour is
    // its light sum times that colour, plus the ambient.
    struct Expected {
        int32_t r, g, b;
    };
    const Expected top = {32756 + 4096, 27300 + 4096, 21845 + 4096}; // the sun's 32768
    const Expected lit = {4094 + 4096, 3412 + 4096, 2730 + 4096};    // the ambient's term, 4096
    const Expected dark = {4096, 4096, 4096};                        // the ambient alone
    struct Case {
        float heading;
        Expected faces[6]; // top, bottom, +x, -x, +z, -z (object space)
    };
    const Case cases[] = {
        {0.0f, {top, dark, lit, dark, lit, dark}},
        // A quarter turn: object +z looks along world +x, object +x along world -z.
        {static_cast<float>(M_PI / 2), {top, dark, dark, lit, lit, dark}},
    };
    for (const Case& c : cases) {
        CMatrix turn;
        turn.fromEulerAngles({0, c.heading, 0});
        gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, &turn);
        gSet->lightVerticies(24, 0, nullptr, points, 4, normals);
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                const SRenderVertex& v = vertex(f * 4 + k);
                EXPECT_NEAR(v.shade, c.faces[f].r, 2) << c.heading << " face " << f;
                EXPECT_NEAR(v.green, c.faces[f].g, 2) << c.heading << " face " << f;
                EXPECT_NEAR(v.blue, c.faces[f].b, 2) << c.heading << " face " << f;
            }
    }
}

} // namespace
