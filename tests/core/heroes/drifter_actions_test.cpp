// The second hero's action button over placed fixtures: the pick-up search with its pause and its
// out-of-reach cancel, ladders climbed up and down with the glide and leaving at the top, and the put-down
// on the floor in front; and the coat's hems pinned to the forearms by the draw motions.
#include "core/game/game.h"
#include "core/items/door.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/items/lever.h"
#include "core/mission/mission.h"
#include "core/model/cloth.h"
#include "core/set/set.h"
#include "tests/core/heroes/drifter_fixture.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/switch_models.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;

class DrifterActions : public DrifterTest {
  protected:
    template <class T> T* place(const char* name, const CVector& at, float heading = 0.0f) {
        auto owner = std::make_unique<T>();
        T* actor = owner.get();
        std::strcpy(actor->name, name);
        actor->position = at;
        actor->orient = CVector(0, heading, 0);
        actor->updateOrientation();
        owned.push_back(std::move(owner));
        return actor;
    }
    CLadder* placeLadder(const CVector& at, float heading) {
        CLadder* ladder = place<CLadder>("HallLadder", at, heading);
        ladder->ladderSize = CVector(2, 10, 0);
        // Without set-up: the sized box, no model.
        addToSet(ladder);
        return ladder;
    }
    CGun* placeGun(const CVector& at) {
        CGun* gun = place<CGun>("FloorGun", at);
        gun->setup();
        addToSet(gun);
        return gun;
    }
};

TEST_F(DrifterActions, ThePickUpSearchPausesAndCancelsWhatIsOutOfReach) {
    loadWorld();
    CDrifter* drifter = makeDrifter();
    run(drifter, 2, kStep);
    CGun* high = placeGun(CVector(0, 7.5f, 2.0f));
    EXPECT_EQ(drifter->tryPickUp("!CBodyPart"), 0);
    EXPECT_NE(rookConsoleText().find("FloorGun out of reach - canceling pickup"), std::string::npos);
    EXPECT_EQ(drifter->objectToPickUp.get(), nullptr);
    EXPECT_EQ(drifter->actionPending, kPendingNone);

    high->position = CVector(0, 0, 2.0f);
    high->updateOrientation();
    drifter->pickUpPause = 0.1f;
    EXPECT_EQ(drifter->tryPickUp("!CBodyPart"), 0) << "the pause still runs";
    EXPECT_EQ(drifter->tryPickUp("CBodyPart"), 0);
    drifter->pickUpPause = 0.0f;
    EXPECT_EQ(drifter->tryPickUp("CBodyPart"), 0) << "not of the class expression";
    ASSERT_EQ(drifter->tryPickUp("!CBodyPart"), 1);
    EXPECT_EQ(drifter->objectToPickUp.get(), high);
    EXPECT_EQ(drifter->actionPending, kPendingPickUp);
    EXPECT_FLOAT_EQ(drifter->pickUpPause, 4.0f);
    EXPECT_EQ(drifter->modelInstance.desiredState, kRookPickUpGround);
    EXPECT_NE(rookConsoleText().find("Picking up FloorGun off ground"), std::string::npos);
}

TEST_F(DrifterActions, TheNearerOfTwoCandidatesWinsBySquaredDistance) {
    loadWorld();
    CDrifter* drifter = makeDrifter();
    run(drifter, 2, kStep);
    // The reach point is 2 ahead: the guns lie 1.0 and 1.2 beside it.
    CGun* far = placeGun(CVector(1.2f, 0, 2.0f));
    std::strcpy(far->name, "FarGun");
    CGun* near = placeGun(CVector(-1.0f, 0, 2.0f));
    ASSERT_EQ(drifter->tryPickUp("!CBodyPart"), 1);
    EXPECT_EQ(drifter->objectToPickUp.get(), near);
}

