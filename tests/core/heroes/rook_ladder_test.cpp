// The main hero's ladder and put-down tests: facing within 15 degrees, the ladder's box and side slack,
// the first of two ladders, full hands; destinations, the floor in front, nearby crates and a step down.
#include "core/base/console.h"
#include "core/items/crate.h"
#include "core/items/destination.h"
#include "core/items/ladder.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

// An object of a pick-up kind (2 light, 4 heavy).
class CHeldProp : public CVantorActor {
  public:
    int kind = 2;
    int canBePickedUpBy(CVantorActor*) override { return kind; }
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
};

class RookLadders : public RookTest {
  protected:
    // A ladder 2 wide and 10 high at the point, turned by the heading.
    CLadder* addLadder(const CVector& at, float heading) {
        auto ladder = std::make_unique<CLadder>();
        std::snprintf(ladder->name, sizeof ladder->name, "Ladder%zu", owned.size());
        ladder->position = at;
        ladder->orient = CVector(0, heading, 0);
        ladder->updateOrientation();
        CLadder* raw = ladder.get();
        owned.push_back(std::move(ladder));
        addToSet(raw);
        return raw;
    }
};

TEST_F(RookLadders, ClimbStartsOnlyFacingTheLadderFromItsFootWithinReach) {
    struct Case {
        const char* name;
        CVector hero;
        float heroHeading, ladderTurn; // the ladder at (0, 0, 3) faces the hero (heading pi) plus the turn
        bool climbs;
    };
    const Case cases[] = {
        {"square on", {0, 0, 0}, 0.0f, 0.0f, true},
        {"14 degrees off", {0, 0, 0}, 0.0f, 14 * kDegree, true},
        {"16 degrees off", {0, 0, 0}, 0.0f, 16 * kDegree, false},
        {"back to the ladder", {0, 0, 0}, kPi, 0.0f, false},
        {"0.5 beside the box", {1.5f, 0, 0}, 0.0f, 0.0f, true},
        {"1.5 beside the box", {2.5f, 0, 0}, 0.0f, 0.0f, false},
        {"beyond 4 units", {0, 0, -1.5f}, 0.0f, 0.0f, false},
        {"behind the ladder", {0, 0, 4}, 0.0f, 0.0f, false},
        {"2.5 above its foot", {0, 2.5f, 0}, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRook* rook = makeRook(c.hero);
        rook->orient = CVector(0, c.heroHeading, 0);
        rook->updateOrientation();
        CLadder* ladder = addLadder({0, 0, 3}, kPi + c.ladderTurn);
        rook->controls.fire = 1;
        gConsole->clear();
        EXPECT_EQ(rook->tryClimbLadder(), c.climbs ? 1 : 0);
        EXPECT_EQ(rook->ladderToClimb.get() == ladder, c.climbs);
        EXPECT_EQ(rook->modelInstance.desiredState == kRookClimbUp, c.climbs);
        EXPECT_EQ(rook->controls.fire, c.climbs ? 0 : 1);
        if (c.climbs) {
            EXPECT_NE(rookConsoleText().find("Climbing ladder " + std::string(ladder->name)),
                      std::string::npos);
            EXPECT_FLOAT_EQ(rook->snapTime, 1.0f);
            // The glide ends 2 units in front of the ladder's plane.
            const CVector end = ladder->worldToLocal(rook->position + rook->snapMove);
            EXPECT_NEAR(end.x, 0.0f, 1e-4f);
            EXPECT_NEAR(end.z, 2.0f, 1e-4f);
        }
        TearDown();
        SetUp();
    }
}

// Whichever way he and the ladder face, the glide turns him square to its plane: up from its foot, and down
// from its top with its face away from him. The foot point lies on the ladder's plane; taken at his own
// place the turn would have no direction and he would turn to heading 0.
TEST_F(RookLadders, TheGlideTurnsHimToFaceTheLadderWhateverItsHeading) {
    for (float heading : {0.0f, 1.5707964f, kPi, -2.0f}) {
        for (bool top : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "heading " << heading << (top ? " down" : " up"));
            CRook* rook = makeRook();
            rook->orient = CVector(0, heading, 0);
            rook->updateOrientation();
            const CVector ahead = rook->localToWorld(CVector(0.4f, 0, 3.0f));
            addLadder(top ? ahead - CVector(0, 10.0f, 0) : ahead, top ? heading : heading + kPi);
            ASSERT_EQ(top ? rook->tryDescendLadder() : rook->tryClimbLadder(), 1);
            EXPECT_NEAR(std::remainder(rook->snapHeading - heading, 2.0f * kPi), 0.0f, 1e-4f);
            TearDown();
            SetUp();
        }
    }
}

TEST_F(RookLadders, TheFirstOfTwoLaddersIsTakenAndFullHandsClimbNone) {
    CRook* rook = makeRook();
    CLadder* first = addLadder({0.5f, 0, 3.5f}, kPi);
    addLadder({0, 0, 3}, kPi);
    ASSERT_EQ(rook->tryClimbLadder(), 1);
    EXPECT_EQ(rook->ladderToClimb.get(), first);

    CHeldProp held;
    for (int hand : {0, 1}) {
        SCOPED_TRACE(hand);
        rook->hands[hand].actor = &held;
        EXPECT_EQ(rook->tryClimbLadder(), 0);
        EXPECT_EQ(rook->ladderToClimb.get(), nullptr);
        EXPECT_EQ(rook->tryDescendLadder(), 0);
        rook->hands[hand].actor = nullptr;
    }
}

