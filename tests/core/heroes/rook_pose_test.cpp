// The hero's flashlight and carry placements against an independent reference built with Eigen from the
// placements' own numbers, the crate layer weight by marker, the reach test and the hand services.
#include "core/actor/weapon.h"
#include "core/character/character.h"
#include "core/enemies/mobster.h"
#include "core/game/game.h"
#include "core/game/player_controls.h"
#include "core/items/box_actor.h"
#include "core/items/crate.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/gun.h"
#include "core/items/lever.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/vehicle.h"
#include "core/math/quaternion.h"
#include "core/mission/mission.h"
#include "core/set/set_lighting.h"
#include "tests/core/heroes/main_hero_reference.h"
#include "tests/core/heroes/rook_fixture.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using heroref::euler, heroref::expectXForm, heroref::fromXForm, heroref::kPi, heroref::kTolerance,
    heroref::pose;

// Slerp of the rotations, the translations linearly (the placement blend).
Eigen::Affine3d blend(const Eigen::Affine3d& a, const Eigen::Affine3d& b, double t) {
    // The quaternions are right only while a and b hold pure rotations, without scale; slerp then
    // takes the shorter way round. t = 0 gives a and t = 1 gives b: translations of x = 2 and x =
    // 4 at t = 0.25 give 2 * 0.75 + 4 * 0.25 = 2.5.
    const Eigen::Quaterniond qa(a.linear()), qb(b.linear());
    return pose(a.translation() * (1 - t) + b.translation() * t, qa.slerp(t, qb).toRotationMatrix());
}

// The light list and the flashlight's light are globals that outlive a test, so TearDown puts them
// back before the base class takes its own fixture down. A count or switch left behind would
// otherwise reach the next test.
class RookPose : public RookTest {
  protected:
    void TearDown() override {
        gSetLights.dynamicCount = 0;
        gFlashlightLight.on = 1;
        RookTest::TearDown();
    }
};

TEST_F(RookPose, TheFlashlightSitsInTheRightHandAndAimsItsBeam) {
    // He stands off the origin and turned, so a placement that leaves out his own transform cannot
    // match the reference.
    CRook* rook = makeRook(CVector(1, 0, 2));
    rook->orient.y = 0.5f;
    rook->updateOrientation();
    rook->flashlightOn = 1;
    rook->flashlightRaise = 0.5f;
    rook->updateFlashlight(0.25f); // 2 a second: up by a half
    EXPECT_FLOAT_EQ(rook->flashlightRaise, 1.0f);
    const Eigen::Affine3d hand = fromXForm(rook->modelInstance.boneMatrices[gRookBones.rHand]);
    const Eigen::Affine3d hero = pose({1, 0, 2}, euler(0, 0.5, 0));
    // Read from right to left: the lamp's quarter turn and offset in the hand's frame, the hand
    // bone in the model's frame, then the hero in the world. The result is a world transform,
    // whereas the carry references further down leave the hero's transform out.
    const Eigen::Affine3d lamp = hero * hand * pose({0.25, -0.13, 0}, euler(0, kPi / 2, 0));
    expectXForm(rook->flashlightXForm, lamp);
    // Applying the affine transform to a vector includes its translation, so this is a point given
    // in the lamp's own axes and not a direction.
    const Eigen::Vector3d beam = lamp * Eigen::Vector3d(0.1, -1.0, 0.6);
    EXPECT_NEAR(rook->flashlightPos.x, beam.x(), kTolerance);
    EXPECT_NEAR(rook->flashlightPos.y, beam.y(), kTolerance);
    EXPECT_NEAR(rook->flashlightPos.z, beam.z(), kTolerance);
    EXPECT_EQ(gFlashlightLight.on, 1);
    EXPECT_FLOAT_EQ(gFlashlightLight.position.x, rook->flashlightPos.x);
}

