// The world triangle: plane convention, one-sided segment, floor and cylinder-sweep tests.
#include "core/path/triangle.h"
#include "tests/fixtures/geometry_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CVantorTriangle make(const CVector& a, const CVector& b, const CVector& c) {
    CVantorTriangle t;
    t.setTriangle(a, b, c);
    return t;
}

CVantorTriangle fromSoup(const SSoupTriangle& s) {
    return make(s.corner[0], s.corner[1], s.corner[2]);
}

// A level floor facing up at height y, corners far around the origin.
CVantorTriangle floorAt(float y) {
    CGeometrySoup s;
    s.addFloor({-50, y, -50}, {50, y, -50}, {0, y, 60});
    return fromSoup(s.triangles[0]);
}

// A wall in the plane x = 5 facing -x, from y0 to y1, z from -5 to 5 (one triangle covering z -5..5 near y).
CVantorTriangle wallAtX5(float y0, float y1) {
    CGeometrySoup s;
    s.addFacing({5, y0, -50}, {5, y0, 50}, {5, y1, 0}, {0, 0, 0});
    return fromSoup(s.triangles[0]);
}

} // namespace

TEST(WorldTriangle, PlaneConventionAndDominantAxis) {
    // (P1 - P0) x (P2 - P1) = (1,0,0) x (0,0,1) = (0,-1,0) is the front; the stored normal is its opposite.
    const CVantorTriangle t = make({0, 0, 0}, {1, 0, 0}, {1, 0, 1});
    EXPECT_EQ(t.normal, CVector(0, 1, 0));
    EXPECT_EQ(t.d, 0.0f);
    EXPECT_EQ(t.dominantAxis, 1);
    const CVantorTriangle raised = make({0, 3, 0}, {1, 3, 0}, {1, 3, 1});
    EXPECT_FLOAT_EQ(raised.d, -3.0f);

    struct Case {
        CVector a, b, c;
        int axis;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, 0},   // plane x = 0
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 2},   // plane z = 0
        {{0, 0, 0}, {1, -1, 0}, {1, -1, 1}, 2}, // normal along (1,1,0): x and y tie, z wins
        {{0, 0, 0}, {1, 0, -1}, {1, 1, -1}, 2}, // (1,0,1): x and z tie
        {{0, 0, 0}, {0, 1, -1}, {1, 1, -1}, 2}, // (0,1,1): y and z tie
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2},   // (1,1,1): all tie
        {{0, 0, 0}, {1, 2, 0}, {1, 2, 1}, 0},   // x strictly largest
    };
    for (const Case& c : cases) {
        const CVantorTriangle tri = make(c.a, c.b, c.c);
        EXPECT_EQ(tri.dominantAxis, c.axis) << tri.normal.x << " " << tri.normal.y << " " << tri.normal.z;
        EXPECT_NEAR(tri.normal.length(), 1.0f, 1e-6f);
    }
}

TEST(WorldTriangle, SegmentFromFrontOnlyWithEndsInclusive) {
    const CVantorTriangle floor = floorAt(0);
    EXPECT_FLOAT_EQ(floor.intersectSegment({0, 4, 0}, {0, -8, 0}), 0.5f);
    EXPECT_EQ(floor.intersectSegment({0, 0, 0}, {0, -8, 0}), 0.0f); // starts on the plane
    EXPECT_EQ(floor.intersectSegment({0, 8, 0}, {0, -8, 0}), 1.0f); // ends on it
    EXPECT_EQ(floor.intersectSegment({0, 8, 0}, {0, -7.9f, 0}), -1.0f);
    EXPECT_EQ(floor.intersectSegment({0, -4, 0}, {0, 8, 0}), -1.0f);   // from behind
    EXPECT_EQ(floor.intersectSegment({0, 4, 0}, {8, 0, 0}), -1.0f);    // parallel
    EXPECT_EQ(floor.intersectSegment({200, 4, 0}, {0, -8, 0}), -1.0f); // beside the triangle
    // A slanted ray: enters at x = 2 of a run from x 0 to 4.
    EXPECT_FLOAT_EQ(floor.intersectSegment({0, 2, 0}, {4, -4, 0}), 0.5f);
}

