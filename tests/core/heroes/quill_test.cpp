// CQuill: the proxy he starts with, the draw that calls the Vizier with empty hands, his blocks keeping
// one proxy, manual aim limits, his cries, the blow against an enemy grabber, and the targets he aims at.
#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/heroes/quill.h"
#include "core/heroes/vizier.h"
#include "core/math/quaternion.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/core/heroes/companion_targets.h"
#include "tests/core/heroes/eigen_xform.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/hero_writer.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <Eigen/Geometry>

#include <memory>

namespace {

constexpr float kPi = 3.14159265358979f;

} // namespace

class QuillTest : public CompanionTest {
  protected:
    void SetUp() override {
        CompanionTest::SetUp();
        ASSERT_TRUE(fixture::writeQuillModels(tree.root()));
        ASSERT_TRUE(fixture::writeVizierModels(tree.root()));
        ASSERT_TRUE(fixture::writeGunModels(tree.root())); // the inventory's ammunition and the guns
        gEventList.clear();
    }
    // A pistol with a full clip added to his inventory, made his current weapon, drawn and in his hand.
    CWeapon* drawPistol(CQuill* q) {
        CVantorActor* pistol = createActor("CGun");
        EXPECT_NE(pistol, nullptr);
        std::snprintf(pistol->name, sizeof pistol->name, "%s", "Pistol");
        pistol->setup();
        EXPECT_EQ(q->inventories[0].addItem(pistol, 0), 1);
        CInventory& inventory = q->inventories[0];
        inventory.currentWeapon[inventory.owner] = pistol;
        q->weaponDrawn = 1;
        run(q, 40);
        EXPECT_EQ(q->heldWeapon.get(), pistol);
        return static_cast<CWeapon*>(pistol);
    }
    CRecording<CQuill>* makeQuill() {
        makeLeader({-20, 0, -20});
        auto* q = static_cast<CRecording<CQuill>*>(placeHero(new CRecording<CQuill>, {0, 0, 0}, "Quill"));
        q->controlType = 0;
        return q;
    }
};

TEST_F(QuillTest, HeroNumberThreeMakesHimAndANewQuillHoldsTheProxyAsHisWeapon) {
    std::unique_ptr<CHero> made(CHeroPlaceholder().createHeroOfClass(kHeroClassTable[3]));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getActorType()->name, "CQuill");
    auto* quill = static_cast<CQuill*>(made.get());
    CWeapon* current = quill->inventories[0].getCurrentWeapon();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->name, "VizierProxy");
    EXPECT_EQ(current->weaponKind, 9);
    EXPECT_TRUE(isVizierWeapon(current));
    EXPECT_EQ(quill->inventories[0].count, 1);
    EXPECT_EQ(quill->layerActionCount, 2);
    EXPECT_STREQ(quill->layerActions[0].motionName, "draw_stand2coatPocket");
    EXPECT_STREQ(quill->layerActions[1].motionName, "draw_coatPocket2aimPistols");
}

TEST_F(QuillTest, TheDrawKeyCallsTheVizierBehindHimWithHisHandsEmpty) {
    loadWorld();
    auto* q = makeQuill();
    auto* v = static_cast<CVizier*>(placeHero(new CVizier, {6, 0, 6}, "Vizier"));
    v->controlType = 2;
    q->controls.draw = 1;
    run(std::vector<CHero*>{q, v}, 1);
    EXPECT_EQ(q->weaponDrawn, 1);
    EXPECT_TRUE(q->vizierDrawn());
    EXPECT_EQ(q->currentState(), 6);
    EXPECT_EQ(q->layerActionIndex, 0);
    EXPECT_FLOAT_EQ(q->layerBlend, 0.0f); // never into the coat
    EXPECT_EQ(v->summoner.get(), q);
    EXPECT_EQ(v->summoned, 1);
    run(std::vector<CHero*>{q, v}, 30);
    EXPECT_FLOAT_EQ(q->layerBlend, 0.0f);
    EXPECT_NEAR((v->position - q->localToWorld(CVector(0, 0, -2))).length(), 0.0f, 1e-5f);
    EXPECT_EQ(q->currentState(), 7);
    EXPECT_TRUE(q->sounds.empty());
}

