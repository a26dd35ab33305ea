// The hero's update run on the fixture floor: locomotion by the controls, the floor key's pick-up through
// its motion signals, falls off the ledge with their landings and damage, grabs, and the draw and light keys.
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/item_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 30.0f;

TEST_F(RookTest, ControlsDriveTheMotionStatesAndMoveTheHero) {
    loadWorld();
    struct Case {
        const char* what;
        void (*set)(SPlayerControls&);
        int state;
        float minZ, maxZ; // the distance moved along the heading after 1.5 s
        float minHeading, maxHeading;
    };
    const Case cases[] = {
        {"walk", [](SPlayerControls& c) { c.forward = 1; }, kRookWalk, 1.0f, 4.0f, -0.01f, 0.01f},
        {"run", [](SPlayerControls& c) { c.forward = c.run = 1; }, kRookRun, 3.0f, 9.0f, -0.01f, 0.01f},
        {"back up", [](SPlayerControls& c) { c.back = 1; }, kRookBackUp, -3.0f, -0.5f, -0.01f, 0.01f},
        {"strafe right", [](SPlayerControls& c) { c.strafe = 1.0f; }, kRookStrafeRight, -0.1f, 0.1f, -0.01f,
         0.01f},
        {"turn right", [](SPlayerControls& c) { c.turn = 0.1f; }, kRookStand, -0.1f, 0.1f, 1.8f, 1.95f},
        {"nothing", [](SPlayerControls&) {}, kRookStand, -0.01f, 0.01f, -0.01f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = makeRook(CVector(0, 0, 0));
        c.set(rook->controls);
        run(rook, 45, kStep);
        EXPECT_EQ(rook->currentState(), c.state);
        EXPECT_GE(rook->position.z, c.minZ);
        EXPECT_LE(rook->position.z, c.maxZ);
        EXPECT_GE(rook->orient.y, c.minHeading);
        EXPECT_LE(rook->orient.y, c.maxHeading);
        EXPECT_NEAR(rook->position.y, 0.0f, 0.01f);
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
}

TEST_F(RookTest, TheFireKeyPicksUpTheFloorKeyThroughThePickUpMotion) {
    loadWorld();
    CRook* rook = makeRook();
    auto key = std::make_unique<CKeyActor>();
    std::strcpy(key->name, "FloorKey");
    CKeyActor* floorKey = placeInSet(std::move(key), CVector(0, 0, 1));
    pressFireOnTheFoundPickUp(rook);
    EXPECT_EQ(rook->actionPending, kPendingPickUp);
    EXPECT_EQ(rook->objectToPickUp.get(), floorKey);
    run(rook, 10, kStep);
    const CInventory& inventory = rook->inventories[0];
    bool found = false;
    for (int i = 0; i < inventory.count; ++i)
        found |= inventory.items[i] == floorKey;
    EXPECT_TRUE(found);
    if (found) // the inventory owns it now
        for (auto& actor : owned)
            if (actor.get() == floorKey) (void)actor.release();
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
}

// The fire button by an ammunition bag rummages it: the bag opens as far as the rummage motion has come
// to its marker, with its open sound once, until the motion's signal 19 hands the bag's rounds to the
// inventory; the stash signal after it finds nothing in his hand, and he stands again with nothing pending.
TEST_F(RookTest, RummagingABagOpensItAndTakesItsRoundsIntoTheInventory) {
    loadWorld();
    auto recorder = std::make_unique<CRecordingRook>();
    CRecordingRook* rook = recorder.get();
    makeRook(CVector(0, 0, 0), std::move(recorder));
    struct CListenedBag : CAmmoBox {
        std::vector<std::string> sounds;
        SfxHandle playSfx(const char* sfx) override {
            sounds.emplace_back(sfx);
            return 0;
        }
    };
    auto owner = std::make_unique<CListenedBag>();
    CListenedBag* bag = owner.get();
    std::strcpy(bag->name, "Bag");
    std::strcpy(bag->weaponClassName, "CGun");
    std::strcpy(bag->openSound, "zip.wav");
    bag->ammoCount = 12;
    placeInSet(std::move(owner), CVector(0, 0, 1));
    pressFireOnTheFoundPickUp(rook);
    EXPECT_EQ(rook->modelInstance.desiredState, kRookOpenAmmoBag);
    EXPECT_EQ(rook->actionPending, kPendingPickUp);
    EXPECT_NE(rookConsoleText().find("Rummaging Bag"), std::string::npos) << rookConsoleText();
    float opened = 0.0f;
    int frames = 0;
    bool rummaging = false;
    while (rook->objectToPickUp.get() == bag && frames++ < 60) {
        EXPECT_EQ(bag->ammoCount, 12) << "the rounds stay in the bag until the signal";
        run(rook, 1, kStep);
        rummaging |= rook->currentState() == kRookOpenAmmoBag;
        EXPECT_GE(bag->openPct, opened) << "frame " << frames;
        opened = bag->openPct;
    }
    EXPECT_TRUE(rummaging);
    // The fixture's rummage has its marker at frame 19 and signal 19 at frame 12: the bag stops opening
    // where the signal leaves it, about 12/19 of the way.
    EXPECT_GT(opened, 10.0f / 19.0f);
    EXPECT_LE(opened, 12.0f / 19.0f + 1e-4f);
    EXPECT_EQ(bag->sounds, std::vector<std::string>{"zip.wav"});
    EXPECT_EQ(bag->ammoCount, 0);
    EXPECT_EQ(rook->objectToPickUp.get(), nullptr);
    EXPECT_EQ(rook->actionPending, kPendingStash);
    CAmmo* rounds = nullptr;
    for (int i = 0; i < rook->inventories[0].count; ++i)
        if (CAmmo* a = actorAs<CAmmo>(rook->inventories[0].items[i])) rounds = a;
    ASSERT_NE(rounds, nullptr);
    EXPECT_EQ(rounds->ammoCount, 12);
    EXPECT_STREQ(rounds->weaponClassName, "CGun");
    run(rook, 30, kStep);
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->currentState(), kRookStand);
    EXPECT_EQ(bag->canBePickedUpBy(rook), 0) << "an emptied bag is not rummaged again";
    EXPECT_EQ(rookConsoleText().find("rook line"), std::string::npos) << rookConsoleText();
}

// Pushing with fire held: the hands walk into the box's near face and the box goes ahead of them along the
// hero's heading; released, the hero stops and the box stays where it was left.
TEST_F(RookTest, HisPushMovesTheBoxAheadOfHisHands) {
    loadWorld();
    // The near face just beyond his outstretched hands.
    std::unique_ptr<CBoxActor> owner = fixture::makePushBox(tree.root(), CVector(0, 0.5f, 2.1f));
    ASSERT_NE(owner, nullptr);
    CBoxActor* box = owner.get();
    owned.push_back(std::move(owner));
    CRook* rook = makeRook();
    addToSet(box);
    ASSERT_EQ(rook->findObjectToPush(), 1);
    ASSERT_EQ(rook->pushedObject.get(), box);
    rook->modelInstance.setDesiredState(kRookPush, 1);
    float handsZ = 0.0f;
    int pushes = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rook->controls.fire = 1;
        const float boxBefore = box->position.z;
        run(rook, 1, kStep);
        const CVector hands = rook->localToWorld(rook->getHandsMidpoint());
        handsZ = hands.z;
        // Never behind the hands: a push moves the box by what of the hands' path lies inside it (and 1
        // percent more), so the near face ends just past them.
        const float face = box->position.z - 1.0f;
        EXPECT_GE(face, hands.z - 0.05f) << "frame " << frame;
        if (box->position.z > boxBefore) {
            ++pushes;
            EXPECT_LE(face - hands.z, 0.005f) << "frame " << frame;
        }
    }
    EXPECT_GT(pushes, 30);
    EXPECT_GT(rook->position.z, 1.0f) << "he walked on behind the box";
    EXPECT_GT(box->position.z, 3.1f);
    EXPECT_NEAR(box->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(box->position.y, 0.5f, 1e-3f);
    EXPECT_NEAR(box->position.z - 1.0f, handsZ, 0.3f) << "the near face rides on the hands";

    // Released, the push ends at once, he comes to a stand and the box stays where it was left. (Standing
    // within reach, the action search takes the box up again, and the released fire control lets it go.)
    const CVector left = box->position;
    const float stoppedAt = rook->position.z;
    rook->controls.fire = 0;
    run(rook, 1, kStep);
    EXPECT_EQ(rook->pushedObject.get(), nullptr);
    EXPECT_EQ(box->pushedByActor.get(), nullptr);
    run(rook, 30, kStep);
    EXPECT_EQ(rook->currentState(), kRookStand);
    EXPECT_NEAR(rook->position.z, stoppedAt, 0.15f);
    EXPECT_FLOAT_EQ(box->position.z, left.z);
}

TEST_F(RookTest, AFallLandsByItsImpactSpeed) {
    loadWorld();
    struct Case {
        float fallSpeed;
        float hitPoints;
        int landing;
    };
    // Gravity takes 1 unit a second off the speed in a step of 1/32 s; a fatal landing leaves 0, not less.
    const Case cases[] = {{-19.9f, 100.0f, kRookFallLand},
                          {-20.0f, 100.0f, kRookHardLanding},
                          {-30.0f, 50.0f, kRookHardLanding},
                          {-45.0f, 0.0f, kRookFatalLanding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallSpeed);
        CRook* rook = makeRook(CVector(0, 0, 0));
        rook->modelInstance.setMotionByName("fall", 0.0f);
        rook->position.y = 0.05f;
        rook->floorHeight = 0.0f;
        rook->onGround = 0;
        rook->speedVector = CVector(0, c.fallSpeed + 1.0f, 0);
        gGame.frameTime = 1.0f / 32.0f;
        rook->physicsStep(1.0f / 32.0f);
        EXPECT_FLOAT_EQ(rook->lastFallSpeed, c.fallSpeed);
        EXPECT_EQ(rook->onGround, 1);
        EXPECT_EQ(rook->modelInstance.desiredState, c.landing);
        EXPECT_FLOAT_EQ(rook->hitPoints, c.hitPoints);
    }
}

TEST_F(RookTest, WalkingOffTheLedgeFallsAndLandsHurt) {
    loadWorld();
    CRook* rook = makeRook(CVector(8, 0, 0));
    rook->orient.y = 3.14159265f / 2.0f; // facing +x, toward the 12-unit drop at x = 10
    rook->updateOrientation();
    rook->controls.forward = 1;
    bool fell = false, landedHard = false;
    for (int frame = 0; frame < 120 && !landedHard; ++frame) {
        run(rook, 1, kStep);
        fell |= rook->currentState() == kRookFalling;
        landedHard |= rook->currentState() == kRookHardLanding;
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(landedHard);
    EXPECT_NEAR(rook->position.y, -12.0f, 0.2f);
    // A drop of 12 lands at about sqrt(2 x 32 x 12) = 27.7 a second: (27.7 - 20) x 5 = 38 hit points.
    EXPECT_GT(rook->hitPoints, 55.0f);
    EXPECT_LT(rook->hitPoints, 70.0f);
}

TEST_F(RookTest, TheAirTimeLimitsTurnAJumpIntoAFall) {
    loadWorld();
    struct Case {
        const char* motion;
        float airTime;
        float fallSpeed;
        bool falls;
    };
    // Off the floor: 2 s in the air, 4 s while running, or a fall faster than 20 a second.
    const Case cases[] = {{"walk", 1.9f, -1.0f, false}, {"walk", 2.1f, -1.0f, true},
                          {"run", 3.9f, -1.0f, false},  {"run", 4.1f, -1.0f, true},
                          {"walk", 0.0f, -21.0f, true}, {"walk", 0.0f, -19.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.motion << " " << c.airTime << " " << c.fallSpeed);
        CRook* rook = makeRook(CVector(0, 6.0f, 0));
        rook->modelInstance.setMotionByName(c.motion, 0.0f);
        rook->modelInstance.desiredState = -1;
        rook->floorHeight = 0.0f;
        rook->onGround = 0;
        rook->airTime = c.airTime;
        rook->speedVector = CVector(0, c.fallSpeed + 1.0f, 0);
        gGame.frameTime = 1.0f / 32.0f;
        rook->physicsStep(1.0f / 32.0f);
        EXPECT_EQ(rook->modelInstance.desiredState == kRookFalling, c.falls);
    }
}

TEST_F(RookTest, AQuarterTurnPlaysAStepOfEightTenthsOfASecond) {
    CRook* rook = makeRook();
    rook->standTwist = 3.14159265f / 2.0f;
    // The twist's blend is a half; the step then takes the rest over (1 - 0.5) x 1.6 = 0.8 s, evenly.
    const float expected[] = {0.5f, 0.625f, 0.75f, 0.875f};
    for (float blend : expected) {
        rook->updateTurnStep(0.2f);
        EXPECT_NEAR(rook->turnStepBlend, blend, 1e-5f);
    }
    EXPECT_EQ(rook->turnStepMotion, gRookBones.turnLeftMotion);
    rook->updateTurnStep(0.2f);
    EXPECT_FLOAT_EQ(rook->turnStepBlend, 1.0f);
    EXPECT_FLOAT_EQ(rook->standTwist, 0.0f);
    rook->updateTurnStep(0.2f); // a finished step resets everything
    EXPECT_EQ(rook->turnStepMotion, -1);
    EXPECT_FLOAT_EQ(rook->turnStepBlend, 0.0f);
}

TEST_F(RookTest, TheTwistReversingDropsTheBlend) {
    CRook* rook = makeRook();
    rook->standTwist = 0.3f;
    rook->updateTurnStep(0.01f);
    EXPECT_NEAR(rook->turnStepBlend, 0.3f / 3.14159265f, 1e-5f);
    rook->standTwist = -0.3f;
    rook->updateTurnStep(0.01f);
    EXPECT_FLOAT_EQ(rook->turnStepBlend, 0.0f);
}

} // namespace

namespace {

// A seat that gives the hero its step limits and keeps every orientation he asks for.
class CSeatTurret : public CVantorActor {
  public:
    float limits[4] = {};
    std::vector<CVector> steps; // each asked orientation less the one before
    CVantorActor* seated = nullptr;
    void getManualAimInfo(SManualAimInfo* info) override {
        *info = SManualAimInfo{};
        info->aimable = 1;
        info->aimOperator = seated;
        info->seatZ = -2.0f;
        std::memcpy(info->values, limits, sizeof limits);
    }
    int updateManualAim(const CVector& aim, const SPlayerControls*) override {
        steps.push_back(aim - orient);
        orient = aim;
        return 1;
    }
};

} // namespace

// The seat's limits come as a pair per axis, the upper bound first as a turret gives them: a step within
// them passes whole, a longer one stops at the bound, in both directions.
TEST_F(RookTest, AnOperatedTurretTurnsByTheControlsWithinItsStepLimits) {
    loadWorld();
    constexpr float kTwoPi = 6.2831853f;
    struct Case {
        const char* what;
        float turn, pitch;
        float limits[4];
        float heading, lift; // the whole frame's turn and lift; NAN: each step at the bound given after
        float headingBound, liftBound;
    };
    const float halfPi = 1.5707963f * kStep;
    const Case cases[] = {
        {"free", 1.0f, -1.0f, {kTwoPi, -kTwoPi, 1.2f, -0.5f}, halfPi, -halfPi, 0, 0},
        {"held", 1.0f, -1.0f, {0.001f, -0.001f, 0.002f, -0.003f}, NAN, NAN, 0.001f, -0.003f},
        {"held the other way", -1.0f, 1.0f, {0.001f, -0.001f, 0.002f, -0.003f}, NAN, NAN, -0.001f, 0.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = makeRook();
        auto seat = std::make_unique<CSeatTurret>();
        std::memcpy(seat->limits, c.limits, sizeof c.limits);
        seat->seated = rook;
        seat->position = CVector(0, 0, 2);
        seat->updateOrientation();
        rook->operatedTurret = seat.get();
        rook->controls.turn = c.turn;
        rook->controls.pitch = c.pitch;
        run(rook, 1, kStep);
        ASSERT_FALSE(seat->steps.empty());
        EXPECT_EQ(rook->operatedTurret.get(), seat.get()) << "still seated";
        float heading = 0, lift = 0;
        for (const CVector& s : seat->steps) {
            heading += s.y;
            lift += s.x;
            if (std::isnan(c.heading)) {
                EXPECT_NEAR(s.y, c.headingBound, 1e-6f);
                EXPECT_NEAR(s.x, c.liftBound, 1e-6f);
            }
        }
        if (!std::isnan(c.heading)) {
            EXPECT_NEAR(heading, c.heading, 1e-4f);
            EXPECT_NEAR(lift, c.lift, 1e-4f);
        }
        rook->operatedTurret = nullptr;
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
}

namespace {

// The goggle view coming on switches a weapon's light off with "flashlit.wav", once; without a light on
// the goggles play no such cue.
TEST_F(RookTest, TheGogglesComingOnPutAWeaponsLightOut) {
    loadWorld();
    for (int lightOn : {1, 0}) {
        SCOPED_TRACE(lightOn);
        auto owner = std::make_unique<CRecordingRook>();
        CRecordingRook* rook = owner.get();
        makeRook(CVector(0, 0, 0), std::move(owner));
        gGame.heroActionFlag = lightOn;
        gGame.headView = 1;
        run(rook, 3, kStep);
        EXPECT_EQ(gGame.heroActionFlag, 0);
        EXPECT_EQ(std::count(rook->sounds.begin(), rook->sounds.end(), "flashlit.wav"), lightOn);
        gGame.headView = 0;
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
}

} // namespace