// Two steps of 0.1 s at 2 a second: 0.3 falls to 0.1, then 0.1 - 0.2 stops at 0 instead of going
// negative. The light is still added in the first step although flashlightOn is already 0, because
// the arm is not yet down; in the second step none is added.
TEST_F(RookPose, TheArmLowersAtTwoASecondAndTheLightGoesWithIt) {
    CRook* rook = makeRook();
    rook->flashlightOn = 0;
    rook->flashlightRaise = 0.3f;
    gSetLights.dynamicCount = 0;
    rook->updateFlashlight(0.1f);
    EXPECT_NEAR(rook->flashlightRaise, 0.1f, 1e-6f);
    EXPECT_EQ(gSetLights.dynamicCount, 1);
    // The count is emptied again so that the next check sees just what the second update adds.
    gSetLights.dynamicCount = 0;
    rook->updateFlashlight(0.1f);
    EXPECT_FLOAT_EQ(rook->flashlightRaise, 0.0f);
    EXPECT_EQ(gSetLights.dynamicCount, 0);
}

TEST_F(RookPose, RevolversSitAtTheMirroredClassPositions) {
    CRook* rook = makeRook();
    CGun gun;
    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        // The side turns the left gun a quarter turn one way about Y and the right gun the other
        // way. The offsets are given apart because they are not exact mirrors: 0.55 against 0.532
        // sideways.
        const double side = hand == 0 ? -1.0 : 1.0;
        const Eigen::Vector3d offset =
            hand == 0 ? Eigen::Vector3d(-0.55, -0.1, 0.1) : Eigen::Vector3d(0.532, -0.122, 0.116);
        const int bone = hand == 0 ? gRookBones.lHand : gRookBones.rHand;
        // The order matters: the gun turns about its own Y first, then a quarter turn about X, and
        // only then is it moved to the offset in the hand bone's frame. Swapping the two turns
        // gives another orientation.
        const Eigen::Affine3d expected = fromXForm(rook->modelInstance.boneMatrices[bone]) *
                                         Eigen::Translation3d(offset) *
                                         Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitX()) *
                                         Eigen::AngleAxisd(side * kPi / 2, Eigen::Vector3d::UnitY());
        expectXForm(rook->computeCarryXForm(&gun, hand), expected);
    }
}

// The aimed arm holds the worn revolver's barrel along the aim, top up: the shot leaves where he aims.
TEST_F(RookPose, TheAimedArmPointsTheRevolverAlongTheAim) {
    CRook* rook = makeRook();
    CGun gun;
    rook->layerActionIndex = 1;
    rook->layerBlend = 1.0f;
    const struct {
        float pitch, heading;
    } aims[] = {{0.0f, 0.0f}, {0.3f, 0.0f}, {-0.4f, 0.0f}, {0.0f, 0.5f}, {0.2f, -0.6f}};
    for (int arm = 0; arm < 2; ++arm)
        for (const auto& aim : aims) {
            SCOPED_TRACE(testing::Message()
                         << "arm " << arm << " pitch " << aim.pitch << " heading " << aim.heading);
            // The record is a reference into the hero, and it starts afresh for each aim so that
            // nothing from the previous one carries over.
            SArmAim& record = arm == 0 ? rook->leftArmAim : rook->rightArmAim;
            record = SArmAim();
            record.v[2] = aim.pitch;
            record.v[3] = aim.heading;
            record.v[5] = 1.0f;
            rook->gunRaise = 0.0f;
            // The arm is posed first and the bone matrices rebuilt after it, since the gun's
            // placement is worked out from the hand's matrix. Without the rebuild it would be
            // measured against the arm's earlier pose.
            rook->poseArmAim(arm);
            rook->modelInstance.buildBoneMatrices();
            const Eigen::Affine3d held = fromXForm(rook->computeCarryXForm(&gun, arm));
            const Eigen::Vector3d barrel = held.linear() * Eigen::Vector3d::UnitZ();
            const Eigen::Vector3d top = held.linear() * Eigen::Vector3d::UnitY();
            // The heading turn about Y comes first, then the pitch about X. A positive pitch
            // points down: pitch 0.3 with heading 0 gives (0, -0.296, 0.955), and heading 0.5 with
            // pitch 0 gives (0.479, 0, 0.878).
            const Eigen::Vector3d wanted = Eigen::AngleAxisd(aim.pitch, Eigen::Vector3d::UnitX()) *
                                           Eigen::AngleAxisd(aim.heading, Eigen::Vector3d::UnitY()) *
                                           Eigen::Vector3d::UnitZ();
            // The barrel lies along the aim within a hundredth of a radian: at 12 units a shot lands within
            // 0.12 of where he aims (the upper arm's forward turn, 95 % of the way, only moves the elbow).
            EXPECT_GT(barrel.normalized().dot(wanted), std::cos(0.01)) << barrel.transpose();
            // The barrel check cannot see a roll about the barrel; this one can. Above 0.5 means
            // the gun's top leans less than 60 degrees from straight up.
            EXPECT_GT(top.normalized().y(), 0.5) << top.transpose();
        }
}