TEST_F(QuillTest, HisBlockLoadsSavesAndLoadsTheSameAndTheLoadedInventoryReplacesTheProxy) {
    SHeroBlock b;
    b.version = 17;
    b.className = "CQuill";
    b.name = "Quill";
    b.controlType = 2;
    b.AITask = 2;
    std::unique_ptr<CVantorActor> first(createActor("CQuill"));
    setLoadedVersionsToCurrent();
    CVantorActor::loadedVersion = 8;
    CCharacter::loadedVersion = 1;
    CHero::loadedVersion = b.version;
    loadText(*first, heroBlock(b));
    setLoadedVersionsToCurrent();
    auto* quill = static_cast<CQuill*>(first.get());
    EXPECT_EQ(quill->AITask, 2);
    EXPECT_EQ(quill->inventories[0].count, 0);
    const std::string saved = saveText(*first);
    std::unique_ptr<CVantorActor> second(createActor("CQuill"));
    loadText(*second, saved);
    EXPECT_EQ(saveText(*second), saved);
}

TEST_F(QuillTest, ManualAimIsLimitedToAQuarterTurnUpOrDown) {
    loadWorld();
    auto* q = makeQuill();
    q->aimMode = 1;
    for (float point : {1.0f, -1.0f}) {
        SCOPED_TRACE(point);
        for (int i = 0; i < 60; ++i) {
            q->controls.pitch = point;
            run(q, 1);
        }
        EXPECT_NEAR(q->aimPitch, point * kPi / 2, 1e-5f);
        EXPECT_FLOAT_EQ(q->aimYaw, 0.0f);
    }
}

TEST_F(QuillTest, EveryLethalHitCriesAndOnlyTheFirstStartsTheDying) {
    loadWorld();
    auto* q = makeQuill();
    q->hitPoints = 10.0f;
    SDamageInfo first;
    first.amount = 50.0f;
    q->takeHit(&first);
    run(q, 1);
    EXPECT_EQ(q->currentState(), 4);
    q->invulnerableTime = 0.0f;
    SDamageInfo second;
    second.amount = 50.0f;
    q->takeHit(&second);
    EXPECT_EQ(q->sounds, (std::vector<std::string>{"quill-die-?.wav", "quill-die-?.wav"}));
    EXPECT_EQ(companionFlySwarms(), 1);
}

TEST_F(QuillTest, AHurtWithTheVizierDrawnTakesItsOwnState) {
    loadWorld();
    auto* q = makeQuill();
    q->hitPoints = 100.0f;
    SDamageInfo hit;
    hit.amount = 5.0f;
    q->takeHit(&hit);
    run(q, 1);
    EXPECT_EQ(q->currentState(), 12);
    EXPECT_EQ(q->sounds, std::vector<std::string>{"quill-hurt-?.wav"});
}

TEST_F(QuillTest, ChangingFromTheProxyToThePistolPutsTheVizierAwayOnlyWhenNotStanding) {
    const struct {
        bool fromVizierStand; // else from the plain stand
        bool vizierStays;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromVizierStand);
        clearActors();
        loadWorld();
        auto* q = makeQuill();
        auto* v = static_cast<CVizier*>(placeHero(new CVizier, {6, 0, 6}, "Vizier"));
        v->controlType = 2;
        CVantorActor* pistol = createActor("CGun");
        ASSERT_NE(pistol, nullptr);
        std::snprintf(pistol->name, sizeof pistol->name, "%s", "Pistol");
        pistol->setup();
        ASSERT_EQ(q->inventories[0].addItem(pistol, 0), 1);
        q->controls.draw = 1;
        run(std::vector<CHero*>{q, v}, 30);
        ASSERT_EQ(q->currentState(), 7);
        ASSERT_EQ(v->summoner.get(), q);
        if (!c.fromVizierStand) {
            q->modelInstance.setMotion(0, 0.0f);
            ASSERT_EQ(q->currentState(), 0);
        }
        CInventory& inventory = q->inventories[0];
        inventory.currentWeapon[inventory.owner] = pistol;
        // The change itself (in a frame the controls would first ask for the Vizier's stand).
        q->weaponChange(kCompanionStep);
        EXPECT_EQ(v->summoner.get() != nullptr, c.vizierStays);
        EXPECT_EQ(v->currentState() == 7, !c.vizierStays);
        run(std::vector<CHero*>{q, v}, 60);
        EXPECT_EQ(q->heldWeapon.get(), pistol);
        EXPECT_EQ(q->layerActionIndex, 1);
        EXPECT_FLOAT_EQ(q->layerBlend, 1.0f);
        EXPECT_EQ(static_cast<CWeapon*>(pistol)->weaponState, 2);
    }
}