TEST(WorldTriangle, DegenerateTriangleIsInvisible) {
    const CVantorTriangle t = make({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(t.normal, CVector(0, 0, 0));
    EXPECT_EQ(t.intersectSegment({1, 1, 0}, {0, -2, 0}), -1.0f);
    float h = -1e30f;
    EXPECT_EQ(t.raiseFloorHeight({1, 1, 0}, 1.0f, &h), 0);
    SCylinderSweep sweep;
    initCylinderSweep(&sweep, 0, -3, 0, 6, 1, -1, 1);
    t.sweepCylinder(&sweep);
    EXPECT_EQ(sweep.fraction, 1.01f);
}

TEST(WorldTriangle, FloorTestOnLevelAndSlopedFaces) {
    float h = -1e30f;
    EXPECT_EQ(floorAt(0).raiseFloorHeight({0, 1, 0}, 0.5f, &h), 1);
    EXPECT_EQ(h, 0.0f);
    h = 5.0f; // already higher: not raised
    EXPECT_EQ(floorAt(0).raiseFloorHeight({0, 1, 0}, 0.5f, &h), 0);
    EXPECT_EQ(h, 5.0f);
    h = -1e30f; // the whole face above the point
    EXPECT_EQ(floorAt(2).raiseFloorHeight({0, 1, 0}, 0.5f, &h), 0);
    h = -1e30f; // seen from below (a ceiling) it carries nothing
    CGeometrySoup ceiling;
    ceiling.addCeiling({-50, 0, -50}, {50, 0, -50}, {0, 0, 60});
    EXPECT_EQ(fromSoup(ceiling.triangles[0]).raiseFloorHeight({0, 1, 0}, 0.5f, &h), 0);

    // Slopes rising along +x at 70 and 71 degrees; the front normal's y is cos of the angle.
    for (float degrees : {70.0f, 71.0f}) {
        const float rise = std::tan(degrees * 3.14159265f / 180.0f);
        CGeometrySoup s;
        s.addFloor({-10, -10 * rise, -20}, {10, 10 * rise, -20}, {0, 0, 30});
        const CVantorTriangle slope = fromSoup(s.triangles[0]);
        float height = -1e30f;
        const int raised = slope.raiseFloorHeight({0, 10, 0}, 0.5f, &height);
        if (degrees == 70.0f) {
            EXPECT_EQ(raised, 1);
            // The highest point on the circle lies 0.5 uphill.
            EXPECT_NEAR(height, 0.5f * rise, 1e-4f);
        } else {
            EXPECT_EQ(raised, 0);
        }
    }
}

TEST(WorldTriangle, FloorCornerInsideRadiusAboveThePoint) {
    CGeometrySoup s;
    s.addFloor({0.2f, 1, 0}, {10, -1, 0}, {0, -1, 10});
    float h = -1e30f;
    EXPECT_EQ(fromSoup(s.triangles[0]).raiseFloorHeight({0, 0, 0}, 0.5f, &h), 1);
    EXPECT_EQ(h, 1.0f);
}

TEST(WorldTriangle, SweepAgainstWalls) {
    struct Case {
        const char* what;
        float wallBottom, wallTop;
        float x;  // cylinder axis start
        float dx; // move along x
        float expected;
    } cases[] = {
        {"wall through the top plane", 0, 10, 0, 10, 0.4f},
        {"wall through the bottom plane", -5, 3, 0, 10, 0.4f},
        {"wall wholly within the height", 2.5f, 3.5f, 0, 10, 0.4f},
        {"wall above the cylinder", 4, 10, 0, 10, 1.01f},
        {"wall below the cylinder", -5, 2, 0, 10, 1.01f},
        {"move stops short", 0, 10, 0, 3.9f, 1.01f},
        {"already reaching in", 0, 10, 4.5f, 2, 0.0f},
        {"moving away", 0, 10, 0, -10, 1.01f},
        {"zero-length move", 0, 10, 4.5f, 0, 1.01f},
    };
    for (const Case& c : cases) {
        SCylinderSweep sweep;
        initCylinderSweep(&sweep, c.x, 0, c.dx, 0, 1.0f, 2.0f, 4.0f);
        wallAtX5(c.wallBottom, c.wallTop).sweepCylinder(&sweep);
        EXPECT_NEAR(sweep.fraction, c.expected, 1e-5f) << c.what;
        if (sweep.fraction <= 1.0f) {
            EXPECT_LT(sweep.normal.x, 0.0f) << c.what;
            EXPECT_NEAR(sweep.normal.z, 0.0f, 1e-5f) << c.what;
            EXPECT_EQ(sweep.normal.y, 0.0f) << c.what;
        }
    }
    // The same wall seen from its back: a cylinder coming from +x passes through.
    SCylinderSweep sweep;
    initCylinderSweep(&sweep, 10, 0, -10, 0, 1.0f, 2.0f, 4.0f);
    wallAtX5(0, 10).sweepCylinder(&sweep);
    EXPECT_EQ(sweep.fraction, 1.01f);
    // Zero move: no direction.
    initCylinderSweep(&sweep, 1, 2, 0, 0, 1, 0, 1);
    EXPECT_EQ(sweep.dirX, 0.0f);
    EXPECT_EQ(sweep.dirZ, 0.0f);
}

TEST(WorldTriangle, SweepMeetsAWallEndAsAPoint) {
    // A short wall at x = 5 spanning z 2..4 facing -x; a cylinder of radius 1 moving along z = 0 in +x
    // passes 1 beside its end at z = 2... only touches the end point (5, 2) when within the radius.
    CGeometrySoup s;
    s.addFacing({5, 0, 1.5f}, {5, 0, 4}, {5, 10, 1.5f}, {0, 5, 2.75f});
    s.addFacing({5, 10, 1.5f}, {5, 0, 4}, {5, 10, 4}, {0, 5, 2.75f});
    SCylinderSweep sweep;
    initCylinderSweep(&sweep, 0, 1, 10, 0, 1.0f, 2.0f, 4.0f);
    for (const SSoupTriangle& t : s.triangles)
        fromSoup(t).sweepCylinder(&sweep);
    // The circle centred on z = 1 meets the point (5, 1.5) when its centre is at x = 5 - sqrt(0.75).
    EXPECT_NEAR(sweep.fraction, (5.0f - std::sqrt(0.75f)) / 10.0f, 1e-5f);
}