TEST_F(RookPose, ALongGunBlendsByTheCoatPocketWeight) {
    CRook* rook = makeRook();
    CShotgun gun;
    gun.weaponKind = 1;
    const Eigen::Affine3d a = pose({0.53949, -0.23585, -0.41237}, euler(0.1916, 2.2981, 0.96962));
    const Eigen::Affine3d b = pose({0.40292, 0.09501, 0.26139}, euler(-0.41443, 0.93426, 1.83791));
    const Eigen::Affine3d hand = fromXForm(rook->modelInstance.boneMatrices[gRookBones.rHand]);
    // On this layer the weight of the second placement is 1 - layerBlend, so a finished blend of 1
    // gives a and a blend of 0 gives b. The two ends pin down the direction, which the halfway
    // case alone would not.
    rook->layerActionIndex = 10; // empty hands to the coat pocket
    const struct {
        float layerT;
        double t;
    } cases[] = {{1.0f, 0.0}, {0.0f, 1.0}, {0.5f, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layerT);
        rook->layerBlend = c.layerT;
        // The blend is made in the hand's frame and the hand applied afterwards. Halfway, the
        // offset is the mean of the two: x = (0.53949 + 0.40292) / 2 = 0.471205.
        expectXForm(rook->computeCarryXForm(&gun, 1), hand * blend(a, b, c.t));
    }
}

TEST_F(RookPose, ACrateFromItsFarSideIsTurnedHalfAround) {
    CRook* rook = makeRook();
    CCrate crate;
    crate.setup();
    rook->layerActionIndex = 9;
    rook->carryFromFarSide = 1;
    const CVector l = rook->modelInstance.getBonePosition(gRookBones.lHand);
    const CVector r = rook->modelInstance.getBonePosition(gRookBones.rHand);
    const CBoundingBox3D box = crate.getLocalBox();
    // The seat is midway between the hands, lowered by the crate's full height and moved 0.333
    // along z. With hands at heights 3.0 and 3.2 and a crate 2 high, y is 3.1 - 2 = 1.1. The hands
    // give only the position: their rotation does not enter, so the crate does not tilt with the
    // wrists.
    const Eigen::Vector3d seat((l.x + r.x) / 2, (l.y + r.y) / 2 - (box.max.y - box.min.y),
                               (l.z + r.z) / 2 + 0.333);
    expectXForm(rook->computeCarryXForm(&crate, 1), pose(seat, euler(0, kPi, 0)));
    // The side he took it from changes the heading alone; the seat stays the same.
    rook->carryFromFarSide = 0;
    expectXForm(rook->computeCarryXForm(&crate, 1), pose(seat, Eigen::Matrix3d::Identity()));
}

