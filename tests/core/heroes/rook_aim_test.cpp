// The main hero's left-arm aiming among test targets and a wall (manual aim, the pitch tolerance by
// distance, line of sight, dead and dormant targets, turn rates, the lock) and his gun raise.
#include "core/heroes/rook.h"
#include "core/items/gun.h"
#include "core/items/melee.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

// A character target with points (actor space) and chosen death and dormant answers; a cylinder of
// radius 0.5 to the gun raise.
class CAimTarget : public CCharacter {
  public:
    std::vector<CVector> points;
    int death = 0, dormant = 0;
    void process(float) override {}
    int getDeathState() override { return death; }
    int isDormant() override { return dormant; }
    int getTargetPoints(CVector* out) override {
        for (size_t i = 0; i < points.size(); ++i)
            out[i] = points[i];
        return static_cast<int>(points.size());
    }
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderRadius = 0.5f;
        return eCollisionCylinder;
    }
};

// A target that is no character (an armed trigger, say) with one point.
class CPlainTarget : public CVantorActor {
  public:
    CVector point{0, 0, 0};
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    int getTargetPoints(CVector* out) override {
        out[0] = point;
        return 1;
    }
};

class RookAim : public RookTest {
  protected:
    CGun revolver;
    CRook* rook = nullptr;
    std::vector<std::unique_ptr<CAimTarget>> targets;

    void SetUp() override {
        RookTest::SetUp();
        rook = makeRook();
        rook->modelInstance.buildBoneMatrices();
        rook->weapon = &revolver;
    }
    void TearDown() override {
        gSet->targets.count = 0;
        targets.clear();
        RookTest::TearDown();
    }
    // The arm's origin (its upper arm) in hero space.
    CVector origin() const { return rook->modelInstance.getBonePosition(gRookBones.lUpperArm); }
    // A target at the hero's origin whose points lie at these offsets from the arm's origin (hero space).
    CAimTarget* addTarget(std::vector<CVector> offsets, bool character = true) {
        auto target = std::make_unique<CAimTarget>();
        for (CVector& p : offsets)
            p += origin();
        target->points = offsets;
        CAimTarget* raw = target.get();
        targets.push_back(std::move(target));
        gSet->targets.actors[gSet->targets.count++] = raw;
        if (character) gSet->characters.actors[gSet->characters.count++] = raw;
        return raw;
    }
    float heading() const { return rook->leftArmAim.v[3]; }
    float pitch() const { return rook->leftArmAim.v[2]; }
};

TEST_F(RookAim, ManualAimZeroesTheHeadingAtOnceAndFollowsThePlayersPitch) {
    addTarget({{-2, 0, 5}});
    rook->aimMode = 2;
    rook->leftArmAim.v[3] = 0.4f;
    rook->controls.pitch = 0.25f;
    rook->autoAimArm(0, 0.1f);
    EXPECT_EQ(heading(), 0.0f);
    // 0.25 x 2 pi x 0.1 wanted, reached at the revolver's 1.5 pi a second.
    EXPECT_NEAR(rook->leftArmAim.v[0], 0.15708f, 1e-4f);
    EXPECT_NEAR(pitch(), 0.15708f, 1e-4f);
    EXPECT_EQ(rook->armLockState(), 0);
    EXPECT_EQ(rook->leftArmAim.v[5], 1.0f);
    // The other arm is not aimed.
    rook->rightArmAim.v[3] = 0.4f;
    rook->autoAimArm(1, 0.1f);
    EXPECT_EQ(rook->rightArmAim.v[3], 0.4f);
}

TEST_F(RookAim, APointAtSixtyDegreesIsTakenOnlyNearerThanTenUnits) {
    struct Case {
        float ahead;
        int lock;
    };
    for (const Case& c : {Case{9.0f, 1}, Case{11.0f, 0}}) {
        SCOPED_TRACE(c.ahead);
        // Positive pitch looks down: 60 degrees below the arm.
        addTarget({{0, -c.ahead * std::tan(60 * kDegree), c.ahead}});
        rook->leftArmAim = SArmAim();
        rook->autoAimArm(0, 0.01f);
        EXPECT_EQ(rook->armLockState(), c.lock);
        EXPECT_EQ(pitch() > 0.0f, c.lock == 1);
        gSet->targets.count = gSet->characters.count = 0;
    }
}

TEST_F(RookAim, TheBestPointBehindTheWallIsNeverTaken) {
    loadWorld();
    rook->position = CVector(0, 0, 10);
    rook->updateOrientation();
    // Straight ahead behind the wall at z = 30 (the better score), and one far to the left in sight.
    addTarget({{0, 0, 22}, {-10, 0, 5}})->position = rook->position;
    rook->autoAimArm(0, 0.1f);
    EXPECT_EQ(rook->armLockState(), 1);
    EXPECT_LT(heading(), -0.4f); // turning toward -63 degrees at 1.5 pi a second
    // Without the wall the point ahead wins.
    gWorldGrid.clear();
    rook->leftArmAim = SArmAim();
    rook->autoAimArm(0, 0.1f);
    EXPECT_EQ(rook->armLockState(), 2); // the arm already points there
    EXPECT_EQ(heading(), 0.0f);
}

