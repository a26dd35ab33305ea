// Rigid boxes: the halving of long steps, free fall, the spin limit, a box dropped on a flat floor (its
// first contact step worked by hand) bouncing and going to sleep, the resting-corner count, the state
// block and the contact-point limit.
#include "core/model/box.h"

#include "core/path/world_grid.h"
#include "support/stream/stream.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class Boxes : public ::testing::Test {
  protected:
    void TearDown() override { gWorldGrid.clear(); }
    // A floor at y = 0 over x, z in -30..30.
    void flatFloor() {
        CGeometrySoup floor;
        floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
        floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
        ASSERT_EQ(
            loadGridBytes(gWorldGrid, geometryBytes(floor.triangles,
                                                    SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 3, 8}, {}})),
            "");
    }
};

TEST_F(Boxes, LongStepsAreHalvedAndTheBoxFallsFreelyWithoutAFloor) {
    // n steps of dt from rest fall 32 dt^2 n (n + 1) / 2.
    const struct {
        float dt;
        float drop;
    } cases[] = {
        {0.0125f, 32 * 0.0125f * 0.0125f},    // one step
        {0.03f, 32 * 0.0075f * 0.0075f * 10}, // four of 0.0075
        {0.05f, 32 * 0.0125f * 0.0125f * 10}, // four of 0.0125
        {0.02f, 32 * 0.01f * 0.01f * 3},      // two of 0.01
    };
    for (const auto& c : cases) {
        CBox box;
        box.setup(CVector(0, 500, 0), CVector(0, 0, 0), CVector(1, 1, 1), 5);
        box.simulate(c.dt);
        EXPECT_NEAR(box.position.y, 500 - c.drop, 1e-4f) << c.dt;
        EXPECT_NEAR(box.velocity.y, -32 * c.dt, 1e-5f);
        EXPECT_EQ(box.floorY, -9999.0f);
        EXPECT_EQ(box.active, 1);
    }
}

TEST_F(Boxes, SpinIsLimitedToEightPi) {
    CBox box;
    box.setup(CVector(0, 500, 0), CVector(0, 0, 0), CVector(1, 2, 3), 5);
    const CVector spin(0, 30, 0);
    box.setVelocities(nullptr, &spin);
    box.step(0.01f);
    EXPECT_NEAR(box.angularVelocity.length(), 8 * 3.14159265f, 1e-4f);
    EXPECT_NEAR(box.angles.y, 8 * 3.14159265f * 0.01f, 1e-4f);
}

TEST_F(Boxes, ADroppedBoxBouncesAndSleepsOnTheFloor) {
    flatFloor();
    CBox box;
    box.setup(CVector(0, 0.502f, 0), CVector(0, 0, 0), CVector(1, 1, 1), 5);
    const CVector down(0, -4, 0);
    box.setVelocities(&down, nullptr);
    box.step(0.0125f);
    // By hand: v = -4 - 32 x 0.0125 = -4.4, y = 0.502 - 0.055 = 0.447; the four bottom corners reach -0.053,
    // below the floor: each is put back to 0.5 above it and pushed out by 1.01 x 0.053 = 0.05353. Three or
    // more contacts keep 0.2 of the reflected velocity: the force for the next step is (0.88 + 4.4) m / dt.
    EXPECT_NEAR(box.floorY, 0.0f, 1e-4f);
    EXPECT_NEAR(box.position.y, 0.447f + 0.05353f, 1e-4f);
    EXPECT_NEAR(box.force.y, 5.28f * (5 / 32.0f) / 0.0125f, 1e-2f);
    EXPECT_EQ(box.angularVelocity, CVector(0, 0, 0));
    EXPECT_EQ(box.torque, CVector(0, 0, 0));
    EXPECT_EQ(box.active, 1);
    box.step(0.0125f);
    EXPECT_NEAR(box.velocity.y, 0.48f, 1e-3f); // -4.4 + 5.28 - 0.4: it bounces
    int steps = 0;
    while (box.active && steps < 400) {
        box.simulate(0.05f);
        ++steps;
    }
    EXPECT_EQ(box.active, 0);
    EXPECT_NEAR(box.position.y, 0.5f, 0.1f);
    // Asleep, it does not move.
    const CVector rest = box.position;
    box.simulate(0.05f);
    EXPECT_EQ(box.position, rest);
}