TEST_F(DrifterActions, TheButtonClimbsALadderUpAndLeavesItAtTheTop) {
    loadWorld();
    CDrifter* drifter = makeDrifter(CVector(0.3f, 0, 0));
    // The ladder stands 3 ahead with its face toward him.
    CLadder* ladder = placeLadder(CVector(0, 0, 3.0f), kPi);
    run(drifter, 2, kStep);
    drifter->controls.fire = 1;
    run(drifter, 1, kStep);
    EXPECT_EQ(drifter->controls.fire, 0);
    ASSERT_EQ(drifter->ladderToClimb.get(), ladder);
    EXPECT_NE(rookConsoleText().find("Climbing ladder HallLadder"), std::string::npos);
    EXPECT_NEAR(drifter->snapMove.x, -0.3f, 1e-4f); // toward the ladder's point 2 in front of it
    EXPECT_NEAR(drifter->snapMove.z, 1.0f, 1e-4f);
    // The glide ends within its second, lined up with the ladder.
    run(drifter, 32, kStep);
    EXPECT_EQ(drifter->currentState(), kDrifterClimbUp);
    EXPECT_FLOAT_EQ(drifter->snapTime, 0.0f);
    EXPECT_NEAR(drifter->position.x, 0.0f, 0.05f);
    EXPECT_LT(drifter->position.z, 3.0f);
    // At the top (the ladder's top point minus 4) he stops climbing and the ladder is forgotten.
    drifter->position.y = 6.5f;
    for (int i = 0; i < 30 && drifter->ladderToClimb.get(); ++i)
        run(drifter, 1, kStep);
    EXPECT_EQ(drifter->ladderToClimb.get(), nullptr);
}

// Whichever way the ladder faces, the glide turns him to face it: up from its foot, and down from its top
// with the ladder's face away from him.
TEST_F(DrifterActions, TheGlideTurnsHimToFaceTheLadderWhateverItsHeading) {
    loadWorld();
    for (float heading : {0.0f, 1.5707964f, kPi, -2.0f}) {
        SCOPED_TRACE(heading);
        for (bool top : {false, true}) {
            gSet->setActors.count = 0; // one hero and one ladder at a time
            CDrifter* drifter = makeDrifter(CVector(0, 0, 0));
            drifter->setPositionAndOrient(CVector(0, 0, 0), CVector(0, heading, 0));
            const CVector ahead = drifter->localToWorld(CVector(0.4f, 0, 3.0f));
            placeLadder(top ? ahead - CVector(0, 10.0f, 0) : ahead, top ? heading : heading + kPi);
            ASSERT_EQ(top ? drifter->tryDescendLadder() : drifter->tryClimbLadder(), 1);
            EXPECT_NEAR(wrapAngle(drifter->snapHeading - heading), 0.0f, 1e-4f);
            if (top) continue;
            run(drifter, 32, kStep); // the glide, then the climb
            EXPECT_EQ(drifter->currentState(), kDrifterClimbUp);
            EXPECT_NEAR(wrapAngle(drifter->orient.y - heading), 0.0f, 1e-3f);
        }
    }
}

TEST_F(DrifterActions, TheButtonClimbsDownALadderFromItsTop) {
    loadWorld();
    // The ladder's foot stands 10 below him, 2 ahead, its face away from him: he stands behind its plane.
    CLadder* ladder = placeLadder(CVector(0, -10.0f, 2.0f), 0.0f);
    CDrifter* drifter = makeDrifter(CVector(0, 0, 0));
    run(drifter, 2, kStep);
    drifter->position.y = 0.0f;
    EXPECT_EQ(drifter->tryClimbLadder(), 0);
    ASSERT_EQ(drifter->tryDescendLadder(), 1);
    EXPECT_EQ(drifter->ladderToDescend.get(), ladder);
    EXPECT_EQ(drifter->modelInstance.desiredState, kDrifterClimbDown);
    EXPECT_NE(rookConsoleText().find("Ladder dot : 1.000000"), std::string::npos);
    EXPECT_NEAR(drifter->snapMove.z, 0.5f, 1e-4f); // toward the ladder's point 1.5 behind its plane
    EXPECT_FLOAT_EQ(drifter->snapTime, 1.0f);
}