TEST_F(RookAim, DeadDormantAndFarCharactersAreSkippedOtherTargetsAreNot) {
    struct Case {
        const char* name;
        int death, dormant;
        bool character;
        float behind; // the target (and its point's offset) this far behind the hero
        int lock;
    };
    const Case cases[] = {
        {"alive", 0, 0, true, 0.0f, 1},
        {"dying", 1, 0, true, 0.0f, 0},
        {"dormant", 0, 1, true, 0.0f, 0},
        {"31 away", 0, 0, true, 31.0f, 0},
        {"a trigger 31 away", 0, 0, false, 31.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAimTarget* target = addTarget({{-1, 0, 5}}, c.character);
        target->death = c.death;
        target->dormant = c.dormant;
        target->position = CVector(0, 0, -c.behind);
        for (CVector& p : target->points)
            p.z += c.behind; // the point stays 5 ahead of the arm
        CPlainTarget plain;
        if (!c.character) {
            plain.position = target->position;
            plain.point = target->points[0];
            gSet->targets.actors[0] = &plain;
        }
        rook->leftArmAim = SArmAim();
        rook->autoAimArm(0, 0.1f);
        EXPECT_EQ(rook->armLockState(), c.lock);
        gSet->targets.count = gSet->characters.count = 0;
    }
}

TEST_F(RookAim, TheRevolverTurnsThreeTimesFasterAndLocksAFrameAfterArriving) {
    addTarget({{-5 * std::sin(1.0f), 0, 5 * std::cos(1.0f)}}); // heading -1.0
    rook->autoAimArm(0, 0.1f);
    const float revolverStep = -heading();
    CMelee sword;
    sword.weaponKind = 6;
    rook->weapon = &sword;
    rook->leftArmAim = SArmAim();
    rook->autoAimArm(0, 0.1f);
    EXPECT_NEAR(revolverStep, 0.15f * kPi, 1e-4f);
    EXPECT_NEAR(-heading(), 0.05f * kPi, 1e-4f);

    rook->weapon = &revolver;
    rook->leftArmAim = SArmAim();
    int frames = 0;
    int arrivedAt = -1;
    while (rook->armLockState() != 2 && frames < 20) {
        rook->autoAimArm(0, 0.1f);
        ++frames;
        if (arrivedAt < 0 && std::fabs(heading() + 1.0f) <= 0.01f) arrivedAt = frames;
    }
    ASSERT_EQ(rook->armLockState(), 2);
    EXPECT_EQ(frames, arrivedAt + 1);
}

TEST_F(RookAim, TheGunRisesInAFiftiethOfASecondAndFallsInHalfASecond) {
    struct Case {
        const char* name;
        CVector at;
        bool raises;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 2}, true}, {"1.4 aside", {1.4f, 0, 2}, true}, {"1.6 aside", {1.6f, 0, 2}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAimTarget* other = addTarget({});
        other->position = c.at;
        rook->gunRaise = 0.0f;
        rook->updateGunRaise(0.025f, 0);
        EXPECT_NEAR(rook->gunRaise, c.raises ? 0.5f : 0.0f, 1e-5f);
        rook->updateGunRaise(0.025f, 0);
        EXPECT_NEAR(rook->gunRaise, c.raises ? 1.0f : 0.0f, 1e-5f);
        gSet->characters.count = gSet->targets.count = 0;
    }
    // Falling: half way in a quarter second, and no raise is wanted without a weapon.
    rook->gunRaise = 1.0f;
    rook->updateGunRaise(0.25f, 1);
    EXPECT_NEAR(rook->gunRaise, 0.5f, 1e-5f);
    rook->weapon = nullptr;
    rook->gunRaise = 1.0f;
    addTarget({})->position = CVector(0, 0, 2);
    rook->updateGunRaise(0.5f, 1);
    EXPECT_NEAR(rook->gunRaise, 0.0f, 1e-5f);
}

TEST_F(RookAim, AWallCloseInFrontLiftsTheGunByItsDistance) {
    loadWorld();
    // The wall at z = 30: the clavicles (a little ahead of his origin) see it at about 2 units.
    rook->position = CVector(0, 0, 28);
    rook->updateOrientation();
    rook->modelInstance.buildBoneMatrices();
    const float clavicleZ = rook->modelInstance.getBonePosition(gRookBones.lClavicle).z;
    const float distance = 30.0f - (28.0f + clavicleZ);
    rook->gunRaise = 0.0f;
    rook->updateGunRaise(1.0f, 1);
    EXPECT_NEAR(rook->gunRaise, 1.0f - (distance - 1.5f) / 2.0f, 0.02f);
    EXPECT_EQ(gSet->ray.ignoreCount, 0);
}

} // namespace
