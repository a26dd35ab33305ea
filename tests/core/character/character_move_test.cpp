// The character's collision move on written geometry: floors, ledges, steps, a wall, a pillar, another
// character's cylinder; gravity, turns, the collision shape it answers and stepping out of the hero's way.
#include "core/character/character.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/character/test_character.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// A floor at 0 for x below 10, then a drop of `drop` beyond; 40 x 40 around the origin.
CGeometrySoup ledge(float drop) {
    CGeometrySoup s;
    s.addFloor({-20, 0, -20}, {10, 0, -20}, {10, 0, 20});
    s.addFloor({-20, 0, -20}, {10, 0, 20}, {-20, 0, 20});
    s.addFloor({10, -drop, -20}, {20, -drop, -20}, {20, -drop, 20});
    s.addFloor({10, -drop, -20}, {20, -drop, 20}, {10, -drop, 20});
    return s;
}

// A floor with a wall 20 high at z = 10 facing -z.
CGeometrySoup floorAndWall() {
    CGeometrySoup s = ledge(0);
    s.addQuadFacing({-20, 0, 10}, {20, 0, 10}, {20, 20, 10}, {-20, 20, 10}, {0, 5, 0});
    return s;
}

SGeometryGrid gridAround() {
    return SGeometryGrid{{-24, -8, -24}, {8, 8, 8}, {6, 5, 6}, {}};
}

class CharacterMove : public ::testing::Test {
  protected:
    CTempTree tree;
    float savedFrameTime = gGame.frameTime;
    void SetUp() override { gGame.frameTime = 0.1f; }
    void TearDown() override {
        gGame.frameTime = savedFrameTime;
        gGame.letterboxMode = 0;
        gWorldGrid.clear();
        gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        resetAllPathMaps();
        for (CHero*& hero : heroes)
            hero = nullptr;
        lastCollisionActor = nullptr;
    }
    void load(const CGeometrySoup& soup) {
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, gridAround())), "");
        resetAllPathMaps();
    }
    void addActor(CVantorActor* actor) {
        gSet->setActors.actors[gSet->setActors.count++] = actor;
        gSet->buildCollisionActorList();
    }
    // A character standing at the point, floor known.
    static void stand(CTestWalker& c, const CVector& at) {
        c.position = at;
        c.collisionTop = 6.0f;
        c.updateOrientation();
        c.floorHeight = c.findFloor(c.floorProbe, nullptr);
        c.onGround = c.position.y < c.floorHeight + 0.01f;
    }
};

TEST_F(CharacterMove, StandingStillOnTheFloorAsksTheSetNothing) {
    load(ledge(0));
    CTestWalker c;
    stand(c, {0, 0, 0});
    c.sweepDebug[0][0] = CVector(7, 7, 7); // a move would clear the contact rows
    c.speedVector = CVector(0, -3, 0);
    c.moveWithCollision(CVector(0, 0, 0));
    EXPECT_EQ(c.sweepDebug[0][0], CVector(7, 7, 7));
    EXPECT_EQ(c.speedVector, CVector(0, 0, 0));
    EXPECT_EQ(c.position, CVector(0, 0, 0));
}

// Falling from 5 with frames of 0.1 s: each frame moves by the speed that gravity has built, 0.32 x k.
TEST_F(CharacterMove, AFallIsTheSumOfItsGravitySteps) {
    load(ledge(0));
    CTestWalker c;
    stand(c, {0, 5, 0});
    EXPECT_EQ(c.onGround, 0);
    const float heights[] = {4.68f, 4.04f, 3.08f, 1.8f, 0.2f, 0.0f};
    for (float expected : heights) {
        c.applyGravity(0.1f);
        c.moveWithCollision(c.speedVector * 0.1f);
        EXPECT_NEAR(c.position.y, expected, 1e-4f);
    }
    EXPECT_NEAR(c.speedVector.y, -2.0f, 1e-3f); // the last 0.2 of the fall in 0.1 s
    c.onGround = 1;
    c.applyGravity(0.1f);
    c.moveWithCollision(c.speedVector * 0.1f);
    EXPECT_EQ(c.position.y, 0.0f);
    EXPECT_EQ(c.speedVector.y, 0.0f); // landed
}