TEST_F(QuillTest, UnderTheAIAnEmptyPistolIsPutAwayAndStandMeansNoControls) {
    loadWorld();
    auto* q = makeQuill();
    CWeapon* pistol = drawPistol(q);
    pistol->ammoCount = 0;
    q->controlType = 2;
    q->AITask = 2;
    run(q, 1);
    EXPECT_EQ(q->weaponDrawn, 0);
    run(q, 60);
    EXPECT_EQ(q->heldWeapon.get(), nullptr);
    EXPECT_EQ(pistol->weaponState, 1);

    q->AITask = 0;
    q->controls.forward = 1;
    run(q, 1);
    EXPECT_EQ(q->controls.forward, 1); // "stand" leaves the control record as it is
}

// With the pistol drawn he picks his own target: a new one within 30 and in sight, one he already aims at
// kept out to 35, none behind a wall.
TEST_F(QuillTest, HeAimsAtANewTargetWithin30KeepsHisOwnTo35AndNotThroughAWall) {
    CGeometrySoup s;
    s.addFloor({-32, 0, -32}, {32, 0, -32}, {32, 0, 32});
    s.addFloor({-32, 0, -32}, {32, 0, 32}, {-32, 0, 32});
    s.addQuadFacing({6, 0, 15}, {30, 0, 15}, {30, 20, 15}, {6, 20, 15}, {0, 5, 0}); // ahead, off to one side
    const SGeometryGrid grid{{-40, -16, -40}, {8, 8, 8}, {10, 6, 10}, {}};
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(s.triangles, grid)), "");
    resetAllPathMaps();
    auto* q = makeQuill();
    drawPistol(q);
    auto* target = new CAimDummy;
    addToSet(target);
    const struct {
        const char* name;
        CVector at;
        bool current; // already his target
        bool aimed;
    } cases[] = {
        {"new at 20", {0, 0, 20}, false, true},
        {"new at 29", {0, 0, 29}, false, true},
        {"new at 32 refused", {0, 0, 32}, false, false},
        {"his own at 32 kept", {0, 0, 32}, true, true},
        {"his own at 36 let go", {0, 0, 36}, true, false},
        {"behind the wall", {15, 0, 25}, false, false},
        {"beside the wall", {5, 0, 25}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target->position = c.at;
        target->updateOrientation();
        gSet->buildCollisionActorList();
        q->aimTarget = c.current ? target : nullptr;
        run(q, 1);
        EXPECT_EQ(q->aimTarget.get() == target, c.aimed);
    }
}

// Signal 100 of his struggle: a blow of 5 to an enemy that holds him, as his own; nothing to a friend that
// holds him, nor when nobody does.
TEST_F(QuillTest, HisStruggleSignalHitsOnlyAnEnemyGrabber) {
    struct CQuillProbe : CQuill {
        using CQuill::handleSignal;
    };
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* q = static_cast<CQuillProbe*>(placeHero(new CQuillProbe, {0, 0, 0}, "Quill"));
    auto* enemy = new CTestTarget;
    enemy->position = CVector(0, 0, 1);
    addToSet(enemy);
    auto* friendly = new CTestFoeHero;
    addToSet(friendly);
    const float friendlyPoints = friendly->hitPoints;
    q->handleSignal(100);
    q->grabbedBy = friendly;
    q->handleSignal(100);
    q->grabbedBy = enemy;
    q->handleSignal(100);
    q->grabbedBy = nullptr;
    ASSERT_EQ(enemy->hits.size(), 1u);
    EXPECT_EQ(enemy->hits[0].amount, 5.0f);
    EXPECT_EQ(enemy->hits[0].attacker.get(), q);
    EXPECT_EQ(enemy->hits[0].attackerCarrier.get(), q);
    EXPECT_EQ(friendly->hitPoints, friendlyPoints);
}

