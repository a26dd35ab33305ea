// Walking: the single step toward a point (direct or by path map), following with its hysteresis, facing,
// the scripted walk's time limits, the door walk and wandering; and walks through random mazes.
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/waypoint.h"
#include "core/enemies/mobster.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/character/test_character.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr float kDegree = 0.017453292f;

CGeometrySoup openFloor() {
    CGeometrySoup s;
    s.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    s.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    return s;
}

// The open floor with a closed box of walls from (10, 0, -6) to (22, 12, 6): a goal inside has no route.
CGeometrySoup floorAndClosedRoom() {
    CGeometrySoup s = openFloor();
    const float x0 = 10, x1 = 22, z0 = -6, z1 = 6, h = 12;
    s.addQuadFacing({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {0, 5, 0});
    s.addQuadFacing({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {30, 5, 0});
    s.addQuadFacing({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {16, 5, -20});
    s.addQuadFacing({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {16, 5, 20});
    return s;
}

SGeometryGrid gridAround() {
    return SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 4, 8}, {}};
}

class Walking : public ::testing::Test {
  protected:
    float savedFrameTime = gGame.frameTime;
    void SetUp() override {
        gGame.frameTime = 0.1f;
        if (gConsole) gConsole->clear();
    }
    void TearDown() override {
        gGame.frameTime = savedFrameTime;
        gWorldGrid.clear();
        gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = 0;
        gSet->wayPoints.count = 0;
        gSet->resetRaytraceState();
        resetAllPathMaps();
        for (CHero*& hero : heroes)
            hero = nullptr;
    }
    void load(const CGeometrySoup& soup) {
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, gridAround())), "");
        resetAllPathMaps();
    }
    static void place(CCharacter& c, const CVector& at, float heading = 0.0f) {
        c.position = at;
        c.orient = CVector(0, heading, 0);
        c.updateOrientation();
        c.moveStep = 0.5f;
        c.turnStep = 0.3f;
        c.collisionTop = 6.0f;
        c.pendingMove = CVector(0, 0, 0);
        c.pendingTurn = 0.0f;
    }
};

TEST_F(Walking, AlmostThereArrivesAndStillStepsTheRest) {
    CTestWalker c;
    place(c, {0, 0, 0});
    EXPECT_EQ(c.walkToPoint(CVector(0.003f, 0, 0.004f), nullptr, CVector(0, 0, 0), 0, 0), 1);
    EXPECT_NEAR(c.pendingMove.x, 0.003f, 1e-6f);
    EXPECT_NEAR(c.pendingMove.z, 0.004f, 1e-6f);
}

// With the zero offset the direct step reaches 0.5 across and 1.0 up or down; farther goals go by the
// path map, which only walks forward (no sideways step).
TEST_F(Walking, NearAndLevelGoalsAreApproachedDirectly) {
    load(openFloor());
    const struct {
        CVector goal;
        bool direct;
    } cases[] = {
        {{0.4f, 1.0f, 0}, true}, {{0.4f, -1.0f, 0}, true}, {{0.4f, 1.5f, 0}, false}, {{2, 0, 0}, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.goal.y);
        CTestWalker c;
        place(c, {0, 0, 0});
        c.walkToPoint(k.goal, nullptr, CVector(0, 0, 0), 0, 0);
        EXPECT_EQ(c.pendingMove.x != 0.0f, k.direct);
    }
}

TEST_F(Walking, AnOffsetPutsTheGoalInFrontAndTheFarStepWalksForward) {
    load(openFloor());
    CTestWalker c;
    place(c, {0, 0, 0});
    // The goal 2 ahead should stand 2 in front: arrived, nothing left to do.
    EXPECT_EQ(c.walkToPoint(CVector(0, 0, 2), nullptr, CVector(0, 0, 2), 0.1f, 0.1f), 1);
    EXPECT_NEAR(c.pendingMove.z, 0.0f, 1e-6f);
    // The same goal 5 ahead: direct (near is 3.5 + 0.5) only when within 4.0; at 3.9 a close step.
    place(c, {0, 0, 0});
    EXPECT_EQ(c.walkToPoint(CVector(0, 0, 3.9f), nullptr, CVector(0, 0, 2), 0.1f, 0.1f), 0);
    EXPECT_NEAR(c.pendingMove.z, 0.5f, 1e-5f); // 1.9 to go, one step of 0.5
}