TEST_F(RookLadders, ClimbDownStartsFromBehindTheLadderAtItsTop) {
    struct Case {
        const char* name;
        CVector hero;
        bool climbs;
    };
    // The ladder at (0, 0, 3) faces +z and is 10 high: the hero stands on its top, behind its plane.
    const Case cases[] = {
        {"on top, behind", {0, 10, 0}, true},
        {"at its foot", {0, 0, 0}, false},
        {"in front of its plane", {0, 10, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRook* rook = makeRook(c.hero);
        CLadder* ladder = addLadder({0, 0, 3}, 0.0f);
        gConsole->clear();
        EXPECT_EQ(rook->tryDescendLadder(), c.climbs ? 1 : 0);
        EXPECT_EQ(rook->ladderToDescend.get() == ladder, c.climbs);
        EXPECT_EQ(rook->modelInstance.desiredState == kRookClimbDown, c.climbs);
        if (c.climbs) {
            EXPECT_NE(rookConsoleText().find("Ladder dot : 1.000000"), std::string::npos);
            const CVector end = ladder->worldToLocal(rook->position + rook->snapMove);
            EXPECT_NEAR(end.y, 10.0f, 1e-4f);
            EXPECT_NEAR(end.z, -1.5f, 1e-4f);
        }
        TearDown();
        SetUp();
    }
}

using RookPutDown = RookLadders;

TEST_F(RookPutDown, ADestinationInFrontTakesTheObject) {
    struct Case {
        const char* name;
        int kind;
        CVector dest;
        int motion;
    };
    const Case cases[] = {{"light", 2, {0, 1.5f, 2}, kRookPlaceObject},
                          {"heavy", 4, {0, 1.5f, 2}, kRookPlaceCrate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRook* rook = makeRook();
        CHeldProp held;
        held.kind = c.kind;
        held.position = CVector(0, 1, 0.5f);
        rook->hands[1].actor = &held;
        CActorDestination dest;
        dest.position = c.dest;
        dest.orient = CVector(0, 0.5f, 0);
        dest.destActor = &held;
        addToSet(&dest);
        gConsole->clear();
        ASSERT_EQ(rook->tryPutDownObject(), 1);
        EXPECT_EQ(rook->modelInstance.desiredState, c.motion);
        EXPECT_EQ(rook->actionPending, kPendingPlace);
        EXPECT_EQ(rook->putDownPos, c.dest);
        EXPECT_FLOAT_EQ(rook->putDownOrient.y, 0.5f);
        EXPECT_EQ(rookConsoleText().find("Delta to dest : 0.00,0.50,1.50") != std::string::npos, c.kind == 2);
        rook->hands[1].actor = nullptr;
        TearDown();
        SetUp();
    }
}

TEST_F(RookPutDown, TheFloorInFrontNeedsLevelGroundAndNoCrateWithinTwo) {
    struct Case {
        const char* name;
        CVector hero;
        float heading;
        float crateBehind; // a crate this far behind the spot in front (0: none)
        int result;
    };
    const Case cases[] = {
        {"open floor", {0, 0, 0}, 0.0f, 0.0f, 1},
        {"a crate 1.9 from the spot", {0, 0, 0}, 0.0f, 1.9f, 0},
        {"a crate 2.0 from the spot", {0, 0, 0}, 0.0f, 2.0f, 1},
        {"a drop of 12 at the ledge", {8.0f, 0, 0}, kPi / 2, 0.0f, 0},
        {"the wall in the way", {0, 0, 27.5f}, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadWorld();
        CRook* rook = makeRook(c.hero);
        rook->orient = CVector(0, c.heading, 0);
        rook->updateOrientation();
        CHeldProp held;
        held.position = rook->localToWorld(CVector(0, 1, 0.5f));
        rook->hands[1].actor = &held;
        CCrate crate;
        if (c.crateBehind > 0.0f) {
            // Behind the spot (toward the hero), out of the sweep's way.
            crate.position = rook->localToWorld(CVector(0, 0, 1.5f - c.crateBehind));
            gSet->setActors.actors[gSet->setActors.count++] = &crate;
        }
        EXPECT_EQ(rook->tryPutDownObject(), c.result);
        EXPECT_EQ(rook->actionPending, c.result ? kPendingPutDown : kPendingNone);
        EXPECT_EQ(rook->modelInstance.desiredState == kRookPutDown, c.result == 1);
        // Every answer leaves the ray settings reset.
        EXPECT_EQ(gSet->ray.ignoreCount, 0);
        rook->hands[1].actor = nullptr;
        TearDown();
        SetUp();
    }
}

TEST_F(RookPutDown, NothingIsPutDownWithEmptyHandsOrWhileMoving) {
    CRook* rook = makeRook();
    EXPECT_EQ(rook->tryPutDownObject(), 0);
    CHeldProp held;
    rook->hands[1].actor = &held;
    CHeldProp other;
    rook->objectToPickUp = &other;
    EXPECT_EQ(rook->tryPutDownObject(), 0);
    rook->objectToPickUp = nullptr;
    rook->hands[1].actor = nullptr;
    EXPECT_EQ(rook->actionPending, kPendingNone);
}

} // namespace