namespace {

// The engine's quaternion as Eigen's, and the two compared up to sign.
Eigen::Quaterniond toEigen(const CQuaternion& q) {
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

void expectSameRotation(const CQuaternion& got, const Eigen::Quaterniond& want) {
    const double sign = toEigen(got).dot(want) < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(got.w, sign * want.w(), 1e-5);
    EXPECT_NEAR(got.x, sign * want.x(), 1e-5);
    EXPECT_NEAR(got.y, sign * want.y(), 1e-5);
    EXPECT_NEAR(got.z, sign * want.z(), 1e-5);
}

Eigen::Quaterniond about(double angle, const Eigen::Vector3d& axis) {
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis));
}

} // namespace

// With the pistol fully out, the right upper arm takes 0.95 of a quarter turn about Y and then the aim (X
// by the pitch, then Y by the heading); the forearm and the hand a quarter turn about Y, one about Z, then
// the aim. Eigen composes with the rotation applied first on the right.
TEST_F(QuillTest, TheArmAimRotationsMatchAnIndependentComposition) {
    loadWorld();
    auto* q = makeQuill();
    drawPistol(q);
    ASSERT_EQ(q->layerActionIndex, 1);
    ASSERT_FLOAT_EQ(q->layerBlend, 1.0f);
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX(), y = Eigen::Vector3d::UnitY(),
                          z = Eigen::Vector3d::UnitZ();
    const struct { float pitch, yaw; } cases[] = {{0.0f, 0.0f}, {0.3f, -0.4f}, {-0.6f, 0.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << "," << c.yaw);
        q->aimPitch = c.pitch;
        q->aimYaw = c.yaw;
        q->modelInstance.applyMotion();
        q->blendLayerAndAimArm();
        const Eigen::Quaterniond aim = about(c.yaw, y) * about(c.pitch, x);
        const Eigen::Quaterniond a = about(-kPi / 2, y), b = about(-kPi / 2, z);
        expectSameRotation(q->modelInstance.boneRotations[q->bone(eBoneRUpperArm)],
                           aim * Eigen::Quaterniond::Identity().slerp(0.95, a));
        for (int bone : {eBoneRForeArm, eBoneRHand})
            expectSameRotation(q->modelInstance.boneRotations[q->bone(bone)], aim * b * a);
    }
}

// The held pistol's place: the grip (0.390807, -0.103151, 0.109206) turned by heading pi/2 and bank pi/2,
// then the right hand's bone transform, then his own place and heading.
TEST_F(QuillTest, TheHeldWeaponSitsAtTheGripInHisRightHand) {
    loadWorld();
    auto* q = makeQuill();
    CWeapon* pistol = drawPistol(q);
    q->position = CVector(1.0f, 0.0f, 2.0f);
    q->orient = CVector(0.0f, 0.7f, 0.0f);
    q->updateOrientation();
    q->placeHeldWeapon();
    const CXForm& hand = q->modelInstance.boneMatrices[q->bone(eBoneRHand)];
    Eigen::Matrix3d handR;
    Eigen::Vector3d handT;
    xformToEigen(hand, &handR, &handT);
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY(), z = Eigen::Vector3d::UnitZ();
    // Heading about y, then pitch about x, then bank about z (column vectors: Ry Rx Rz).
    const Eigen::Matrix3d gripR =
        (Eigen::AngleAxisd(kPi / 2, y) * Eigen::AngleAxisd(kPi / 2, z)).toRotationMatrix();
    const Eigen::Vector3d gripT(0.390807, -0.103151, 0.109206);
    const Eigen::Matrix3d bodyR = Eigen::AngleAxisd(0.7, y).toRotationMatrix();
    const Eigen::Vector3d bodyT(1.0, 0.0, 2.0);
    const Eigen::Matrix3d wantR = bodyR * handR * gripR;
    const Eigen::Vector3d wantT = bodyR * (handR * gripT + handT) + bodyT;
    EXPECT_NEAR(pistol->position.x, wantT(0), 1e-5);
    EXPECT_NEAR(pistol->position.y, wantT(1), 1e-5);
    EXPECT_NEAR(pistol->position.z, wantT(2), 1e-5);
    for (int axis = 0; axis < 3; ++axis) {
        CVector unit(0, 0, 0);
        (&unit.x)[axis] = 1.0f;
        const CVector turned = pistol->localToWorld(unit) - pistol->position;
        EXPECT_NEAR(turned.x, wantR(0, axis), 1e-5) << axis;
        EXPECT_NEAR(turned.y, wantR(1, axis), 1e-5) << axis;
        EXPECT_NEAR(turned.z, wantR(2, axis), 1e-5) << axis;
    }
}
