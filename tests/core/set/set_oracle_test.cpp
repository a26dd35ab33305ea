// The set's grid queries against brute force over the writer's own triangle soup: the same fraction (or
// floor height) and, where no other triangle ties, the same normal and ground type.
#include "core/path/triangle.h"
#include "tests/core/set/set_fakes.h"

#include <cmath>
#include <random>

namespace {

// Reference answers come from testing every soup triangle in turn, with no grid involved. The two
// vectors are filled in step, so the index that segment reports picks both the normal and the
// ground type of the answering triangle.
struct Brute {
    std::vector<CVantorTriangle> triangles;
    std::vector<uint8_t> types;
    explicit Brute(const CGeometrySoup& soup) {
        for (const SSoupTriangle& s : soup.triangles) {
            CVantorTriangle t;
            t.setTriangle(s.corner[0], s.corner[1], s.corner[2]);
            triangles.push_back(t);
            types.push_back(s.groundType);
        }
    }
    // Nearest fraction in [0, 1] (2 for none), the answering triangle and whether another one ties.
    float segment(const CVector& s, const CVector& d, int* which, bool* tie) const {
        float best = 2.0f;
        *which = -1;
        *tie = false;
        for (size_t i = 0; i < triangles.size(); ++i) {
            const float t = triangles[i].intersectSegment(s, d);
            if (t < 0.0f || t > 1.0f) continue;
            // Hits arrive in soup order, not by distance, so ties are judged here against the best
            // so far and again when a nearer hit takes over. Hits at 0.5, 0.5 and 0.3 set tie on
            // the second and clear it on the third, since 0.5 - 0.3 is far above 1e-5.
            if (std::fabs(t - best) < 1e-5f) *tie = true;
            if (t < best) {
                *tie = best - t < 1e-5f;
                best = t, *which = int(i);
            }
        }
        // With no hit this is still 2 and which is -1, so a caller must test the fraction before
        // indexing with which.
        return best;
    }
};

} // namespace

TEST_F(SetQueries, GridAnswersAsBruteForceOverTheSoup) {
    const CGeometrySoup soup = randomSoup(400, {0, 0, 0}, {40, 20, 40}, 1234);
    SGeometryGrid g;
    g.origin = CVector(-3, -2, -1);
    g.cubeSize = CVector(5, 4, 6);
    g.count[0] = 10, g.count[1] = 7, g.count[2] = 8;
    loadGrid(soup, g);
    const Brute brute(soup);
    gSet->ignoreAllActors();
    gSet->defaultGroundType = 4;
    std::mt19937 random(99);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    // The grid spans x -3 to 47, y -2 to 26 and z -1 to 47 (in x, 10 cubes of 5 from -3), so some
    // points lie outside it and those queries are compared too.
    auto point = [&] { return CVector(uniform(-8, 48), uniform(-6, 26), uniform(-8, 48)); };

    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const CVector s = point();
        // Short and long segments.
        const CVector e = i % 2 ? point() : s + CVector(uniform(-6, 6), uniform(-6, 6), uniform(-6, 6));
        int which;
        bool tie;
        const float expected = brute.segment(s, e - s, &which, &tie);
        const float t = gSet->traceRay(s, e);
        if (expected > 1.0f) {
            ASSERT_EQ(t, 1.01f) << i;
            continue;
        }
        ++hits;
        ASSERT_EQ(t, expected) << i;
        EXPECT_EQ(gSet->ray.hitPoint, s + (e - s) * t);
        if (!tie) {
            // The ray reports the triangle's normal reversed. The ground type is compared as
            // stored, whereas the floor queries below expect defaultGroundType in place of a
            // stored 0.
            EXPECT_EQ(gSet->ray.hitNormal, -brute.triangles[which].normal) << i;
            EXPECT_EQ(gSet->ray.groundType, brute.types[which]) << i;
        }
        EXPECT_EQ(gSet->isSegmentBlocked(s, e), 1) << i;
    }
    EXPECT_GT(hits, 400);

    int floors = 0;
    for (int i = 0; i < 3000; ++i) {
        const CVector p = point();
        if (i % 2) {
            int which;
            bool tie;
            // The probe starts 2 above the point and drops 12, ending at p.y - 10. A fraction of
            // 0.5 puts the floor at p.y + 2 - 6 = p.y - 4, and a miss returns the probe's end with
            // ground type 1.
            const float f = brute.segment(p + CVector(0, 2, 0), {0, -12, 0}, &which, &tie);
            const float h = gSet->getFloorHeight(p, 0.0f);
            if (f > 1.0f) {
                EXPECT_EQ(h, p.y - 10.0f);
                EXPECT_EQ(gSet->ray.groundType, 1);
                continue;
            }
            ++floors;
            EXPECT_NEAR(h, p.y + 2.0f - 12.0f * f, 1e-5f) << i;
            if (!tie) {
                const int type = brute.types[which] ? brute.types[which] : 4;
                EXPECT_EQ(gSet->ray.groundType, type) << i;
                EXPECT_EQ(gSet->ray.hitNormal, -brute.triangles[which].normal) << i;
            }
        } else {
            const CVector q = p + CVector(0, 2, 0);
            // With a radius, one running height is handed through all the triangles. It starts at
            // -1e30 so that a point with no floor fails the range check below and is skipped.
            float expected = -1e30f;
            for (const CVantorTriangle& t : brute.triangles)
                t.raiseFloorHeight(q, 1.5f, &expected);
            const float h = gSet->getFloorHeight(p, 1.5f);
            if (expected < p.y - 10.0f || expected > q.y) continue; // outside the probed range
            ++floors;
            EXPECT_NEAR(h, expected, 1e-5f) << i;
        }
    }
    EXPECT_GT(floors, 250);

    int contacts = 0;
    for (int i = 0; i < 3000; ++i) {
        const CVector p = point();
        const float angle = uniform(0, 6.2832f), length = i % 3 ? 1.0f : uniform(0, 12);
        const float dx = std::cos(angle) * length, dz = std::sin(angle) * length;
        SCylinderSweep r;
        initCylinderSweep(&r, p.x, p.z, dx, dz, 1.5f, p.y, p.y + 6.0f);
        r.normal = CVector(0, 0, 0);
        // The same record passes through all the triangles, so r ends with the fraction the grid's
        // sweep must match exactly.
        for (const CVantorTriangle& t : brute.triangles)
            t.sweepCylinder(&r);
        const float f = gSet->sweepCylinder(p.x, p.z, dx, dz, 1.5f, p.y, p.y + 6.0f);
        ASSERT_EQ(f, r.fraction) << i;
        if (f > 1.0f) continue;
        ++contacts;
        // Without a second triangle touching at nearly the same fraction, the same contact normal.
        int touching = 0;
        for (const CVantorTriangle& t : brute.triangles) {
            SCylinderSweep alone;
            initCylinderSweep(&alone, p.x, p.z, dx, dz, 1.5f, p.y, p.y + 6.0f);
            t.sweepCylinder(&alone);
            if (alone.fraction <= 1.0f && alone.fraction - f < 1e-4f) ++touching;
        }
        if (touching == 1) {
            // The sweep record's normal need not have unit length, so it is scaled before the
            // comparison.
            const CVector n = r.normal * (1.0f / r.normal.length());
            EXPECT_NEAR(gSet->ray.hitNormal.x, n.x, 1e-5f) << i;
            EXPECT_NEAR(gSet->ray.hitNormal.z, n.z, 1e-5f) << i;
        }
    }
    EXPECT_GT(contacts, 300);
}
