// The second hero's weapon handling through the real items: both pistols taking turns (and the turn passing
// to the arm that is on its target), the shotgun's recoil with its shell, spear stabs and swings with their
// hits, a stick whose fuse burns out in his hand, the draw of a coat-pocket gun, the start of a throw and
// the put-down of a dropped trap.
#include "core/actor/inventory.h"
#include "core/game/game.h"
#include "core/heroes/main_hero_common.h"
#include "core/items/dynamite.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/items/trap.h"
#include "core/mission/mission.h"
#include "tests/core/heroes/drifter_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A revolver that remembers where it stood at each shot.
class CTrackedGun : public CGun {
  public:
    std::vector<CVector> shotFrom;
    int fire() override {
        shotFrom.push_back(position);
        return CGun::fire();
    }
};

// A shotgun that notes the layer time of each shell it throws.
class CTrackedShotgun : public CShotgun {
  public:
    CDrifter* hero = nullptr;
    std::vector<float> shellsAt;
    void ejectShell() override {
        shellsAt.push_back(hero->layerBlend);
        CShotgun::ejectShell();
    }
};

// A stick that is no weapon, with chosen shape bits, noting its hits (mode and layer time).
class CStick : public CVantorActor {
  public:
    int shape = 0;
    CDrifter* hero = nullptr;
    std::vector<std::pair<int, float>> hits;
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    int classifyShape() override { return shape; }
    int dealDamage(int strike) override {
        hits.emplace_back(strike, hero->layerBlend);
        return 1;
    }
};

// Dynamite that keeps the flight vector it leaves with.
class CTrackedDynamite : public CDynamite {
  public:
    int throws = 0;
    CVector thrownWith{1, 1, 1};
    int fire() override {
        ++throws;
        thrownWith = throwVelocity;
        return CDynamite::fire();
    }
};

class DrifterWeapons : public DrifterTest {
  protected:
    CDrifter* hero = nullptr;
    void SetUp() override {
        DrifterTest::SetUp();
        hero = makeDrifter();
        hero->modelInstance.buildBoneMatrices();
    }
    void TearDown() override {
        CInventory& inventory = hero->inventories[0];
        while (inventory.count > 0)
            inventory.removeItem(inventory.items[0], 0);
        hero->weapon = nullptr;
        for (auto& hand : hero->hands)
            hand.actor = nullptr;
        DrifterTest::TearDown();
    }
    // Puts the item in the inventory; a weapon becomes the current weapon.
    void give(CVantorActor* item) {
        item->setup();
        CInventory& inventory = hero->inventories[0];
        inventory.addItem(item, 0);
        if (actorAs<CWeapon>(item)) inventory.currentWeapon[inventory.owner] = item;
    }
    // The layer choice in steps of `step` for `seconds`, or until the condition holds.
    template <class Until> void runLayers(float seconds, float step, Until until) {
        for (float t = 0.0f; t < seconds && !until(); t += step)
            hero->updateLayerActions(step);
    }
    void at(int action, float t) {
        hero->layerActionIndex = action;
        hero->layerBlend = t;
    }
    // Both arms bent, still and without a target.
    void armsReady() {
        for (SArmAim* arm : {&hero->leftArmAim, &hero->rightArmAim}) {
            arm->v[5] = 1.0f;
            arm->v[4] = 0.0f;
            setLock(*arm, 0);
        }
    }
    static void setLock(SArmAim& arm, int lock) { std::memcpy(&arm.v[7], &lock, sizeof lock); }
    // The hand (0 left, 1 right) whose worn placement (the carry placement, checked on its own in the pose
    // tests) stands nearer the point, in world space.
    int nearerHand(CVantorActor* weapon, const CVector& point) const {
        CXForm body;
        xformFromAngles(body, hero->position, hero->orient);
        float distance[2];
        for (int hand = 0; hand < 2; ++hand) {
            const CXForm placed = multiplyXForm(hero->computeCarryXForm(weapon, hand), body);
            distance[hand] = (getXFormTranslation(placed) - point).length();
        }
        EXPECT_GT(std::fabs(distance[0] - distance[1]), 0.1f);
        return distance[0] < distance[1] ? 0 : 1;
    }
};