TEST_F(RookPose, AJournalInLowerCaseIsHeldLikeTheJournal) {
    CRook* rook = makeRook();
    CBoxActor journal;
    // The name is all that marks this plain box actor as the journal, so the match must not depend
    // on upper or lower case.
    journal.model.setModelName("journal.kfm");
    const CXForm placed = rook->computeCarryXForm(&journal, 1);
    const Eigen::Affine3d hand = fromXForm(rook->modelInstance.boneMatrices[gRookBones.rHand]);
    // The turn of 3.2 is in radians, a little past a half turn (about 183 degrees). The loop
    // compares the nine rotation entries, so the offset here does not affect the result.
    const Eigen::Affine3d turned = hand * pose({0.2, -0.16, 0}, euler(0, 0, 3.2));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(placed.r(i, j), turned.linear()(i, j), kTolerance);
}

TEST_F(RookPose, TheNearerOfTwoCandidatesWinsWhicheverComesFirst) {
    CRook* rook = makeRook();
    // The reach point is 3 up and 2 ahead; the keys' centres lie 1.0 and 1.2 from it.
    CKeyActor near, far;
    near.setup();
    far.setup();
    near.position = CVector(1.0f, 0, 2.0f);
    far.position = CVector(-1.2f, 0, 2.0f);
    near.updateOrientation();
    far.updateOrientation();
    const CBoundingBox3D box = near.getLocalBox();
    const float centreX = (box.min.x + box.max.x) / 2, centreZ = (box.min.z + box.max.z) / 2;
    // The reach is measured to the centre of the box, not to the actor's position, so the centre's
    // offset is taken off. With a centre at x = 0.1 the key goes to 0.9 and its centre lands on
    // 1.0.
    near.position = CVector(1.0f - centreX, 0, 2.0f - centreZ);
    far.position = CVector(-1.2f - centreX, 0, 2.0f - centreZ);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        // Each order needs a fresh best, because canPickUp both compares against it and writes to
        // it. Near first: 1.0 is stored and 1.2 is refused. Far first: 1.2 is stored, then 1.0
        // beats it.
        float best = 1e30f;
        CVantorActor* first = nearFirst ? static_cast<CVantorActor*>(&near) : &far;
        CVantorActor* second = nearFirst ? static_cast<CVantorActor*>(&far) : &near;
        CVantorActor* found = nullptr;
        if (rook->canPickUp(first, 2, &best)) found = first;
        if (rook->canPickUp(second, 2, &best)) found = second;
        EXPECT_EQ(found, &near);
        EXPECT_NEAR(best, 1.0f, 1e-5f);
    }
    CKeyActor tooFar;
    tooFar.setup();
    tooFar.position = CVector(1.6f - centreX, 0, 2.0f - centreZ);
    // With best this large no rival can be the reason for the refusal: 1.6 is beyond the reach
    // itself, while 1.2 above was still within it.
    float best = 1e30f;
    EXPECT_EQ(rook->canPickUp(&tooFar, 2, &best), 0);
}

// Hand 1 holds the weapon. Emptying hand 0 must leave weapon and gunDrawn alone; emptying hand 1
// must clear both along with the hand, or he would go on wanting to draw a gun he no longer holds.
TEST_F(RookPose, ReleasingTheWeaponHandClearsTheWeaponAndTheWish) {
    CRook* rook = makeRook();
    CGun gun;
    CKeyActor key;
    rook->hands[1].actor = &gun;
    rook->hands[0].actor = &key;
    rook->weapon = &gun;
    rook->gunDrawn = 1;
    rook->releaseHand(0, nullptr);
    EXPECT_EQ(rook->weapon.get(), &gun);
    EXPECT_EQ(rook->gunDrawn, 1);
    rook->releaseHand(1, nullptr);
    EXPECT_EQ(rook->weapon.get(), nullptr);
    EXPECT_EQ(rook->gunDrawn, 0);
    EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
}

