// Drips and anvils in the fixture room (floor at y 0): the wait and dropNow, the fall and its landing
// height, shake and sound only when drawn, the pieces, hanging again, damage to characters below on every
// falling frame, and the anvil restarting above the hero on each frame of its condition.
#include "core/actor/damage_info.h"
#include "core/items/drip.h"
#include "core/path/world_grid.h"
#include "tests/core/items/scenery_world.h"
#include "tests/fixtures/fire_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A character that records the blows it takes.
class CBoxMan : public CBoxHero {
  public:
    std::vector<SDamageInfo> hits;
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
};

struct SDripLog {
    int shakes = 0;
    std::vector<CVector> smoke;
    std::vector<CVector> rockPoints, rockVelocities;
};
SDripLog gLog;

using CRecordingDrip = CSoundRecording<CDrip>;

class Drips : public SceneryWorld {
  protected:
    void SetUp() override {
        SceneryWorld::SetUp();
        ASSERT_EQ(loadFireRoom(), "");
        gLog = {};
        gDripWorld = {[](float a, float b, float c, float d) {
                          EXPECT_EQ(a, 100.0f);
                          EXPECT_EQ(b, 0.0f);
                          EXPECT_EQ(c, 0.0f);
                          EXPECT_EQ(d, 1.0f);
                          ++gLog.shakes;
                      },
                      [](const CVector& p, float size, int shade) {
                          EXPECT_EQ(size, 0.5f);
                          EXPECT_EQ(shade, 0xFFFF);
                          gLog.smoke.push_back(p);
                      },
                      [](const CVector& p, const CVector& v, CKeyFramedModel* model) {
                          EXPECT_NE(model, nullptr);
                          gLog.rockPoints.push_back(p);
                          gLog.rockVelocities.push_back(v);
                      }};
    }
    void TearDown() override {
        gDripWorld = defaultDripWorldHooks();
        gWorldGrid.clear();
        SceneryWorld::TearDown();
    }
    CRecordingDrip* drip(const CVector& home, int autoDrop = 0) {
        CRecordingDrip* d = add<CRecordingDrip>("Drip", {0, 0, 0});
        d->homePos = home;
        d->autoDrop = autoDrop;
        d->minAutoDripTime = 2.0f;
        d->maxAutoDripTime = 3.0f;
        d->setup();
        return d;
    }
    // Frames until the stone is back home (its landing frame included); -1 after 100.
    static int fallFrames(CDrip* d) {
        for (int n = 1; n <= 100; ++n) {
            frame({d});
            if (d->dripTimer != 0.0f) return n;
        }
        return -1;
    }
};

} // namespace

TEST_F(Drips, WithoutAutoDropItHangsUntilDropNowThenFallsAtOnce) {
    CRecordingDrip* d = drip({1, 10, 1});
    EXPECT_EQ(d->position, CVector(1, 10, 1));
    EXPECT_GE(d->dripTimer, 2.0f);
    const float wait = d->dripTimer;
    for (int i = 0; i < 120; ++i)
        frame({d});
    EXPECT_EQ(d->dripTimer, wait);
    EXPECT_EQ(d->position.y, 10.0f);
    EXPECT_EQ(d->floorFound, 1);
    EXPECT_FLOAT_EQ(d->floorY, 0.0f);
    CDrip::dropNow(d);
    frame({d});
    EXPECT_FLOAT_EQ(d->vel.y, -32.0f / 30.0f);
    EXPECT_FLOAT_EQ(d->position.y, 10.0f - 32.0f / 900.0f);

    // With autoDrop the wait runs down and the stone falls from the frame after it ran out.
    CRecordingDrip* a = drip({-4, 10, -4}, 1);
    a->dripTimer = 0.05f;
    frame({a}); // 0.0167 left
    EXPECT_EQ(a->position.y, 10.0f);
    frame({a}); // ran out: 0
    EXPECT_EQ(a->dripTimer, 0.0f);
    EXPECT_EQ(a->position.y, 10.0f);
    frame({a});
    EXPECT_LT(a->position.y, 10.0f);
}

TEST_F(Drips, LandsBelowTheFloorByMostOfItsHeightShakingAndSoundingOnlyWhenDrawn) {
    // The stone is 2 high: it lands once below 0 - 1.7. Falling from 10, frame n is at
    // 10 - (32 / 900) n (n + 1) / 2: frame 25 is at -1.56, frame 26 at -2.48.
    struct Case {
        int drawn, noRock;
        int shakes, sounds, pieces;
    } cases[] = {{1, 0, 1, 1, 10}, {0, 0, 0, 0, 10}, {1, 1, 1, 1, 0}, {0, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        gLog = {};
        CRecordingDrip* d = drip({1, 10, 1});
        d->noRockFlag = c.noRock;
        CDrip::dropNow(d);
        for (int n = 1; n <= 25; ++n)
            frame({d});
        EXPECT_EQ(d->dripTimer, 0.0f) << "still falling after 25 frames";
        d->wasVisible = c.drawn;
        frame({d});
        EXPECT_NE(d->dripTimer, 0.0f) << "landed on frame 26";
        EXPECT_EQ(gLog.shakes, c.shakes);
        EXPECT_EQ(d->sounds.size(), static_cast<size_t>(c.sounds));
        if (c.sounds) EXPECT_EQ(d->sounds[0], "rock-x.wav");
        ASSERT_EQ(gLog.smoke.size(), static_cast<size_t>(c.pieces));
        ASSERT_EQ(gLog.rockPoints.size(), static_cast<size_t>(c.pieces));
        for (int i = 0; i < c.pieces; ++i) {
            const CVector s = gLog.smoke[static_cast<size_t>(i)] - CVector(1, 0, 1);
            EXPECT_LE(std::fabs(s.x), 0.5f);
            EXPECT_LE(std::fabs(s.y), 0.5f);
            EXPECT_LE(std::fabs(s.z), 0.5f);
            EXPECT_EQ(gLog.rockPoints[static_cast<size_t>(i)], CVector(1, 0, 1));
            const CVector v = gLog.rockVelocities[static_cast<size_t>(i)];
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 20.0f, 1e-3f);
            // Elevation pi/4 .. pi/2: upward at least 20 sin(pi/4).
            EXPECT_GE(v.y, 14.142f);
            EXPECT_LE(v.y, 20.0f + 1e-4f);
        }
        // Home again with a fresh wait and no speed.
        EXPECT_EQ(d->position, CVector(1, 10, 1));
        EXPECT_EQ(d->vel, CVector(0, 0, 0));
        EXPECT_GE(d->dripTimer, 2.0f);
        EXPECT_LE(d->dripTimer, 3.0f);
        forget(d);
    }
}

