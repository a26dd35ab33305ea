// The particle base: launch, gravity, the solid-cell test against the fixture room, the 80 % stop, the
// 0.7 bounce, the hit-fraction bounds and the life clamp; the base refuses to draw.
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/particle/particle.h"
#include "core/path/world_grid.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/fire_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Particles : public ::testing::Test {
  protected:
    float savedTime = gGame.frameTime;
    void SetUp() override {
        ASSERT_EQ(loadFireRoom(), "");
        gGame.frameTime = 1.0f / 30.0f;
        setRandomSeed(1234);
    }
    void TearDown() override {
        gGame.frameTime = savedTime;
        gWorldGrid.clear();
    }
};

// A particle that dies on any hit, to see the base answer.
class Dying : public CParticle {};
// One that bounces.
class Bouncing : public CParticle {
  public:
    int hits = 0;
    CVector lastNormal{0, 0, 0};
    int hitSurface(const CVector& n) override {
        ++hits;
        lastNormal = n;
        return 0;
    }
};

TEST_F(Particles, WithoutAVelocityItRisesAtSpeed10BetweenFortyFiveDegreesAndStraightUp) {
    for (int i = 0; i < 50; ++i) {
        Dying p;
        EXPECT_EQ(p.life, 0.0f); // dead until started
        p.init({0, 4, 0}, nullptr);
        EXPECT_NEAR(p.velocity.length(), 10.0f, 1e-4f);
        EXPECT_GE(p.velocity.y, 10.0f * std::sqrt(0.5f) - 1e-4f);
        EXPECT_EQ(p.acceleration, CVector(0, -32, 0));
        EXPECT_EQ(p.life, 5.0f);
    }
    // Launched straight up at 10 it is back at its height after about 2 x 10 / 32 = 0.625 s. Stepped at
    // 1/30 s with the new velocity, its height after n steps is (10 n - 32 n (n + 1) / 60) / 30, first
    // at or below 0 for n = 18.
    Dying p;
    const CVector up(0, 10, 0);
    p.init({0, 4, 0}, &up);
    int frames = 0;
    do {
        p.process();
        ++frames;
    } while (p.position.y > 4.0f && frames < 100);
    EXPECT_EQ(frames, 18);
}

TEST_F(Particles, AFloorHitStopsAtEightyPercentAndLeavesAtSevenStraightUp) {
    Bouncing p;
    const CVector down(0, -10, 0);
    p.init({0.5f, 0.2f, 0.5f}, &down);
    p.acceleration = CVector(0, 0, 0);
    p.process();
    // The step ends at y = 0.2 - 1/3, inside the floor; the floor is met at t = 0.6, and the particle
    // stops at 0.8 of that: y = 0.2 - 0.6 x 0.8 / 3 = 0.04.
    EXPECT_EQ(p.hits, 1);
    EXPECT_EQ(p.lastNormal, CVector(0, 1, 0));
    EXPECT_NEAR(p.position.y, 0.04f, 1e-4f);
    EXPECT_NEAR(p.velocity.y, 7.0f, 1e-4f);
    EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);
    EXPECT_GT(p.life, 0.0f);

    Dying d;
    d.init({0.5f, 0.2f, 0.5f}, &down);
    d.process();
    EXPECT_EQ(d.life, 0.0f); // the base's answer ends it
}

TEST_F(Particles, AnObliqueWallHitMirrorsTheVelocityScaledBy07) {
    Bouncing p;
    const CVector v(3, 0, 12);
    p.init({0.5f, 4.0f, 11.8f}, &v);
    p.acceleration = CVector(0, 0, 0);
    p.process();
    ASSERT_EQ(p.hits, 1);
    EXPECT_NEAR(p.velocity.x, 2.1f, 1e-4f);
    EXPECT_NEAR(p.velocity.z, -8.4f, 1e-4f);
}

TEST_F(Particles, OnlyFractionsFrom0UpToBelow1AreHits) {
    const CVector down(0, -10, 0);
    // Ending exactly on the floor (t = 1) after a step that started in a solid cell: no hit.
    Bouncing touching;
    touching.init({0.5f, 10.0f / 30.0f, 0.5f}, &down);
    touching.acceleration = CVector(0, 0, 0);
    touching.inSolid = 1;
    touching.process();
    EXPECT_EQ(touching.hits, 0);
    EXPECT_EQ(touching.velocity, down);
    // Starting on the floor (t = 0) and moving into it: a hit where it stands.
    Bouncing onFloor;
    onFloor.init({0.5f, 0.0f, 0.5f}, &down);
    onFloor.acceleration = CVector(0, 0, 0);
    onFloor.process();
    EXPECT_EQ(onFloor.hits, 1);
    EXPECT_NEAR(onFloor.position.y, 0.0f, 1e-5f);
    // Flying through free cells only is never tested.
    Bouncing free;
    const CVector side(10, 0, 0);
    free.init({-5, 4, 0}, &side);
    for (int i = 0; i < 10; ++i)
        free.process();
    EXPECT_EQ(free.hits, 0);
}

TEST_F(Particles, LifeCountsDownAndNeverGoesBelowZero) {
    const struct {
        float life, dt, expected;
    } cases[] = {{0.01f, 0.033f, 0.0f}, {1.0f, 0.25f, 0.75f}, {0.25f, 0.25f, 0.0f}};
    for (const auto& c : cases) {
        Dying p;
        const CVector still(0, 0, 0);
        p.init({0, 8, 0}, &still);
        p.life = c.life;
        gGame.frameTime = c.dt;
        p.process();
        EXPECT_FLOAT_EQ(p.life, c.expected) << c.life << " " << c.dt;
        const CVector before = p.position;
        if (p.life == 0.0f) {
            p.process(); // a dead particle does not move
            EXPECT_EQ(p.position, before);
        }
    }
}

TEST_F(Particles, TheBaseRefusesToDraw) {
    Dying p;
    EXPECT_EQ(fatalTextOf([&] { p.render(); }), "Base class shouldn't render");
}

} // namespace
