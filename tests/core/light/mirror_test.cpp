// Mirrors: the reflection against an independent one, the reflected camera, clipping into the scratch
// slots, and the depth mask of the quad.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "core/camera/camera.h"
#include "core/light/mirror.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"

namespace {

// A 2 x 2 mirror in the plane z = 5 seen by a camera at the origin looking down +z.
class Mirrors : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    CVantorCamera camera;
    SMirror mirror;
    void SetUp() override {
        initSinCosTables(); // fills fixed tables; nothing to restore
        camera.init(240);
        camera.beginScene(0);
        mirror.setCorners({-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5});
        mirror.setup({0, 0, 0}, {0, 0, 0}, 28.0f);
    }
    void TearDown() override { camera.endScene(1); }
    // A polygon of world points as view-space vertices of the reflected camera in slots 100 and up.
    static const SPolyRecord* polygon(const std::vector<CVector>& points) {
        static struct {
            SPolyPrefix prefix;
            int32_t index[40];
        } poly;
        poly.prefix = {0, static_cast<int32_t>(points.size()), {0, 0, 0}, 0};
        gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f); // world points
        int i = 0;
        for (const CVector& p : points) {
            int32_t world[3], view[3];
            p.toFixed(world);
            worldToCamera(world, view);
            SRenderVertex& v = gRenderVertices[100 + i];
            v.x = view[0], v.y = view[1], v.z = view[2];
            poly.index[i] = 100 + i;
            ++i;
        }
        return reinterpret_cast<const SPolyRecord*>(&poly);
    }
};

TEST_F(Mirrors, TheReflectionMatchesAHouseholderReflection) {
    // The plane's unit normal and a point on it, independently: z = 5.
    const Eigen::Vector3d n(0, 0, 1), c(0, 0, 5);
    const Eigen::Matrix3d householder = Eigen::Matrix3d::Identity() - 2.0 * n * n.transpose();
    const CVector points[] = {{3, -2, 9}, {0.5f, 0.25f, 5}, {-7, 4, -1}};
    for (const CVector& p : points) {
        int32_t fixed[3], once[3], twice[3];
        p.toFixed(fixed);
        mirror.reflectPoint(fixed, once);
        mirror.reflectPoint(once, twice);
        const Eigen::Vector3d expected = householder * (Eigen::Vector3d(p.x, p.y, p.z) - c) + c;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(once[a] / 256.0, expected[a], 1.0 / 256) << p.x << " axis " << a;
            EXPECT_NEAR(twice[a], fixed[a], 1) << "an involution";
        }
    }
    const struct { int32_t n[3]; } normals[] = {{{65536, 0, 0}}, {{0, 0, 65536}}, {{0, 46341, 46341}}};
    for (const auto& c2 : normals) {
        int32_t out[3];
        const int32_t at[3] = {256, 512, 1280};
        mirror.reflectNormal(at, c2.n, out);
        const Eigen::Vector3d expected = householder * Eigen::Vector3d(c2.n[0], c2.n[1], c2.n[2]);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(out[a], expected[a], 2) << a;
    }
    // The reflected camera stands behind the mirror and looks back through it.
    EXPECT_FLOAT_EQ(mirror.reflectedPosition.z, 10.0f);
    EXPECT_NEAR(mirror.reflectedMatrix.m[8], -1.0f, 1e-6);
    EXPECT_NEAR(mirror.reflectedMatrix.m[0], 1.0f, 1e-6);
}