TEST_F(DrifterActions, LaddersRefuseBusyHandsAndTooWideOrTurnedApproaches) {
    loadWorld();
    struct Case {
        const char* what;
        float x, heading;
        bool handFull;
        int climbs;
    };
    // The ladder's box reaches 1 to each side; up to 1 beyond it he is drawn to its edge.
    const Case cases[] = {{"in front", 0.0f, 0.0f, false, 1},
                          {"0.5 beyond the side", 1.5f, 0.0f, false, 1},
                          {"1.5 beyond the side", 2.5f, 0.0f, false, 0},
                          {"turned 14 degrees", 0.0f, 0.2443f, false, 1},
                          {"turned 16 degrees", 0.0f, 0.2793f, false, 0},
                          {"a hand full", 0.0f, 0.0f, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLadder* ladder = placeLadder(CVector(0, 0, 3.0f), kPi);
        CDrifter* drifter = makeDrifter(CVector(c.x, 0, 0));
        drifter->orient.y = c.heading;
        drifter->updateOrientation();
        if (c.handFull) drifter->hands[0].actor = ladder;
        EXPECT_EQ(drifter->tryClimbLadder(), c.climbs);
        drifter->hands[0].actor = nullptr;
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
}

TEST_F(DrifterActions, ThingsArePutDownOnTheFloorInFrontUnlessBlocked) {
    loadWorld();
    CDrifter* drifter = makeDrifter();
    run(drifter, 2, kStep);
    CGun* gun = placeGun(CVector(0, 0, 1.0f));
    drifter->hands[1].actor = gun;
    gun->pickedUp(drifter);
    ASSERT_EQ(drifter->tryPutDownObject(), 1);
    EXPECT_EQ(drifter->actionPending, kPendingPutDown);
    EXPECT_EQ(drifter->modelInstance.desiredState, kRookPutDown);
    EXPECT_FLOAT_EQ(drifter->pickUpPause, 4.0f);
    // Facing the wall at z = 30 from 1.5 away: the sweep is blocked.
    drifter->actionPending = kPendingNone;
    drifter->position = CVector(0, 0, 27.5f);
    drifter->updateOrientation();
    gun->position = CVector(0, 0, 28.5f);
    EXPECT_EQ(drifter->tryPutDownObject(), 0);
    drifter->releaseHand(1, nullptr);
}

TEST_F(DrifterActions, TheCoatHemsFollowTheForearmsInTheDrawWindows) {
    loadWorld();
    CDrifter* drifter = makeDrifter();
    run(drifter, 1, kStep);
    ASSERT_NE(drifter->clothList.cloths[0], nullptr);
    CCloth* coat = drifter->clothList.cloths[0];
    struct Case {
        int action;
        float t;
        bool holsters, pocket;
    };
    const Case cases[] = {{0, 0.6f, false, false}, {0, 0.8f, true, false},  {1, 0.2f, true, false},
                          {1, 0.4f, false, false}, {2, 0.6f, false, true},  {3, 0.4f, false, true},
                          {4, 0.5f, false, false}, {15, 0.5f, false, true}, {15, 0.9f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.t);
        drifter->layerActionIndex = c.action;
        drifter->layerBlend = c.t;
        drifter->updateCloth();
        EXPECT_EQ(coat->clothVertices[52].isFixed, c.holsters ? 1 : 0);
        EXPECT_EQ(coat->clothVertices[34].isFixed, c.holsters ? 1 : 0);
        EXPECT_EQ(coat->clothVertices[47].isFixed, c.pocket ? 1 : 0);
        EXPECT_EQ(coat->clothVertices[50].isFixed, c.holsters || c.pocket ? 1 : 0);
    }
    drifter->layerActionIndex = 0;
    drifter->layerBlend = 0.0f;
}

TEST_F(DrifterActions, TheButtonOpensADoorByItsMoveTypeAndPullsALever) {
    loadWorld();
    ASSERT_TRUE(fixture::writeSwitchModels(tree.root()));
    struct Case {
        const char* what;
        int doorType;
        int motion;  // the door motion started, -1 none
        int pending; // actionPending after the press
    };
    // A hinged door answers move type 2 or 3, a sliding one 4 or 5 (here 4), a trapdoor 1 (the key step).
    const Case cases[] = {{"hinged", 0, kDrifterDoorA, kPendingDoor},
                          {"sliding", 2, kDrifterDoorB, kPendingDoor},
                          {"trapdoor", 3, -1, kPendingNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDoor* door = place<CDoor>("HallDoor", CVector(0, 0, 2.5f));
        door->doorType = c.doorType;
        door->doorSide = 0;
        door->model.preCache();
        door->openPoint = CVector(0, 3.5f, 2.5f);
        addToSet(door);
        CDrifter* drifter = makeDrifter();
        run(drifter, 2, kStep);
        drifter->modelInstance.desiredState = -1;
        drifter->controls.fire = 1;
        drifter->handleActionButton();
        EXPECT_EQ(drifter->controls.fire, 0);
        // The key step opens at once (a door without a key mask needs none) and forgets the door.
        EXPECT_EQ(drifter->doorToOpen.get(), c.motion >= 0 ? door : nullptr);
        EXPECT_EQ(drifter->actionPending, c.pending);
        if (c.motion >= 0) EXPECT_EQ(drifter->modelInstance.desiredState, c.motion);
        EXPECT_EQ(drifter->heroActionType, eHeroActionNone);
        drifter->doorToOpen = nullptr;
        drifter->actionPending = kPendingNone;
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
    CLever* lever = place<CLever>("HallLever", CVector(0, 0, 2.0f));
    lever->allowedSides = 2;
    lever->model.preCache();
    addToSet(lever);
    CDrifter* drifter = makeDrifter();
    run(drifter, 2, kStep);
    drifter->controls.fire = 1;
    drifter->handleActionButton();
    EXPECT_EQ(drifter->leverToPull.get(), lever);
    EXPECT_EQ(drifter->modelInstance.desiredState, kDrifterPullLever);
    EXPECT_EQ(drifter->controls.fire, 0);
}

} // namespace

namespace {

TEST_F(DrifterActions, TheLeftPistolPointsWhereTheWornRevolverFiresWithinItsLimits) {
    loadWorld();
    CDrifter* drifter = makeDrifter();
    run(drifter, 1, kStep);
    EXPECT_EQ(fatalTextOf([&] { drifter->aimLeftPistol(); }), "CDrifter::aimLeftPistol - no weapon?");
    CGun* gun = placeGun(CVector(0, 3.0f, 0.5f));
    drifter->weapon = gun;
    constexpr float kDeg = kPi / 180.0f;
    struct Case {
        const char* what;
        float pitch, heading; // the gun's orientation
        float minHeading, maxHeading;
    };
    // Straight ahead the wall at z = 30 is hit close to his line; turned aside the heading stops at
    // +30 degrees (his right, +x) or -75 degrees.
    const Case cases[] = {{"ahead", 0.0f, 0.0f, -0.15f, 0.15f},
                          {"far right", 0.0f, kPi / 2.0f, 30.0f * kDeg, 30.0f * kDeg},
                          {"far left", 0.0f, -kPi / 2.0f, -75.0f * kDeg, -75.0f * kDeg},
                          {"steeply pitched", 1.5f, 0.0f, -75.0f * kDeg, 30.0f * kDeg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gun->orient = CVector(c.pitch, c.heading, 0);
        gun->updateOrientation();
        drifter->leftArmAim = SArmAim();
        drifter->aimLeftPistol();
        const SArmAim& aim = drifter->leftArmAim;
        EXPECT_GE(aim.v[3], c.minHeading - 1e-5f);
        EXPECT_LE(aim.v[3], c.maxHeading + 1e-5f);
        EXPECT_FLOAT_EQ(aim.v[1], aim.v[3]);
        EXPECT_FLOAT_EQ(aim.v[0], aim.v[2]);
        EXPECT_FLOAT_EQ(aim.v[5], 1.0f);
        EXPECT_GE(aim.v[2], -60.0f * kDeg - 1e-5f);
        EXPECT_LE(aim.v[2], 70.0f * kDeg + 1e-5f);
        if (c.pitch != 0.0f) {
            // Up is a negative pitch: a gun pointing up stops at -60 degrees, down at +70.
            const float up = gun->localToWorldDir(CVector(0, 0, 1)).y;
            EXPECT_FLOAT_EQ(aim.v[2], up > 0.0f ? -60.0f * kDeg : 70.0f * kDeg);
        }
    }
    drifter->weapon = nullptr;
}

} // namespace
