// Stairs: the strips under each step's top edge for the set's floor query, the rays that pass, the custom
// ray against an independent segment-triangle routine, the sweep, and the step count limited at loading.
#include "core/actor/property_io.h"
#include "core/items/stairs.h"
#include "core/path/world_grid.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/test_character.h"
#include "tests/core/items/mover_world.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/mover_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

class Stairs : public MoverWorld {
  protected:
    void TearDown() override {
        gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        MoverWorld::TearDown();
    }
};

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Moller and Trumbore's segment-triangle test in doubles, front side only (counter-clockwise seen from the
// front of (a, b, c) as the stairs build them): the fraction, or -1; `margin` the least barycentric
// distance from an edge.
double mollerTrumbore(const CVector& s, const CVector& d, const CVector& a, const CVector& b,
                      const CVector& c, double* margin) {
    const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double dd[3] = {d.x, d.y, d.z};
    const double p[3] = {dd[1] * e2[2] - dd[2] * e2[1], dd[2] * e2[0] - dd[0] * e2[2],
                         dd[0] * e2[1] - dd[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (det <= 1e-12) return -1.0;
    const double tv[3] = {s.x - a.x, s.y - a.y, s.z - a.z};
    const double u = (tv[0] * p[0] + tv[1] * p[1] + tv[2] * p[2]) / det;
    const double q[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                         tv[0] * e1[1] - tv[1] * e1[0]};
    const double v = (dd[0] * q[0] + dd[1] * q[1] + dd[2] * q[2]) / det;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    *margin = std::min({u, v, 1.0 - u - v});
    if (u < 0.0 || v < 0.0 || u + v > 1.0 || t < 0.0 || t > 1.0) return -1.0;
    return t;
}

} // namespace

TEST_F(Stairs, FloorHeightsUnderAStepsTopEdge) {
    CStairs* s = add<CStairs>("Stairs", {0, 0, 0});
    s->setup();
    // Under step 3 (rise 1, run 1) its strip climbs from 2.5 at z 2.7 to 3.0 at z 3.0.
    struct Case {
        float z, height;
    } cases[] = {{2.7f, 2.5f}, {2.775f, 2.625f}, {2.85f, 2.75f}, {2.925f, 2.875f}, {3.0f, 3.0f}};
    for (const Case& c : cases) {
        const float h = s->customGetFloorHeight({0.5f, 5.0f, c.z}, 0.0f, -100.0f);
        EXPECT_NEAR(h, c.height, 1e-5f) << c.z;
    }
    // Between the strips nothing raises the height.
    EXPECT_EQ(s->customGetFloorHeight({0, 5, 2.5f}, 0.0f, -100.0f), -100.0f);
    EXPECT_EQ(s->customGetFloorHeight({1.6f, 5, 2.85f}, 0.0f, -100.0f), -100.0f); // beside the stairs

    // Through the set's floor query: the stairs stand at (10, 2, 20), so the strips are placed there.
    s->position = CVector(10, 2, 20);
    gSet->buildCollisionActorList();
    gSet->resetRaytraceState();
    const float h = gSet->getFloorHeight({10.5f, 6.0f, 22.85f}, 0.0f);
    EXPECT_NEAR(h, 4.75f, 1e-5f);
    EXPECT_EQ(gSet->ray.hitActor, s);
}

TEST_F(Stairs, OnlyFloorAndMovementQueriesSeeThem) {
    CStairs s;
    for (int kind = 0; kind <= 3; ++kind) {
        SCollisionInfo info;
        info.rayType = kind;
        EXPECT_EQ(s.getCollisionInfo(&info), kind == 0 ? eCollisionCustom : eCollisionNone) << kind;
    }
    EXPECT_EQ(s.render(), 0);
    const CBoundingBox3D box = s.getLocalBox();
    EXPECT_EQ(box.min, CVector(-1.5f, 0, 0));
    EXPECT_EQ(box.max, CVector(1.5f, 5, 5));
}

TEST_F(Stairs, TheCustomRayAgreesWithMollerTrumbore) {
    CStairs s;
    s.setup();
    // The default strip's front normal.
    CVector normal;
    const float t = s.customRayIntersect({0, 1.5f, 0.5f}, {0, -1, 0.4f}, &normal);
    EXPECT_GT(t, 0.0f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.y, 0.514f, 1e-3f);
    EXPECT_NEAR(normal.z, -0.857f, 1e-3f);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-2.0f, 2.0f), y(-0.5f, 5.5f), z(-0.5f, 5.5f);
    int hits = 0;
    for (int n = 0; n < 10000; ++n) {
        const CVector start{x(random), y(random), z(random)}, end{x(random), y(random), z(random)};
        const CVector d = end - start;
        double best = -1.0, margin = 1.0;
        for (int i = 1; i <= s.count; ++i) {
            const float h = 0.5f * s.width, yy = static_cast<float>(i), zz = static_cast<float>(i);
            const CVector a{-h, yy, zz}, b{h, yy, zz}, c{h, yy - 0.5f, zz - 0.3f},
                e{-h, yy - 0.5f, zz - 0.3f};
            for (const auto& tri : {std::array<CVector, 3>{a, b, c}, std::array<CVector, 3>{a, c, e}}) {
                double m = 1.0;
                const double f = mollerTrumbore(start, d, tri[0], tri[1], tri[2], &m);
                if (std::fabs(m) < 1e-4) margin = 0.0; // too near an edge to call
                if (f >= 0.0 && (best < 0.0 || f < best)) best = f;
            }
        }
        if (margin == 0.0) continue;
        CVector out;
        const float got = s.customRayIntersect(start, d, &out);
        if (best < 0.0) {
            EXPECT_EQ(got, 1.01f) << n;
        } else {
            ++hits;
            EXPECT_NEAR(got, best, 1e-5) << n;
            EXPECT_LT(dot(out, d), 0.0f) << n; // the front faces the segment
        }
    }
    EXPECT_GT(hits, 500);
}

