// The second hero's carry placements against an independent reference built with Eigen from his own
// numbers, his aiming of both arms with their heading limits, his gun raise, the arm pose with his upper-arm
// only forward turn and his steeper raise, his spine rule, his reach toward a ground pick-up, and the grab
// he breaks free of with his own states.
#include "core/actor/weapon.h"
#include "core/game/game.h"
#include "core/heroes/main_hero_common.h"
#include "core/items/crate.h"
#include "core/items/gun.h"
#include "core/items/hand_lights.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/math/quaternion.h"
#include "core/set/set.h"
#include "tests/core/heroes/drifter_fixture.h"
#include "tests/core/heroes/main_hero_reference.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using heroref::euler, heroref::expectXForm, heroref::fromXForm, heroref::kPi, heroref::kTolerance, heroref::pose;

// The angle between two rotations given as quaternions.
double angleBetween(const CQuaternion& a, const CQuaternion& b) {
    const double dot = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    return 2.0 * std::acos(std::min(1.0, dot));
}

// A character target with points (actor space), alive and awake; a cylinder of radius 0.5 to the gun raise.
class CAimTarget : public CCharacter {
  public:
    std::vector<CVector> points;
    void process(float) override {}
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderRadius = 0.5f;
        return eCollisionCylinder;
    }
    int getDeathState() override { return 0; }
    int isDormant() override { return 0; }
    int getTargetPoints(CVector* out) override {
        for (size_t i = 0; i < points.size(); ++i)
            out[i] = points[i];
        return static_cast<int>(points.size());
    }
};

// A grabbing creature that keeps its hold.
class CHolder : public CCharacter {
  public:
    void process(float) override {}
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
};

class DrifterPose : public DrifterTest {
  protected:
    CDrifter* hero = nullptr;
    std::vector<std::unique_ptr<CAimTarget>> targets;
    void SetUp() override {
        DrifterTest::SetUp();
        hero = makeDrifter();
        hero->modelInstance.buildBoneMatrices();
    }
    void TearDown() override {
        hero->weapon = nullptr;
        gSet->targets.count = 0;
        gSet->characters.count = 0;
        targets.clear();
        DrifterTest::TearDown();
    }
    Eigen::Affine3d bone(int index) const { return fromXForm(hero->modelInstance.boneMatrices[index]); }
    // A target 6 units from the hero at the heading (radians, +x side positive), at shoulder height.
    void addTargetAt(double heading) {
        auto target = std::make_unique<CAimTarget>();
        const CVector shoulder = hero->modelInstance.getBonePosition(gDrifterBones.rUpperArm);
        target->points.push_back(CVector(static_cast<float>(6.0 * std::sin(heading)), shoulder.y,
                                         static_cast<float>(6.0 * std::cos(heading))));
        gSet->targets.actors[gSet->targets.count++] = target.get();
        gSet->characters.actors[gSet->characters.count++] = target.get();
        targets.push_back(std::move(target));
    }
    static int lockOf(const SArmAim& aim) {
        int lock;
        std::memcpy(&lock, &aim.v[7], sizeof lock);
        return lock;
    }
};

TEST_F(DrifterPose, WeaponsSitByHisTableOrAtHisMirroredGunPositions) {
    const Eigen::Vector3d gun[2] = {{-0.523, 0.056, 0.126}, {0.523, 0.056, 0.126}};
    auto atGunPosition = [&](int hand) {
        const double side = hand == 0 ? -1.0 : 1.0;
        return bone(hand == 0 ? gDrifterBones.lHand : gDrifterBones.rHand) * Eigen::Translation3d(gun[hand]) *
               Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitX()) *
               Eigen::AngleAxisd(side * kPi / 2, Eigen::Vector3d::UnitY());
    };
    // The revolver, the sword, the axe, the lantern and the cross have no row of his: his gun positions.
    for (int kind : {0, 6, 8, 12, 13})
        for (int hand = 0; hand < 2; ++hand) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " hand " << hand);
            CGun weapon;
            weapon.weaponKind = kind;
            expectXForm(hero->computeCarryXForm(&weapon, hand), atGunPosition(hand));
        }
    // The flashlight has his own placement in the hand that holds it.
    CFlashlight flashlight;
    flashlight.weaponKind = 5;
    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        expectXForm(hero->computeCarryXForm(&flashlight, hand),
                    bone(hand == 0 ? gDrifterBones.lHand : gDrifterBones.rHand) *
                        pose({0.62, 0, 0.217}, euler(0, 1.57, -1.57)));
    }
    // A long gun shares the main hero's pose table: fully at the coat pocket it is pose A.
    CShotgun shotgun;
    hero->layerActionIndex = 2; // empty hands to the coat pocket
    hero->layerBlend = 1.0f;
    expectXForm(hero->computeCarryXForm(&shotgun, 1),
                bone(gDrifterBones.rHand) *
                    pose({0.53949, -0.23585, -0.41237}, euler(0.1916, 2.2981, 0.96962)));
}