TEST_F(Mirrors, ClippingKeepsTheInsideOfTheQuadBeyondTheMirror) {
    const struct {
        const char* what;
        std::vector<CVector> points;
        bool kept;
        int count;
    } cases[] = {
        {"inside", {{-0.2f, -0.2f, 2}, {0.2f, -0.2f, 2}, {0, 0.2f, 2}}, true, 3},
        {"between the eye and the mirror", {{-0.2f, -0.2f, 7}, {0.2f, -0.2f, 7}, {0, 0.2f, 7}}, false, 0},
        {"across one side", {{0, -0.3f, 2}, {4, 0, 2}, {0, 0.3f, 2}}, true, 4},
        {"beside the quad", {{5, 5, 2}, {6, 5, 2}, {5, 6, 2}}, false, 0},
    };
    for (const auto& c : cases) {
        const SPolyRecord* poly = polygon(c.points);
        ASSERT_EQ(mirror.clipPolygon(poly), c.kept) << c.what;
        if (!c.kept) continue;
        const SPolyRecord* clipped = mirror.clippedPolygon();
        EXPECT_EQ(clipped->count, c.count) << c.what;
        for (int i = 0; i < clipped->count; ++i)
            EXPECT_EQ(clipped->indices()[i], kMirrorScratchSlot + i);
    }
    // 27 vertices may gain one per plane in the 32-entry scratch; 28 are not drawn.
    for (const int n : {27, 28}) {
        std::vector<CVector> ring;
        for (int i = 0; i < n; ++i)
            ring.emplace_back(0.1f * std::cos(i * 2 * M_PI / n), 0.1f * std::sin(i * 2 * M_PI / n), 2.0f);
        EXPECT_EQ(mirror.clipPolygon(polygon(ring)), n == 27) << n;
    }
}

TEST_F(Mirrors, TheMaskLiesSixteenTimesFartherThanTheQuad) {
    // The main camera's view again (setup gave the renderer the reflected one).
    setRendererCameraPosition({0, 0, 0});
    gRenderer->setFieldOfView(28.0f);
    setRendererCameraMatrix(CMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setClipping(1);
    mirror.maskZBuffer();
    const double expected = 0x7FFFFFFF / (5.0 * 256) / 16; // the quad's reciprocal depth / 16
    EXPECT_NEAR(target.depth(160, 120), expected, expected * 0.02);
    EXPECT_EQ(target.depth(2, 2), 0u) << "outside the quad";
}

TEST_F(Mirrors, PolygonListsAreClippedToTheGlass) {
    // Lists of slots as the set's draw wrapper hands them on in a mirror view: a triangle behind the glass
    // inside its outline, one off to the side, and one of 28 vertices (more than the clipper takes).
    auto pixels = [this] {
        int lit = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                lit += (target.pixel(x, y) & 0xFFFFFF) != 0;
        return lit;
    };
    auto slots = [](const SPolyRecord* poly, int first) {
        std::vector<uint16_t> list;
        for (int i = 0; i < poly->count; ++i) {
            gRenderVertices[first + i] = gRenderVertices[poly->indices()[i]];
            list.push_back(static_cast<uint16_t>(first + i));
        }
        return list;
    };
    std::vector<CVector> ring;
    for (int i = 0; i < 28; ++i)
        ring.push_back({0.1f * std::cos(i * 0.2244f), 0.1f * std::sin(i * 0.2244f), 2.0f});
    const std::vector<uint16_t> inside =
        slots(polygon({{-0.2f, -0.2f, 2}, {0, 0.2f, 2}, {0.2f, -0.2f, 2}}), 200);
    const std::vector<uint16_t> aside =
        slots(polygon({{3, -0.2f, 2}, {3.2f, 0.2f, 2}, {3.4f, -0.2f, 2}}), 300);
    const std::vector<uint16_t> tooMany = slots(polygon(ring), 400);
    gRenderer->setColor(255, 255, 255);
    struct Case {
        const std::vector<uint16_t>* list;
        bool drawn;
    } cases[] = {{&aside, false}, {&tooMany, false}, {&inside, true}};
    for (const Case& c : cases) {
        const int before = pixels();
        mirror.drawPolygonList(c.list->data(), 1, static_cast<int>(c.list->size()), 0);
        EXPECT_EQ(pixels() > before, c.drawn) << c.list->size() << " vertices from slot " << (*c.list)[0];
    }
}

} // namespace