TEST_F(Stairs, TheSweepMeetsTheStripsFromTheFront) {
    CStairs s;
    s.setup();
    // A cylinder walking up the stairs along +z at the height of step 2's strip meets it.
    SCylinderSweep sweep;
    initCylinderSweep(&sweep, 0, 0, 0, 4, 0.5f, 1.6f, 3.0f);
    s.customIntersectCylinderXZ(&sweep);
    EXPECT_LT(sweep.fraction, 1.0f);
    EXPECT_LT(sweep.normal.z, 0.0f);
    // Beside the stairs: nothing.
    initCylinderSweep(&sweep, 3, 0, 0, 4, 0.5f, 1.6f, 3.0f);
    s.customIntersectCylinderXZ(&sweep);
    EXPECT_EQ(sweep.fraction, 1.01f);
}

TEST_F(Stairs, TheStepCountIsLimitedWhenLoaded) {
    struct Case {
        int count, kept;
        bool line;
    } cases[] = {{0, 0, false}, {20, 20, false}, {21, 20, true}, {5000, 20, true}, {-3, 0, true}};
    for (const Case& c : cases) {
        SStairsText w;
        w.count = c.count;
        w.rise = 0.5f;
        CStairs s;
        gConsole->clear();
        // Versions 1 and 2 carry the same rows.
        for (int version : {1, 2}) {
            CStairs::loadedVersion = version;
            loadText(s, writeStairsBlock(w));
            EXPECT_EQ(s.count, c.kept) << c.count;
            EXPECT_EQ(s.rise, 0.5f);
        }
        setLoadedVersionsToCurrent();
        EXPECT_EQ(consoleShows("steps limited"), c.line) << c.count;
        s.setup();
        if (!c.line) EXPECT_EQ(saveText(s), writeStairsBlock(w));
    }
}

// A character walking into the stairs from the floor in front climbs them step by step through its own
// floor and collision queries.
TEST_F(Stairs, ACharacterWalkingIntoThemClimbs) {
    CGeometrySoup floor;
    floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    ASSERT_EQ(loadGridBytes(gWorldGrid,
                            geometryBytes(floor.triangles, {{-32, -16, -32}, {8, 8, 8}, {8, 4, 8}, {}})),
              "");
    CStairs* s = add<CStairs>("Stairs", {0, 0, 0});
    s->rise = 0.5f;
    s->count = 8;
    s->setup();
    addHero("Hero", {8, 0, 0}); // keeps the walker active
    CTestWalker* walker = add<CTestWalker>("Walker", {0, 0, -2});
    walker->radius = 0.5f;
    walker->stepHeight = 0.6f;
    walker->collisionTop = 6.0f;
    gSet->buildCollisionActorList();
    float highest = 0.0f;
    for (int i = 0; i < 150 && walker->position.z < 7.5f; ++i) {
        walker->speedVector = CVector(0, 0, 2);
        frame({walker});
        highest = std::max(highest, walker->position.y);
    }
    // On the last strip's run: 8 steps of 0.5.
    EXPECT_GT(walker->position.z, 7.0f);
    EXPECT_NEAR(highest, 4.0f, 0.5f);
    gWorldGrid.clear();
}