TEST_F(DrifterPose, HisCrateRidesOnLayerActionFourteenTurnedWhenLiftedFromTheFarSide) {
    CCrate crate;
    crate.setup();
    const CVector l = hero->modelInstance.getBonePosition(gDrifterBones.lHand);
    const CVector r = hero->modelInstance.getBonePosition(gDrifterBones.rHand);
    const CBoundingBox3D box = crate.getLocalBox();
    const Eigen::Vector3d seat((l.x + r.x) / 2, (l.y + r.y) / 2 - (box.max.y - box.min.y) + gripOffset(&crate),
                               (l.z + r.z) / 2 + 0.333);
    hero->layerActionIndex = kDrifterHoldCrate;
    hero->carryFromFarSide = 1;
    hero->hands[1].actor = &crate;
    expectXForm(hero->getCarryObjToBodyXForm(1), pose(seat, euler(0, kPi, 0)));
    hero->carryFromFarSide = 0;
    expectXForm(hero->getCarryObjToBodyXForm(1), pose(seat, Eigen::Matrix3d::Identity()));
    hero->hands[1].actor = nullptr;
    // On the main hero's crate action (9, his tommy gun's aim) a crate is an ordinary object.
    hero->layerActionIndex = 9;
    const CXForm ordinary = hero->computeCarryXForm(&crate, 1);
    EXPECT_GT(std::fabs(ordinary.t(1) - static_cast<float>(seat.y())), 0.01f);
}