TEST_F(CharacterMove, LedgesOfFourTenthsSnapAndOfSixTenthsLeaveTheCharacterInTheAir) {
    const struct {
        float drop;
        float height;
        int onGroundNext;
    } cases[] = {{0.4f, -0.4f, 1}, {0.6f, 0.0f, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.drop);
        load(ledge(k.drop));
        CTestWalker c;
        stand(c, {8, 0, 0});
        c.moveWithCollision(CVector(5, 0, 0)); // heading 0: actor x is world x
        EXPECT_NEAR(c.position.x, 13.0f, 1e-4f);
        EXPECT_FLOAT_EQ(c.position.y, k.height);
        EXPECT_FLOAT_EQ(c.floorHeight, -k.drop);
        EXPECT_EQ(c.speedVector.y, 0.0f);
        CStandInHero hero;
        hero.position = c.position;
        heroes[0] = &hero;
        c.updateCommon(0.1f);
        EXPECT_EQ(c.onGround, k.onGroundNext);
        heroes[0] = nullptr;
        gWorldGrid.clear();
    }
}

TEST_F(CharacterMove, AStepBelowTheCylinderLiftsTheCharacterAtOnce) {
    CGeometrySoup s = ledge(0);
    for (const SSoupTriangle& t : steps().triangles)
        s.triangles.push_back(t);
    load(s);
    CTestWalker c;
    stand(c, {-3, 0, 4});
    c.moveWithCollision(CVector(3.5f, 0, 0)); // the floor probe (radius 1) reaches only the first step
    EXPECT_NEAR(c.position.x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(c.position.y, 1.0f);
    EXPECT_EQ(c.speedVector.y, 0.0f); // lifted by the floor: no vertical speed
}

// Diagonally into the wall at z = 10 with radius 2: contact at z 8 after 0.6 of the move, then the rest of
// 0.9 slides: (1.5, 0, 1.5) less 1.2 times its part into the wall gives (1.5, 0, -0.3).
TEST_F(CharacterMove, AWallSlideEndsAtTheComputedPoint) {
    load(floorAndWall());
    CTestWalker c;
    stand(c, {0, 0, 5});
    c.moveWithCollision(CVector(5, 0, 5));
    EXPECT_NEAR(c.position.x, 4.5f, 2e-3f);
    EXPECT_NEAR(c.position.z, 7.7f, 2e-3f);
    EXPECT_EQ(lastCollisionActor, nullptr); // only the set
    // A move along the wall's face, away from it, ends after its first pass.
    stand(c, {0, 0, 5});
    c.moveWithCollision(CVector(3, 0, -1));
    EXPECT_NEAR(c.position.x, 3.0f, 1e-4f);
    EXPECT_NEAR(c.position.z, 4.0f, 1e-4f);
}

// Straight at the pillar: stopped 2 short of its face after half the move; the rest reflects back by 0.2 of
// the remaining 0.4 x 6 (the slide takes 1.2 times the part into the face off).
TEST_F(CharacterMove, StraightIntoThePillarStopsAndBouncesSlightly) {
    load(pillarOnFloor());
    CTestWalker c;
    stand(c, {0, 0, -6});
    c.moveWithCollision(CVector(0, 0, 6));
    EXPECT_NEAR(c.position.z, -3.48f, 2e-3f);
    EXPECT_NEAR(c.position.x, 0.0f, 1e-4f);
}

TEST_F(CharacterMove, AnOverlappingCylinderPushesOutByTheOverlapAndTheMoveGoesOn) {
    load(ledge(0));
    CTestWalker other;
    stand(other, {3, 0, 0});
    addActor(&other);
    CTestWalker c;
    stand(c, {0, 0, 0});
    c.moveWithCollision(CVector(0, 0, 1));
    EXPECT_NEAR(c.position.x, -1.01f, 1e-3f); // radii 2 + 2 at 3 apart: 1 of overlap, plus 0.01
    EXPECT_NEAR(c.position.z, 1.0f, 1e-3f);
    EXPECT_EQ(lastCollisionActor, &other);
}

TEST_F(CharacterMove, SpectralCharactersPassThroughWallsAndNeverFall) {
    load(floorAndWall());
    CTestWalker c;
    stand(c, {0, 3, 5});
    c.spectralFlag = 1;
    c.speedVector = CVector(0, -5, 0);
    c.applyGravity(0.1f);
    EXPECT_EQ(c.speedVector, CVector(0, 0, 0));
    c.moveWithCollision(CVector(0, 0, 10));
    EXPECT_EQ(c.position, CVector(0, 3, 15));
    c.fallsWithGravity = 0;
    c.spectralFlag = 0;
    c.speedVector = CVector(0, -5, 0);
    c.applyGravity(0.1f);
    EXPECT_EQ(c.speedVector, CVector(0, 0, 0));
}

TEST_F(CharacterMove, ASmallUpwardMoveOnTheGroundEndsBackOnTheFloor) {
    load(ledge(0));
    CTestWalker c;
    stand(c, {0, 0, 0});
    c.moveWithCollision(CVector(0, 0.3f, 2));
    EXPECT_EQ(c.position.y, 0.0f);
    EXPECT_NEAR(c.position.z, 2.0f, 1e-4f);
    EXPECT_EQ(c.speedVector.y, 0.0f);
}

// A settle move outside a frame has no frame time to divide by: the speed is 0.
TEST_F(CharacterMove, AMoveAtFrameTimeZeroMeasuresNoSpeed) {
    load(ledge(0));
    CTestWalker c;
    stand(c, {0, 5, 0});
    gGame.frameTime = 0.0f;
    c.moveWithCollision(CVector(0, -1, 0));
    EXPECT_FLOAT_EQ(c.position.y, 4.0f);
    EXPECT_EQ(c.speedVector.y, 0.0f);
}

TEST_F(CharacterMove, AMotionNamedNoCollisionFreezesTheCharacter) {
    ASSERT_TRUE(writeStakeModel(tree.root()));
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    fixture::SkeletonFile skeleton = fixture::boxManSkeleton();
    skeleton.motionList.motions[0].name = "xxNOcollisionYY";
    std::ofstream(tree.root() + "/data/boxman.skl", std::ios::binary) << fixture::writeSkeleton(skeleton);
    load(ledge(0));
    CTestWalker c;
    c.setCharacterModel("boxman.dfm", "");
    stand(c, {0, 0, 0});
    c.modelInstance.setMotion(0, 0.0f);
    c.speedVector = CVector(0, 4, 0);
    c.moveWithCollision(CVector(3, 0, 3));
    EXPECT_EQ(c.position, CVector(0, 0, 0));
    EXPECT_EQ(c.speedVector, CVector(0, 0, 0));
}

TEST_F(CharacterMove, TurnRatesAndTurningTowardAPoint) {
    CTestWalker c;
    c.setTurnRate(0.5f);
    EXPECT_FLOAT_EQ(c.turnStep, 3.1415927f);
    c.cinematicTurnRate = 1.0f;
    gGame.letterboxMode = 1;
    c.setTurnRate(0.5f);
    EXPECT_FLOAT_EQ(c.turnStep, 0.5f);
    std::strcpy(c.modelInstance.modelName, "GHOSTly.dfm");
    c.setTurnRate(0.5f);
    EXPECT_FLOAT_EQ(c.turnStep, 1.5707964f); // ghosts turn at their own rate in any mode
    gGame.letterboxMode = 0;
    c.setTurnRate(0.5f);
    EXPECT_FLOAT_EQ(c.turnStep, 1.5707964f);
    c.modelInstance.modelName[0] = 0;

    c.turnStep = 0.2f;
    c.turnTowardPoint(CVector(10, 0, 0)); // 90 degrees to the right: clamped
    EXPECT_FLOAT_EQ(c.pendingTurn, 0.2f);
    c.turnTowardPoint(CVector(-0.1f, 0, 10));
    EXPECT_NEAR(c.pendingTurn, -0.01f, 1e-4f);
    c.pendingMove =
        CVector(0, 0, 1); // forward: after a quarter turn it still points the same way in the world
    c.pendingTurn = 1.5707964f;
    c.applyPendingTurn();
    EXPECT_FLOAT_EQ(c.orient.y, 1.5707964f);
    EXPECT_EQ(c.pendingTurn, 0.0f);
    EXPECT_NEAR(c.pendingMove.x, -1.0f, 1e-6f);
    EXPECT_NEAR(c.pendingMove.z, 0.0f, 1e-6f);
}

TEST_F(CharacterMove, PlacementForgetsTheFloorAndTheSpeed) {
    CTestWalker c;
    c.speedVector = CVector(0, -3, 0);
    c.floorHeight = 2;
    c.setPositionAndOrient(CVector(1, 2, 3), CVector(0, 1, 0));
    EXPECT_EQ(c.position, CVector(1, 2, 3));
    EXPECT_EQ(c.speedVector, CVector(0, 0, 0));
    EXPECT_EQ(c.floorHeight, kNoFloor);
    EXPECT_EQ(c.isInMotion(), 1); // its height is no longer its floor's
}

TEST_F(CharacterMove, CollisionShapeByRayTypeDeathAndSpectralFlag) {
    CTestWalker c;
    c.sizeScale = 1.5f;
    c.collisionTop = 6.0f;
    for (int spectral = 0; spectral <= 1; ++spectral)
        for (int death : {0, 1, 2})
            for (int ray = eRayDefault; ray <= eRayLaser; ++ray) {
                SCOPED_TRACE(testing::Message()
                             << "spectral " << spectral << " death " << death << " ray " << ray);
                c.spectralFlag = spectral;
                c.deathState = death;
                SCollisionInfo info;
                info.rayType = ray;
                CollisionType expected;
                if (ray == eRayThroughCharacters || (spectral && ray != eRayLaser) ||
                    (!spectral && death > 1))
                    expected = eCollisionNone;
                else if (ray == eRayExact || ray == eRayLaser)
                    expected = eCollisionBox;
                else
                    expected = eCollisionCylinder;
                EXPECT_EQ(c.getCollisionInfo(&info), expected);
                if (expected == eCollisionBox) EXPECT_EQ(info.deformableModelInstancePtr, &c.modelInstance);
                if (expected == eCollisionCylinder) {
                    EXPECT_EQ(info.cylinderBottom, 3.0f);
                    EXPECT_EQ(info.cylinderTop, 9.0f);
                    EXPECT_EQ(info.cylinderRadius, 3.0f);
                }
            }
}

TEST_F(CharacterMove, PushingMovesThePusherTowardTheTargetAtFiveUnitsASecond) {
    CTestWalker c, pusher;
    pusher.position = CVector(0, 0, 0);
    pusher.updateOrientation();
    EXPECT_EQ(c.pushedBy(&pusher, CVector(0, 0, 1)), 0); // no push target
    c.hasPushTarget = 1;
    c.pushTarget = CVector(3, 7, 1);
    EXPECT_EQ(c.pushedBy(nullptr, CVector(0, 0, 0)), 0);
    EXPECT_EQ(c.pushedBy(&pusher, CVector(0, 0, 1)), 1);
    EXPECT_NEAR(pusher.position.x, 0.5f, 1e-6f); // 5 x 0.1 s along x; height untouched
    EXPECT_EQ(pusher.position.y, 0.0f);
}

TEST_F(CharacterMove, StepsAsideFromAnArmedHerosAimAndAfterBlockingAnUnarmedOne) {
    load(ledge(0));
    CTestWalker c;
    EXPECT_EQ(c.getOutOfHerosWay(0.1f), 0); // no hero: nobody's way

    CStandInHero hero;
    heroes[0] = &hero;
    hero.updateOrientation();
    stand(c, {0, 0, 5});
    c.moveStep = 0.5f;
    c.turnStep = 0.3f;
    hero.weaponDrawn = 1;
    EXPECT_EQ(c.getOutOfHerosWay(0.1f), 2);
    EXPECT_EQ(c.dodgeTimer, -4.0f);
    EXPECT_NEAR(c.dodgePoint.x, 6.5f * std::sin(2.3561945f), 1e-4f); // first: three eighths of a turn
    EXPECT_NEAR(c.dodgePoint.z, 6.5f * std::cos(2.3561945f), 1e-4f);
    EXPECT_EQ(c.getOutOfHerosWay(0.1f), 1); // stepping aside
    EXPECT_NEAR(c.dodgeTimer, -3.9f, 1e-5f);

    hero.weaponDrawn = 0;
    c.dodgeTimer = 0;
    stand(c, {0, 0, 5}); // in front but 5 away: not in the way
    EXPECT_EQ(c.getOutOfHerosWay(2.0f), 0);
    EXPECT_EQ(c.dodgeTimer, 0.0f);
    stand(c, {0, 0, 4});
    for (int frame = 0; frame < 17; ++frame)
        EXPECT_EQ(c.getOutOfHerosWay(0.1f), 0);
    EXPECT_EQ(c.getOutOfHerosWay(0.1f), 1); // 1.8 s in front of the hero
    EXPECT_EQ(c.dodgeTimer, -5.0f);
    EXPECT_NEAR((c.dodgePoint - hero.position).length(), 4.5f, 1e-4f);
}

} // namespace