TEST_F(RookPose, NoLayerPoseWhileHurt) {
    CRook* rook = makeRook();
    rook->layerActionIndex = 10;
    rook->layerBlend = 1.0f;
    rook->modelInstance.setMotionByName("hurt", 0.0f);
    rook->modelInstance.applyMotion();
    SPose before;
    // The snapshot belongs between applyMotion and makeDrawDecision: it holds the bare motion, so
    // any layer laid over it by the draw decision shows up as a difference.
    rook->modelInstance.savePose(before);
    rook->makeDrawDecision();
    for (int b = 0; b < rook->modelInstance.getSkeleton()->boneCount; ++b) {
        EXPECT_FLOAT_EQ(rook->modelInstance.boneRotations[b].w, before.boneRotations[b].w) << b;
        EXPECT_FLOAT_EQ(rook->modelInstance.boneRotations[b].x, before.boneRotations[b].x) << b;
    }
}

TEST_F(RookPose, ServicesOfTheHands) {
    CRook* rook = makeRook();
    struct Case {
        const char* what;
        int on;
        float raise;
        int layer;
        float t;
        int holding;
        int busy;
    };
    // The hands are busy while something is in transit or held: the lamp on but below 1, the lamp
    // off but above 0, a layer blend strictly between 0 and 1, or an object in hand. The finished
    // ends, such as a lamp fully raised or a pistol fully aimed, count as free.
    const Case cases[] = {
        {"idle", 0, 0.0f, 0, 0.0f, 0, 0},           {"raising", 1, 0.5f, 0, 0.0f, 0, 1},
        {"raised", 1, 1.0f, 0, 0.0f, 0, 0},         {"lowering", 0, 0.2f, 0, 0.0f, 0, 1},
        {"between layers", 0, 0.0f, 0, 0.5f, 0, 1}, {"pistol aimed", 0, 0.0f, 1, 1.0f, 0, 0},
        {"holding", 0, 0.0f, 0, 0.0f, 1, 1},
    };
    CKeyActor key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rook->flashlightOn = c.on;
        rook->flashlightRaise = c.raise;
        rook->layerActionIndex = c.layer;
        rook->layerBlend = c.t;
        rook->hands[1].actor = c.holding ? &key : nullptr;
        EXPECT_EQ(rook->isBusyWithHands(), c.busy);
    }
    // The last case leaves the key in his hand; the checks below start from empty hands.
    rook->hands[1].actor = nullptr;
    rook->flashlightOn = 1;
    rook->flashlightRaise = 0.7f;
    // Changing the inventory index drops the arm from 0.7 to 0 at once, without the gradual
    // lowering of updateFlashlight.
    rook->setInventoryIndex(1);
    EXPECT_EQ(rook->flashlightOn, 0);
    EXPECT_FLOAT_EQ(rook->flashlightRaise, 0.0f);
    CVector points[kMaxTargetPoints];
    EXPECT_EQ(rook->getTargetPoints(points), 1);
    EXPECT_FLOAT_EQ(points[0].y, rook->modelInstance.getBonePosition(gRookBones.spine2).y);
}

TEST_F(RookPose, TheMissionResetStandsTheHeroWithEmptyHands) {
    CRook* rook = makeRook();
    CGun gun;
    rook->weapon = &gun;
    rook->hands[1].actor = &gun;
    rook->actionPending = kPendingStash;
    // A layer caught at 0.4 and a motion in mid-stride show that the reset cuts both off at once
    // instead of letting them run out.
    rook->layerActionIndex = 10;
    rook->layerBlend = 0.4f;
    rook->modelInstance.setMotionByName("walk", 3.0f);
    rook->resetForMission();
    EXPECT_EQ(rook->weapon.get(), nullptr);
    EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
    EXPECT_EQ(rook->actionPending, 0);
    EXPECT_EQ(rook->layerActionIndex, 0);
    EXPECT_FLOAT_EQ(rook->layerBlend, 0.0f);
    EXPECT_STREQ(rook->modelInstance.getCurrentMotion()->name, "stand");
}