TEST_F(DrifterPose, AJournalIsHeldWithoutTheMainHerosTurn) {
    CBoxActor journal;
    journal.model.setModelName("JOURNAL.KFM");
    const CXForm placed = hero->computeCarryXForm(&journal, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(placed.r(i, j), i == j ? 1.0f : 0.0f, kTolerance);
}

TEST_F(DrifterPose, EachArmAimsWithinItsOwnHeadingLimits) {
    constexpr double kDegree = kPi / 180.0;
    CGun revolver;
    CTommyGun tommy;
    const struct {
        const char* name;
        CWeapon* weapon;
        double heading;
        int leftLocks, rightLocks;
    } cases[] = {{"revolver 60 right", &revolver, 60 * kDegree, 0, 1},
                 {"revolver 60 left", &revolver, -60 * kDegree, 1, 0},
                 {"revolver ahead", &revolver, 10 * kDegree, 1, 1},
                 {"tommy 60 right", &tommy, 60 * kDegree, 0, 0},
                 {"tommy 20 right", &tommy, 20 * kDegree, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hero->weapon = c.weapon;
        hero->leftArmAim = SArmAim();
        hero->rightArmAim = SArmAim();
        gSet->targets.count = gSet->characters.count = 0;
        targets.clear();
        addTargetAt(c.heading);
        for (int frame = 0; frame < 40; ++frame) {
            hero->autoAimArm(0, 0.1f);
            hero->autoAimArm(1, 0.1f);
        }
        EXPECT_EQ(lockOf(hero->leftArmAim) == 2, c.leftLocks == 1);
        EXPECT_EQ(lockOf(hero->rightArmAim) == 2, c.rightLocks == 1);
        // A locked arm points at the target (from its own origin, so only near the target's heading).
        if (c.rightLocks) EXPECT_NEAR(hero->rightArmAim.v[3], c.heading, 10 * kDegree);
        EXPECT_EQ(hero->rightArmAim.v[5], 1.0f);
    }
    // Aimed by hand with a revolver the left arm is left to the pistol's own line.
    hero->weapon = &revolver;
    hero->aimMode = 2;
    hero->leftArmAim = SArmAim();
    hero->leftArmAim.v[2] = 0.3f;
    hero->autoAimArm(0, 0.1f);
    EXPECT_EQ(hero->leftArmAim.v[2], 0.3f);
    EXPECT_EQ(hero->leftArmAim.v[5], 0.0f);
    hero->aimMode = 0;
}

TEST_F(DrifterPose, OnlyThePistolWantsTheGunRaise) {
    CGun revolver;
    CFlashlight flashlight;
    flashlight.weaponKind = 5;
    auto other = std::make_unique<CAimTarget>();
    other->position = CVector(0, 0, 2);
    gSet->characters.actors[gSet->characters.count++] = other.get();
    const struct {
        const char* name;
        CWeapon* weapon;
        int wanted;
        float raise;
    } cases[] = {{"pistol, not asked", &revolver, 0, 0.5f},
                 {"flashlight, not asked", &flashlight, 0, 0.0f},
                 {"flashlight, asked", &flashlight, 1, 0.5f},
                 {"nothing, asked", nullptr, 1, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hero->weapon = c.weapon;
        hero->gunRaise = 0.0f;
        hero->updateGunRaise(0.025f, c.wanted); // up at 1 in 0.05 s
        EXPECT_NEAR(hero->gunRaise, c.raise, 1e-5f);
    }
    gSet->characters.count = 0;
}

TEST_F(DrifterPose, TheAimedArmTurnsOnlyItsUpperArmForwardAndRaisesAQuarterTurn) {
    hero->layerActionIndex = 1; // both pistols aimed
    hero->layerBlend = 1.0f;
    for (int arm = 0; arm < 2; ++arm) {
        SCOPED_TRACE(arm);
        SArmAim& record = arm == 0 ? hero->leftArmAim : hero->rightArmAim;
        record = SArmAim();
        record.v[2] = 0.4f; // pitch
        record.v[5] = 1.0f;
        const int upper = arm == 0 ? gDrifterBones.lUpperArm : gDrifterBones.rUpperArm;
        const int fore = arm == 0 ? gDrifterBones.lForeArm : gDrifterBones.rForeArm;
        hero->gunRaise = 0.0f;
        hero->poseArmAim(arm);
        const CQuaternion lowered = hero->modelInstance.boneRotations[upper];
        // The forearm carries the aim alone: a turn of 0.4 about X.
        const CQuaternion forearm = hero->modelInstance.boneRotations[fore];
        const Eigen::Quaterniond pitched(Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitX()));
        EXPECT_NEAR(std::fabs(forearm.w), std::fabs(pitched.w()), 1e-4);
        EXPECT_NEAR(std::fabs(forearm.x), std::fabs(pitched.x()), 1e-4);
        EXPECT_NEAR(forearm.y, 0.0f, 1e-4f);
        EXPECT_NEAR(forearm.z, 0.0f, 1e-4f);
        // At full raise the upper arm bends a further quarter turn (the main hero: an eighth).
        hero->gunRaise = 1.0f;
        hero->poseArmAim(arm);
        EXPECT_NEAR(angleBetween(lowered, hero->modelInstance.boneRotations[upper]), kPi / 2, 1e-3);
    }
}

TEST_F(DrifterPose, HisSpineRuleGivesTheRootFourTenths) {
    const BoneWeightFunction rule = gDrifterClass.spineWeight;
    EXPECT_FLOAT_EQ(rule(0, 0, 1.0f, 0, nullptr), 0.4f);
    EXPECT_FLOAT_EQ(rule(0, 0, 0.5f, 1, nullptr), 0.35f);
    EXPECT_FLOAT_EQ(rule(0, 0, 0.5f, 2, nullptr), 0.5f);
    EXPECT_FLOAT_EQ(gRookClass.spineWeight(0, 0, 1.0f, 0, nullptr), 0.8f);
}

TEST_F(DrifterPose, AGrabbedDrifterBreaksFreeWithFireAfterASecondAndAHalf) {
    CHolder holder;
    holder.position = CVector(0, 0, 2);
    hero->grabbedBy = &holder;
    hero->grabTime = 0.0f;
    hero->modelInstance.setDesiredState(kDrifterGrabbed, 1);
    hero->controls.fire = 1;
    hero->controls.forward = 1;
    float grabbed = 0.0f;
    for (; grabbed < 1.4f; grabbed += 0.1f) {
        hero->controls.fire = 1;
        mainHeroGrabMode(*hero, gDrifterClass, &holder, hero->grabTime, 0.1f);
        ASSERT_NE(hero->modelInstance.desiredState, kDrifterBreakFree);
    }
    mainHeroGrabMode(*hero, gDrifterClass, &holder, hero->grabTime, 0.2f);
    EXPECT_EQ(hero->modelInstance.desiredState, kDrifterBreakFree);
    EXPECT_EQ(hero->controls.fire, 0);
    hero->grabbedBy = nullptr;
}

} // namespace