TEST_F(Walking, AGoalWithoutARouteFailsWithItsConsoleLine) {
    load(floorAndClosedRoom());
    CTestWalker c;
    place(c, {0, 0, 0});
    EXPECT_EQ(c.walkToPoint(CVector(16, 0, 0), nullptr, CVector(0, 0, 0), 0, 0), -1);
    EXPECT_TRUE(consoleShows("CCharacter::walkToPoint - go somewhere failed"));
    EXPECT_EQ(c.pendingMove, CVector(0, 0, 0));
    // An open goal is walked to forward and turned toward.
    place(c, {0, 0, 0});
    EXPECT_EQ(c.walkToPoint(CVector(-10, 0, 0), nullptr, CVector(0, 0, 0), 0, 0), 0);
    EXPECT_FLOAT_EQ(c.pendingMove.z, 0.5f);
    EXPECT_FLOAT_EQ(c.pendingTurn, -0.3f);
}

// near 10: stopped, it starts again only at 11; walking, it stops only inside 9.
TEST_F(Walking, FollowingHasATenthOfTheNearDistanceOfHysteresis) {
    load(openFloor());
    CTestWalker c, target;
    place(target, {0, 0, 0});
    const struct {
        int stateBefore;
        float distance;
        int stateAfter;
    } cases[] = {{0, 10.5f, 0}, {0, 11.0f, 1}, {1, 9.5f, 1}, {1, 8.9f, 0},
                 {1, 25.0f, 2}, {2, 19.5f, 2}, {2, 18.9f, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        place(c, {0, 0, -k.distance});
        int state = k.stateBefore;
        c.followActor(&target, 10.0f, 20.0f, &state);
        EXPECT_EQ(state, k.stateAfter);
    }
    int state = 1;
    place(c, {0, 25, 0});
    c.followActor(&target, 10.0f, 20.0f, &state);
    EXPECT_EQ(state, 3);
    EXPECT_TRUE(consoleShows("confused while following"));
    state = 0;
    c.followActor(nullptr, 10.0f, 20.0f, &state);
    EXPECT_EQ(state, 3);
    EXPECT_TRUE(consoleShows("tried to follow NULL actor!"));
}

// Facing: turning goes on until within 2 degrees; once still, a target within 10 degrees leaves the
// character still and one beyond starts it again.
TEST_F(Walking, FacingStartsBeyondTenDegreesAndStopsWithinTwo) {
    CTestWalker c, target;
    place(c, {0, 0, 0});
    c.turnStep = 0.05f;
    auto targetAt = [&](float degrees) {
        const float a = c.orient.y + degrees * kDegree;
        target.position = CVector(10 * std::sin(a), 0, 10 * std::cos(a));
    };
    auto frame = [&] {
        c.pendingTurn = 0;
        EXPECT_EQ(c.processWalkTo(0.1f), 1);
        const float turn = c.pendingTurn;
        c.applyPendingTurn();
        return turn;
    };
    targetAt(15);
    c.turnToFace(&target);
    EXPECT_EQ(c.hasReachedDest(), 0);
    int frames = 0;
    while (c.walkState != 0 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 6); // five turns of 0.05, then 0.68 degrees left: inside 2
    EXPECT_NEAR(c.orient.y, 0.25f, 1e-5f);
    EXPECT_EQ(c.hasReachedDest(), 1);

    targetAt(9);
    EXPECT_EQ(frame(), 0.0f);
    EXPECT_EQ(c.walkState, 0);
    targetAt(11);
    EXPECT_FLOAT_EQ(frame(), 0.05f);
    EXPECT_EQ(c.walkState, 1);
}

TEST_F(Walking, ScriptedWalkTimeLimits) {
    CTestWalker c, other;
    CDoor near, far;
    place(c, {0, 0, 0});
    far.position = CVector(200, 0, 0);
    near.position = CVector(0, 0, 4);
    other.position = CVector(0, 0, 300);
    c.walkTo(&far, 3, 50);
    EXPECT_EQ(c.walkTimeout, 60.0f);
    EXPECT_EQ(c.walkState, 1);
    EXPECT_EQ(c.walkStopDistance, 3.0f);
    EXPECT_EQ(c.walkFarDistance, 50.0f);
    c.walkTo(&near, 3, 50);
    EXPECT_EQ(c.walkTimeout, 5.0f);
    c.walkTo(&other, 3, 50);
    EXPECT_EQ(c.walkTimeout, -1.0f);
    EXPECT_EQ(c.hasReachedDest(), 0);

    // The limit runs out: the walk ends (and a pending door opens).
    c.walkTo(&near, 3, 50);
    c.setDoorToOpen(&far);
    gEventList.clear();
    for (int frame = 0; frame < 49; ++frame)
        c.processWalkTo(0.1f);
    EXPECT_EQ(c.scriptDest.get(), &near);
    c.processWalkTo(0.11f);
    EXPECT_EQ(c.scriptDest.get(), nullptr);
    EXPECT_EQ(c.walkState, 0);
    EXPECT_EQ(gEventList.isRaised("defaultDoorOpen"), 1); // the door's open list ran
    EXPECT_EQ(c.isDoorDone(), 1);
    EXPECT_EQ(c.processWalkTo(0.1f), 0); // nothing left to do

    c.walkTo(&near, 3, 50);
    c.walkTo(nullptr, 1, 2);
    EXPECT_EQ(c.walkState, 0);
    EXPECT_EQ(c.walkTimeout, -1.0f);
    EXPECT_EQ(c.hasReachedDest(), 1);
}

TEST_F(Walking, ADoorWalkWithoutARouteFailsEveryFrameAndKeepsTheDoorPending) {
    load(floorAndClosedRoom());
    CTestWalker c;
    place(c, {0, 0, 0});
    CDoor door;
    door.position = CVector(16, 0, 0); // its stand point lies inside the closed room
    door.updateOrientation();
    door.openPoint = door.position;
    gEventList.clear();
    c.setDoorToOpen(&door);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(c.processWalkTo(0.1f), 1);
        EXPECT_EQ(c.walkState, 3);
    }
    EXPECT_EQ(c.isDoorDone(), 0);
    EXPECT_EQ(gEventList.isRaised("defaultDoorOpen"), 0);
}