TEST_F(Drips, HangsAgainWithinTheRadiusOnXAndZ) {
    struct Case {
        float radius;
    } cases[] = {{0.0f}, {2.0f}};
    for (const Case& c : cases) {
        CRecordingDrip* d = drip({-3, 10, -3});
        d->dripRadius = c.radius;
        bool moved = false;
        for (int drop = 0; drop < 8; ++drop) {
            CDrip::dropNow(d);
            ASSERT_EQ(fallFrames(d), 26);
            EXPECT_EQ(d->position.y, 10.0f);
            EXPECT_GE(d->position.x, -3.0f);
            EXPECT_LE(d->position.x, -3.0f + c.radius);
            EXPECT_GE(d->position.z, -3.0f);
            EXPECT_LE(d->position.z, -3.0f + c.radius);
            moved |= d->position.x != -3.0f;
        }
        EXPECT_EQ(moved, c.radius > 0.0f);
        forget(d);
    }
}

TEST_F(Drips, CharactersBelowAreHitOnEveryFrameTheStoneIsWithinTheirCylinderAndOne) {
    // The box-men's cylinders span 0.5 .. 6 with radius 2: the stone counts from y 7 down to -0.5, frames
    // 13 (6.76) to 23 (0.19).
    struct Case {
        float offset; // from below the stone, on x
        int hits;
    } cases[] = {{0.0f, 11}, {2.9f, 11}, {3.1f, 0}};
    std::vector<CBoxMan*> men;
    for (const Case& c : cases)
        men.push_back(add<CBoxMan>("BoxMan", {c.offset, 0, 0}));
    CRecordingDrip* d = drip({0, 10, 0});
    d->damage = 4.0f;
    CDrip::dropNow(d);
    ASSERT_EQ(fallFrames(d), 26);
    for (size_t i = 0; i < men.size(); ++i) {
        EXPECT_EQ(static_cast<int>(men[i]->hits.size()), cases[i].hits) << cases[i].offset;
        for (const SDamageInfo& hit : men[i]->hits) {
            EXPECT_EQ(hit.amount, 4.0f);
            EXPECT_EQ(hit.attacker.get(), d);
            EXPECT_EQ(hit.attackerCarrier.get(), d);
        }
    }
    // While hanging nobody is hit.
    for (int i = 0; i < 10; ++i)
        frame({d});
    EXPECT_EQ(men[0]->hits.size(), 11u);
    // The box of another type.
    d->type = 1;
    EXPECT_EQ(d->getLocalBox().max.z, 1.0f);
    EXPECT_EQ(d->getCollisionInfo(nullptr), eCollisionNone);
}

TEST_F(Drips, TheAnvilStartsAgainAboveTheHeroOnEveryFrameOfItsCondition) {
    CBoxMan* hero = add<CBoxMan>("Hero0", {2, 1, 3});
    heroes[heroCount++] = hero;
    CAnvil* anvil = add<CAnvil>("Anvil", {0, 0, 0});
    anvil->setup();
    frame({anvil});
    EXPECT_EQ(anvil->triggered, 0);
    EXPECT_EQ(anvil->render(), 0);
    // Three frames with the condition, then without: the speed grows by 32/30 a frame and moves the
    // anvil that far each frame.
    const float heights[] = {1 + 25 - 1.06667f, 1 + 25 - 2.13333f, 1 + 25 - 3.2f, 1 + 25 - 3.2f - 4.26667f};
    for (int i = 0; i < 4; ++i) {
        if (i < 3) gEventList.runScript("acmeanvilinc");
        frame({anvil});
        EXPECT_EQ(anvil->triggered, 1);
        EXPECT_NEAR(anvil->position.y, heights[i], 1e-3f) << i;
        EXPECT_FLOAT_EQ(anvil->position.x, 2.0f);
        EXPECT_TRUE(hero->hits.empty());
    }
    // It falls to the hero's feet and stays there, striking every frame it is within 6 above them.
    int frames = 0;
    while (anvil->position.y > 1.0f && frames < 50) {
        frame({anvil});
        ++frames;
    }
    EXPECT_EQ(anvil->position.y, 1.0f);
    EXPECT_EQ(anvil->yvel, 0.0f);
    const size_t hits = hero->hits.size();
    EXPECT_GE(hits, 1u);
    frame({anvil});
    ASSERT_EQ(hero->hits.size(), hits + 1);
    EXPECT_FLOAT_EQ(hero->hits.back().amount, 9999.9f);
    EXPECT_EQ(hero->hits.back().kind, 8);
    EXPECT_EQ(hero->hits.back().attacker.get(), anvil);
}