TEST_F(DrifterWeapons, PistolsTakeTurnsAndTheTurnGoesToTheArmOnItsTarget) {
    CTrackedGun revolver;
    give(&revolver);
    hero->weapon = &revolver;
    hero->gunDrawn = 1;
    at(1, 1.0f); // both pistols aimed
    armsReady();
    auto shoot = [&] {
        revolver.fireDelay = 0.0f;
        hero->controls.fire = 1;
        hero->handleFireButton(0.05f);
        return hero->shotFired;
    };

    // Without targets: right, left, right; the turn passes on after every shot.
    for (int shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE(shot);
        ASSERT_EQ(shoot(), 1);
        ASSERT_EQ(revolver.shotFrom.size(), static_cast<size_t>(shot + 1));
        EXPECT_EQ(nearerHand(&revolver, revolver.shotFrom.back()), shot % 2 == 0 ? 1 : 0);
    }
    // Between shots the revolver is back at the right hand.
    EXPECT_EQ(nearerHand(&revolver, revolver.position), 1);
    EXPECT_EQ(revolver.ammoCount, 3);

    // The right pistol's turn, but only the left arm is on its target: the left fires, the right is next.
    const struct {
        const char* name;
        int aimMode, rightLock, leftLock, firingHand;
    } cases[] = {{"left locked", 0, 0, 2, 0},
                 {"both locked", 0, 2, 2, 1},
                 {"right locked", 0, 2, 0, 1},
                 {"manual aim", 1, 0, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hero->aimMode = c.aimMode;
        hero->nextPistol = 0;
        setLock(hero->rightArmAim, c.rightLock);
        setLock(hero->leftArmAim, c.leftLock);
        revolver.ammoCount = 6;
        ASSERT_EQ(shoot(), 1);
        EXPECT_EQ(nearerHand(&revolver, revolver.shotFrom.back()), c.firingHand);
        EXPECT_EQ(hero->nextPistol, c.firingHand == 1 ? 1 : 0);
    }
    hero->aimMode = 0;

    // Released: no shot, and the shot mark of the last run is gone.
    hero->controls.fire = 0;
    hero->handleFireButton(0.05f);
    EXPECT_EQ(hero->shotFired, 0);
}

TEST_F(DrifterWeapons, APistolFiresOnlyFromAnArmThatIsBentAndStill) {
    CTrackedGun revolver;
    give(&revolver);
    hero->weapon = &revolver;
    hero->gunDrawn = 1;
    const struct {
        const char* name;
        float blend, rightBend, rightKick, leftKick;
        int next, shots;
    } cases[] = {{"aimed", 1.0f, 1.0f, 0.0f, 0.0f, 0, 1},
                 {"half raised", 0.5f, 1.0f, 0.0f, 0.0f, 0, 0},
                 {"right arm not bent", 1.0f, 0.5f, 0.0f, 0.0f, 0, 0},
                 {"right arm kicking", 1.0f, 1.0f, 0.2f, 0.0f, 0, 0},
                 {"the left's turn, the right kicking", 1.0f, 1.0f, 0.2f, 0.0f, 1, 1},
                 {"the left's turn and it kicks", 1.0f, 1.0f, 0.0f, 0.2f, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        at(1, c.blend);
        armsReady();
        hero->rightArmAim.v[5] = c.rightBend;
        hero->rightArmAim.v[4] = c.rightKick;
        hero->leftArmAim.v[4] = c.leftKick;
        hero->nextPistol = c.next;
        revolver.fireDelay = 0.0f;
        const int before = revolver.ammoCount;
        hero->controls.fire = 1;
        hero->handleFireButton(0.05f);
        EXPECT_EQ(before - revolver.ammoCount, c.shots);
        EXPECT_EQ(hero->shotFired, c.shots);
    }
}

TEST_F(DrifterWeapons, TheShotgunRecoilsAndThrowsItsShellAtSixTenths) {
    CTrackedShotgun shotgun;
    shotgun.hero = hero;
    give(&shotgun);
    hero->weapon = &shotgun;
    hero->gunDrawn = 1;
    at(3, 1.0f); // coat pocket to the shotgun's aim
    armsReady();
    const int before = shotgun.ammoCount;
    hero->controls.fire = 1;
    hero->handleFireButton(0.05f);
    EXPECT_EQ(before - shotgun.ammoCount, 1);
    EXPECT_EQ(hero->shotFired, 1);
    EXPECT_EQ(hero->layerActionIndex, 8); // "draw_shotGunRecoil"
    EXPECT_FLOAT_EQ(hero->layerBlend, 0.0f);

    hero->controls.fire = 0;
    float before06 = -1.0f;
    runLayers(3.0f, 0.05f, [&] {
        if (hero->layerActionIndex == 8 && hero->layerBlend < 0.6f) before06 = hero->layerBlend;
        return hero->layerActionIndex != 8 || hero->layerBlend >= 1.0f;
    });
    ASSERT_EQ(shotgun.shellsAt.size(), 1u);
    EXPECT_GE(shotgun.shellsAt[0], 0.6f);
    EXPECT_LT(before06, 0.6f);
    EXPECT_GT(before06, 0.5f); // thrown in the step that crossed the mark
    EXPECT_EQ(hero->weapon.get(), &shotgun);
}

TEST_F(DrifterWeapons, SpearStabsHitAtThirtySevenHundredthsAndSwingsAtTwoThirds) {
    const struct {
        int shape;
        std::vector<int> actions; // the layer action of three presses (-1: no attack)
    } cases[] = {{3, {13, 12, 13}}, {1, {12, 12, 12}}, {2, {13, 13, 13}}, {4, {-1, -1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        CStick stick;
        stick.shape = c.shape;
        stick.hero = hero;
        hero->hands[1].actor = &stick;
        hero->gunDrawn = 1;
        hero->meleeSwingIndex = 0;
        hero->actionPending = kPendingNone;
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(press);
            at(11, 1.0f); // the spear held
            stick.hits.clear();
            hero->controls.fire = 1;
            hero->handleFireButton(0.05f);
            const int action = c.actions[static_cast<size_t>(press)];
            if (action < 0) {
                EXPECT_EQ(hero->layerActionIndex, 11);
                EXPECT_EQ(hero->actionPending, kPendingNone);
                continue;
            }
            ASSERT_EQ(hero->layerActionIndex, action);
            EXPECT_EQ(hero->actionPending, kPendingMelee);
            hero->controls.fire = 0;
            runLayers(3.0f, 0.05f, [&] { return hero->actionPending == kPendingNone; });
            ASSERT_EQ(stick.hits.size(), 1u);
            const bool stab = action == 12;
            EXPECT_EQ(stick.hits[0].first, stab ? 1 : 2);
            EXPECT_GE(stick.hits[0].second, stab ? 0.37f : 0.66f);
            EXPECT_LT(stick.hits[0].second, stab ? 0.37f + 0.2f : 0.66f + 0.2f);
            // The finished swing rests at the spear hold.
            hero->updateLayerActions(0.05f);
            EXPECT_EQ(hero->layerActionIndex, 11);
        }
        hero->hands[1].actor = nullptr;
    }
}

TEST_F(DrifterWeapons, AStickWhoseFuseBurnsOutInHisHandIsLetGo) {
    const struct {
        const char* name;
        float fuse;
        bool letGo;
    } cases[] = {{"burning", 2.0f, false}, {"burnt out", 0.05f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTrackedDynamite stick;
        stick.weaponKind = 3;
        stick.setup();
        CDynamite::lightFuse(&stick);
        stick.fuseTime = c.fuse;
        hero->weapon = &stick;
        hero->actionPending = kPendingToss;
        hero->tossSpeed = 40.0f;
        at(6, 1.0f); // in throw aim
        hero->processWeapon(0.1f);
        EXPECT_EQ(stick.throws, c.letGo ? 1 : 0);
        if (c.letGo) {
            EXPECT_EQ(stick.thrownWith, CVector(0, 0, 0));
            EXPECT_EQ(hero->weapon.get(), nullptr);
            EXPECT_EQ(hero->layerActionIndex, 0);
            EXPECT_FLOAT_EQ(hero->layerBlend, 0.0f);
            EXPECT_FLOAT_EQ(hero->tossSpeed, 10.0f);
            EXPECT_EQ(hero->actionPending, kPendingNone);
        } else {
            EXPECT_EQ(hero->weapon.get(), &stick);
            EXPECT_EQ(hero->actionPending, kPendingToss);
        }
        hero->weapon = nullptr;
        hero->actionPending = kPendingNone;
    }
}

TEST_F(DrifterWeapons, AThrowStartsWithDynamiteOrAShortStickInTheRightHand) {
    CDynamite dynamite;
    dynamite.weaponKind = 3;
    CTrackedGun revolver;
    CStick shortStick, spear;
    shortStick.shape = 4;
    spear.shape = 3;
    const struct {
        const char* name;
        CVantorActor* worn;
        CVantorActor* held;
        int starts;
    } cases[] = {{"dynamite", &dynamite, nullptr, 1},
                 {"short stick", nullptr, &shortStick, 1},
                 {"spear", nullptr, &spear, 0},
                 {"revolver", &revolver, nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hero->weapon = c.worn;
        hero->hands[1].actor = c.held;
        hero->actionPending = kPendingNone;
        hero->tossSpeed = 33.0f;
        EXPECT_EQ(hero->tryStartToss(), c.starts);
        EXPECT_EQ(hero->actionPending, c.starts ? kPendingToss : kPendingNone);
        EXPECT_FLOAT_EQ(hero->tossSpeed, c.starts ? 10.0f : 33.0f);
    }
    hero->weapon = nullptr;
    hero->hands[1].actor = nullptr;
}

TEST_F(DrifterWeapons, TheTommyGunIsTakenFromTheCoatPocketAndAimed) {
    CTommyGun tommy;
    give(&tommy);
    hero->gunDrawn = 1;
    at(0, 0.0f);
    runLayers(10.0f, 0.05f, [&] { return hero->layerActionIndex == 9 && hero->layerBlend >= 1.0f; });
    EXPECT_EQ(hero->weapon.get(), &tommy);
    EXPECT_EQ(tommy.weaponState, 2);
    EXPECT_EQ(hero->layerActionIndex, 9); // coat pocket to the tommy gun's aim
    EXPECT_FLOAT_EQ(hero->layerWeight(kDLayerTommyAim), 1.0f);

    // Put away: back to the coat pocket, stowed there.
    hero->gunDrawn = 0;
    runLayers(10.0f, 0.05f, [&] { return hero->weapon.get() == nullptr; });
    EXPECT_EQ(tommy.weaponState, 1);
    EXPECT_FLOAT_EQ(hero->layerWeight(kDLayerCoatPocket), 1.0f);
}

TEST_F(DrifterWeapons, ADroppedTrapIsPutDownAndAnythingElsePlaced) {
    CTrap trap;
    CHealthItem tonic;
    const struct {
        const char* name;
        CVantorActor* item;
        int state, pending;
    } cases[] = {{"trap", &trap, kRookPutDown, kPendingPutDown}, {"tonic", &tonic, kRookPlaceObject, kPendingPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trap's model is not on disk and it is not drawn here: it goes in without its set-up.
        if (c.item == &tonic) tonic.setup();
        hero->inventories[0].addItem(c.item, 0);
        hero->activeInteraction = c.item;
        hero->actionPending = kPendingNone;
        at(0, 0.0f);
        runLayers(5.0f, 0.05f, [&] { return hero->activeInteraction.get() == nullptr; });
        EXPECT_EQ(hero->hands[1].actor.get(), c.item);
        EXPECT_EQ(hero->inventories[0].count, 0);
        EXPECT_EQ(hero->modelInstance.desiredState, c.state);
        EXPECT_EQ(hero->actionPending, c.pending);
        gSit.removeActor(c.item);
        hero->hands[1].actor = nullptr;
    }
}

} // namespace