TEST_F(Walking, AtTheDoorTheCharacterTurnsToItThenOpensIt) {
    load(openFloor());
    CTestWalker c;
    CDoor door;
    door.position = CVector(0, 0, 0);
    door.updateOrientation();
    // Stands at the door's stand point (2 in front of it), facing away from it: turns first.
    place(c, {0, 0, 2});
    c.setDoorToOpen(&door);
    gEventList.clear();
    c.turnStep = 3.2f;
    EXPECT_EQ(c.processWalkTo(0.1f), 1);
    EXPECT_EQ(c.walkState, 1);
    EXPECT_NEAR(std::fabs(c.pendingTurn), 3.1415927f, 1e-4f);
    c.applyPendingTurn();
    c.processWalkTo(0.1f);
    EXPECT_EQ(c.walkState, 0);
    EXPECT_EQ(gEventList.isRaised("defaultDoorOpen"), 1);
    EXPECT_EQ(c.isDoorDone(), 1);
}

// Mazes of random wall blocks on the floor: a reachable goal is reached within a bounded number of frames,
// and the collision cylinder never overlaps a wall block at any frame.
TEST_F(Walking, RandomMazesAreWalkedWithoutTouchingAWall) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CGeometrySoup s = openFloor();
        std::vector<std::pair<CVector, CVector>> blocks;
        for (int i = 0; i < 6; ++i) {
            const float x = std::uniform_real_distribution<float>(-20, 16)(random);
            const float z = std::uniform_real_distribution<float>(-12, 12)(random);
            const CVector lo(x, 0, z), hi(x + 3, 10, z + 3);
            if (lo.x < -17 || (lo.x < 23 && hi.x > 17 && std::fabs(z) < 6))
                continue; // keep start and goal free
            s.addBoxOutside(lo, hi);
            blocks.emplace_back(lo, hi);
        }
        load(s);
        CStandInHero hero;
        heroes[0] = &hero;
        CTestWalker c;
        place(c, {-24, 0, 0}, 1.5707964f);
        c.floorHeight = 0;
        c.onGround = 1;
        CDoor goal;
        goal.position = CVector(22, 0, 0);
        int frame = 0;
        int result = 0;
        for (; frame < 600 && result != 1; ++frame) {
            hero.position = c.position;
            c.updateCommon(0.1f);
            c.moveStep = 0.6f; // about 6 units a second
            c.setTurnRate(0.1f);
            result = c.walkToPoint(goal.position, nullptr, CVector(0, 0, 0), 1.0f, 0.0f);
            c.applyGravity(0.1f);
            c.moveWithCollision(c.speedVector * 0.1f + c.pendingMove);
            c.applyPendingTurn();
            for (const auto& [lo, hi] : blocks) {
                const float dx = std::max({lo.x - c.position.x, 0.0f, c.position.x - hi.x});
                const float dz = std::max({lo.z - c.position.z, 0.0f, c.position.z - hi.z});
                ASSERT_GT(dx * dx + dz * dz, 2.0f * 2.0f - 0.05f) << "frame " << frame;
            }
        }
        EXPECT_EQ(result, 1) << "still at " << c.position.x << ", " << c.position.z;
        heroes[0] = nullptr;
        gWorldGrid.clear();
    }
}

} // namespace