TEST_F(Boxes, SleepNeedsHalfTheCornersOnTheFloor) {
    flatFloor();
    for (int bottom : {3, 4}) {
        CVector points[8];
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) ? 0.5f : -0.5f, z = (i & 2) ? 0.5f : -0.5f;
            points[i] = CVector(x * (i >= 4 ? 0.5f : 1.0f), i < bottom ? -0.5f : 0.5f, z);
        }
        CBox box;
        box.setupN(CVector(0, 0.501f, 0), CVector(0, 0, 0), 8, points, 5);
        const CVector slow(0, -0.5f, 0);
        box.setVelocities(&slow, nullptr);
        box.step(0.01f);
        EXPECT_EQ(box.active, bottom == 3 ? 1 : 0) << bottom;
    }
}

TEST_F(Boxes, TheStateBlockRoundTrips) {
    CBox box;
    box.setup(CVector(1, 2, 3), CVector(0.1f, 0.2f, 0.3f), CVector(0.5f, 1.5f, 2.5f), 8);
    const CVector v(4, 5, 6), w(0.5f, -0.25f, 1);
    box.setVelocities(&v, &w);
    COutStreamMemory out;
    box.save(&out, "\t\t");
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    EXPECT_NE(text.find("\t\tboxVersion\n\t\t1\n\t\tboxStateInfo\n\t\t1.000000,2.000000,3.000000\n"
                        "\t\t0.100000,0.300000,0.200000\n\t\t0.500000,1.500000,2.500000\n\t\t8.000000\n"),
              std::string::npos)
        << text;
    CBox back;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(back.load(&in), 1);
    EXPECT_EQ(back.position, box.position);
    EXPECT_EQ(back.angles, box.angles);
    EXPECT_NEAR(back.mass, box.mass, 1e-6f);
    EXPECT_NEAR((back.localVelocity - box.localVelocity).length(), 0, 1e-4f);
    EXPECT_NEAR((back.velocity - v).length(), 0, 1e-4f);
    EXPECT_EQ(back.angularVelocity, w);
    EXPECT_EQ(back.active, 1);
    EXPECT_EQ(back.scrapeCount, 8);
    // A cut block reads as a failure.
    CInStreamMemory cut(text.data(), static_cast<int>(text.size() / 2));
    CBox partial;
    EXPECT_EQ(partial.load(&cut), 0);
}

TEST_F(Boxes, ContactPointsAndInertia) {
    CVector points[9] = {{0, 0, 0},  {1, 0, 0},  {0, 2, 0}, {0, 0, 3}, {-1, 0, 0},
                         {0, -2, 0}, {0, 0, -3}, {1, 1, 1}, {2, 2, 2}};
    CBox box;
    EXPECT_EQ(fatalTextOf([&] { box.setupN(CVector(0, 0, 0), CVector(0, 0, 0), 9, points, 1); }),
              "CBox::setupN - Too many scrape points");
    box.setupN(CVector(0, 0, 0), CVector(0, 0, 0), 8, points, 32);
    EXPECT_EQ(box.size, CVector(2, 4, 6));
    EXPECT_FLOAT_EQ(box.inertia[0], 1.0f / 12 * (16 + 36));
    // A flat piece (one zero extent) and a stick (two) keep every inertia above zero.
    for (const CVector& size : {CVector(1, 0, 1), CVector(0, 0, 2), CVector(0, 0, 0)}) {
        box.setup(CVector(0, 0, 0), CVector(0, 0, 0), size, 5);
        for (float i : box.inertia)
            EXPECT_GT(i, 0);
        const CVector spin(1, 1, 1);
        box.setVelocities(nullptr, &spin);
        box.torque = CVector(1, 1, 1);
        box.step(0.01f);
        EXPECT_TRUE(std::isfinite(box.angularVelocity.length()));
    }
}

} // namespace