TEST_F(RookPose, AGrabTakesHoldOnlyWhenNoBodyActionIsUnderWay) {
    CRook* rook = makeRook();
    CRook grabber;
    std::strcpy(grabber.name, "Ghoul");
    CKeyActor key;
    CGun gun;
    // A pending pick-up refuses the grab, and a refused grab must change nothing: the key stays in
    // his hand.
    rook->actionPending = kPendingPickUp;
    rook->hands[0].actor = &key;
    EXPECT_EQ(rook->startGettingGrabbed(&grabber, 1), 0);
    EXPECT_EQ(rook->hands[0].actor.get(), &key);
    // A pending toss does not stop the grab. It empties the hand holding the key, but the hand
    // holding his current weapon keeps it.
    rook->actionPending = kPendingToss;
    rook->weapon = &gun;
    rook->hands[1].actor = &gun;
    EXPECT_EQ(rook->startGettingGrabbed(&grabber, 1), 1);
    EXPECT_EQ(rook->hands[0].actor.get(), nullptr);
    EXPECT_EQ(rook->hands[1].actor.get(), &gun);
    rook->hands[1].actor = nullptr;
    rook->grabbedBy = nullptr;
}

} // namespace

namespace {

// The bones' rotations after the hero's draw decision, the body posed at the frame of the motion.
std::vector<CQuaternion> posedWithLayer(CRook* rook, const char* motion, float frame) {
    // Posing the motion anew before the draw decision keeps one call's layer out of the next, so
    // results from separate calls can be compared.
    rook->modelInstance.setMotionByName(motion, frame);
    rook->modelInstance.applyMotion();
    rook->makeDrawDecision();
    const int bones = rook->modelInstance.getSkeleton()->boneCount;
    // The rotations are copied out because the next call overwrites the model's own array.
    return std::vector<CQuaternion>(rook->modelInstance.boneRotations,
                                    rook->modelInstance.boneRotations + bones);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. The loop runs over a's length, so b must be at least as long; here both come from one
// skeleton.
bool samePose(const std::vector<CQuaternion>& a, const std::vector<CQuaternion>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].w - b[i].w) > 1e-6f || std::fabs(a[i].x - b[i].x) > 1e-6f ||
            std::fabs(a[i].y - b[i].y) > 1e-6f || std::fabs(a[i].z - b[i].z) > 1e-6f)
            return false;
    return true;
}

TEST_F(RookPose, TheCrateLayerWeighsInFromMarkerThreeQuartersOfTheLift) {
    CRook* rook = makeRook();
    rook->carryBoxMax = CVector(1.5f, 2, 1);
    rook->layerBlend = 0.0f;
    // The lift's marker is at frame 20: marker position 0.75 at frame 15, 1.0 at frame 20.
    rook->layerActionIndex = 0; // empty hands at T = 0: no layer pose at all
    // Both baselines are taken before the crate layer is chosen. layerBlend stays 0 throughout, so
    // layerActionIndex is the one setting that differs between a baseline and its check.
    const std::vector<CQuaternion> body15 = posedWithLayer(rook, "liftcrate", 15.0f);
    const std::vector<CQuaternion> body20 = posedWithLayer(rook, "liftcrate", 20.0f);
    rook->layerActionIndex = 9;
    // At 15 / 20 = 0.75 the layer still has no weight and the body's pose comes through unchanged;
    // at 20 / 20 = 1.0 it must show.
    EXPECT_TRUE(samePose(posedWithLayer(rook, "liftcrate", 15.0f), body15));
    EXPECT_FALSE(samePose(posedWithLayer(rook, "liftcrate", 20.0f), body20));
}

TEST_F(RookPose, TheRaisedFlashlightKeepsTheWeaponKeysStill) {
    CRook* rook = makeRook();
    // weaponKeysLocked() takes no hero, so the local hero's index is set before it is asked.
    localHeroIndex = 0;
    rook->flashlightRaise = 0.0f;
    EXPECT_EQ(weaponKeysLocked(), 0);
    // A quarter raised is enough: the lock goes by the arm being up at all, not by its having
    // reached 1.
    rook->flashlightRaise = 0.25f;
    EXPECT_EQ(weaponKeysLocked(), 1);
}

} // namespace
