// The main hero's weapon handling: sword, axe and cross strokes with their timed hits and sounds, the
// throw's fuse, charge and release, drawing and changing weapons through their draw states, reloading an
// empty revolver from the inventory, and an inventory item dropped into the mission.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/cross.h"
#include "core/items/dynamite.h"
#include "core/items/gun.h"
#include "core/items/hand_lights.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "tests/core/heroes/rook_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog; // sounds and hits in the order they happened

// A hero whose sounds go to the log.
class CLoggingRook : public CRook {
  public:
    SfxHandle playSfx(const char* sfx) override {
        gLog.emplace_back(sfx);
        return 0;
    }
};

// Weapons that log their hits and keep their weapon states; all report a stick shape.
template <class Base> class CLogged : public Base {
  public:
    std::vector<int> states;
    int hits = 0;
    explicit CLogged(int kind) { this->weaponKind = kind; }
    int classifyShape() override { return 2; }
    int dealDamage(int strike) override {
        ++hits;
        gLog.push_back("hit " + std::to_string(strike));
        return 1;
    }
    void setWeaponState(int state) override {
        states.push_back(state);
        Base::setWeaponState(state);
    }
};
using CTestMelee = CLogged<CMelee>;
using CTestCross = CLogged<CCross>;
// Dynamite that keeps the flight vector it is thrown with (its fire clears it).
class CTestDynamite : public CLogged<CDynamite> {
  public:
    using CLogged<CDynamite>::CLogged;
    CVector thrownWith{0, 0, 0};
    int throws = 0;
    int fire() override {
        thrownWith = throwVelocity;
        ++throws;
        return CDynamite::fire();
    }
};
using CTestGun = CLogged<CGun>;

class RookWeapons : public RookTest {
  protected:
    CLoggingRook* rook = nullptr;
    void SetUp() override {
        RookTest::SetUp();
        gLog.clear();
        auto hero = std::make_unique<CLoggingRook>();
        rook = hero.get();
        makeRook({0, 0, 0}, std::move(hero));
    }
    void TearDown() override {
        // The items are the test's: out of the inventory before it would delete them.
        CInventory& inventory = rook->inventories[0];
        while (inventory.count > 0)
            inventory.removeItem(inventory.items[0], 0);
        rook->weapon = nullptr;
        RookTest::TearDown();
    }
    // Puts the item in the inventory; a weapon becomes the current weapon.
    void give(CVantorActor* item) {
        item->setup();
        CInventory& inventory = rook->inventories[0];
        inventory.addItem(item, 0);
        if (actorAs<CWeapon>(item)) inventory.currentWeapon[inventory.owner] = item;
    }
    // give, and forget the weapon states set on the way into the inventory.
    template <class T> void giveWeapon(T* weapon) {
        give(weapon);
        weapon->states.clear();
    }
    // The layer choice in steps of `step` for `seconds`, or until the condition holds.
    template <class Until> void runLayers(float seconds, float step, Until until) {
        for (float t = 0.0f; t < seconds && !until(); t += step)
            rook->updateLayerActions(step);
    }
    void runLayers(float seconds, float step = 0.05f) {
        runLayers(seconds, step, [] { return false; });
    }
    void at(int action, float t) {
        rook->layerActionIndex = action;
        rook->layerBlend = t;
    }
};

TEST_F(RookWeapons, SwordStrokesAlternateTheFirstTwoSwingsAndHitThreeTimesEach) {
    CTestMelee sword(6);
    give(&sword);
    rook->weapon = &sword;
    rook->gunDrawn = 1;
    at(3, 1.0f); // melee ready
    std::vector<int> strokes;
    for (int stroke = 0; stroke < 3; ++stroke) {
        SCOPED_TRACE(stroke);
        gLog.clear();
        rook->controls.fire = 1;
        rook->handleFireButton(0.05f);
        rook->controls.fire = 0;
        strokes.push_back(rook->layerActionIndex);
        EXPECT_EQ(rook->actionPending, kPendingMelee);
        runLayers(3.0f, 0.05f, [&] { return rook->actionPending == kPendingNone; });
        EXPECT_EQ(gLog, (std::vector<std::string>{"swordswing0?.wav", "hit 2", "hit 2", "hit 2"}));
        // Back at melee ready.
        EXPECT_EQ(rook->layerActionIndex, 3);
        EXPECT_FLOAT_EQ(rook->layerBlend, 1.0f);
    }
    EXPECT_EQ(strokes, (std::vector<int>{4, 5, 4})); // "draw_R_meleeAttack4" (6) never
}

TEST_F(RookWeapons, AStepAcrossTwoMarksHitsTwiceAndTheAxeSoundsBeforeItHits) {
    CTestMelee sword(6);
    give(&sword);
    rook->weapon = &sword;
    rook->gunDrawn = 1;
    rook->actionPending = kPendingMelee;
    at(4, 0.25f);
    rook->updateLayerActions(0.2f * rook->layerActions[4].duration);
    EXPECT_EQ(sword.hits, 2); // 0.3 and 0.4
    runLayers(3.0f, 0.05f, [&] { return rook->actionPending == kPendingNone; });

    CTestMelee axe(8);
    give(&axe);
    rook->weapon = &axe;
    gLog.clear();
    rook->controls.fire = 1;
    rook->handleFireButton(0.05f);
    EXPECT_EQ(rook->layerActionIndex, 7);
    runLayers(3.0f, 0.05f, [&] { return rook->actionPending == kPendingNone; });
    EXPECT_EQ(gLog, (std::vector<std::string>{"axeswing0?.wav", "hit 2"}));

    CTestCross cross(13);
    give(&cross);
    rook->weapon = &cross;
    rook->handleFireButton(0.05f);
    EXPECT_EQ(rook->layerActionIndex, 8);
    EXPECT_EQ(cross.blastTimer, 0.0f);
    runLayers(3.0f, 0.05f, [&] { return rook->actionPending == kPendingNone; });
    EXPECT_GT(cross.blastTimer, 0.0f); // released once, at 0.3
}

TEST_F(RookWeapons, AThrowLightsTheFuseChargesWhileHeldAndFliesOnTheWayBack) {
    CTestDynamite dynamite(3);
    give(&dynamite);
    rook->weapon = &dynamite;
    rook->gunDrawn = 1;
    rook->controls.fire = 1;
    ASSERT_EQ(rook->tryStartToss(), 1);
    EXPECT_EQ(rook->actionPending, kPendingToss);
    // Raising: the fuse is lit at frame 11 of the 22-frame motion, half way.
    runLayers(0.5f * rook->layerActions[12].duration - 0.05f, 0.05f);
    EXPECT_EQ(rook->layerActionIndex, 12);
    EXPECT_FALSE(CDynamite::isFuseBurning(&dynamite));
    runLayers(0.1f, 0.05f);
    EXPECT_TRUE(CDynamite::isFuseBurning(&dynamite));
    runLayers(5.0f, 0.05f, [&] { return rook->layerWeight(kLayerTossAim) > 0.99f; });

    // Held in aim: 10 to 70 in 2.4 seconds.
    rook->tossSpeed = 10.0f;
    for (int i = 0; i < 23; ++i)
        rook->updateLayerActions(0.1f);
    EXPECT_NEAR(rook->tossSpeed, 67.5f, 1e-3f);
    rook->updateLayerActions(0.1f);
    EXPECT_FLOAT_EQ(rook->tossSpeed, 70.0f);
    rook->updateLayerActions(0.1f);
    EXPECT_FLOAT_EQ(rook->tossSpeed, 70.0f);
    EXPECT_EQ(rook->weapon.get(), &dynamite);

    // Released: the throw goes at frame 11 of the way back, level, at the charged speed.
    rook->controls.fire = 0;
    runLayers(5.0f, 0.05f, [&] { return rook->actionPending == kPendingNone; });
    EXPECT_EQ(rook->layerActionIndex, 13);
    EXPECT_NEAR(rook->layerBlend, 0.5f, 0.05f);
    EXPECT_EQ(rook->weapon.get(), nullptr);
    EXPECT_FLOAT_EQ(rook->tossSpeed, 10.0f);
    EXPECT_EQ(dynamite.throws, 1);
    EXPECT_NEAR(dynamite.thrownWith.z, 70.0f, 1e-3f);
    EXPECT_NEAR(dynamite.thrownWith.y, 0.0f, 1e-4f);
}

TEST_F(RookWeapons, DrawingAMeleeWeaponGoesThroughItsDrawState) {
    struct Case {
        int storable;
        std::vector<int> passes; // layer actions on the way
    };
    const Case cases[] = {{1, {2, 3}}, {0, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storable);
        CTestMelee sword(6);
        sword.canGoInInventory = c.storable;
        giveWeapon(&sword);
        rook->gunDrawn = 1;
        at(0, 0.0f);
        int takenInAction = -1;
        float takenAt = -1.0f;
        for (int i = 0; i < 100 && !(rook->layerActionIndex == 3 && rook->layerBlend >= 1.0f); ++i) {
            rook->updateLayerActions(0.05f);
            if (takenInAction < 0 && rook->weapon.get() == &sword) {
                takenInAction = rook->layerActionIndex;
                takenAt = rook->layerBlend;
            }
        }
        EXPECT_EQ(sword.states, (std::vector<int>{2}));
        EXPECT_EQ(rook->layerActionIndex, 3); // melee ready
        EXPECT_FLOAT_EQ(rook->layerBlend, 1.0f);
        // Storable: taken at the scabbard (the end of "draw_R_standScabbard"); else from empty hands.
        if (c.storable)
            EXPECT_TRUE((takenInAction == 2 && takenAt == 1.0f) || (takenInAction == 3 && takenAt < 1.0f));
        else
            EXPECT_TRUE(takenInAction == 2 && takenAt < 1.0f);
        rook->weapon = nullptr;
        rook->inventories[0].removeItem(&sword, 0);
    }
}

TEST_F(RookWeapons, ChangingTheWeaponStowsTheWornOneFirst) {
    CTestGun revolver(0);
    CTestMelee sword(6);
    giveWeapon(&revolver);
    giveWeapon(&sword); // now the current weapon
    rook->weapon = &revolver;
    rook->gunDrawn = 1;
    at(1, 1.0f); // pistol aimed
    bool swordWhileRevolver = false;
    for (int i = 0; i < 200 && !(rook->layerActionIndex == 3 && rook->layerBlend >= 1.0f); ++i) {
        rook->updateLayerActions(0.05f);
        if (rook->weapon.get() == &sword && revolver.states.empty()) swordWhileRevolver = true;
    }
    EXPECT_EQ(revolver.states, (std::vector<int>{1}));
    EXPECT_EQ(sword.states, (std::vector<int>{2}));
    EXPECT_FALSE(swordWhileRevolver);
    EXPECT_EQ(rook->weapon.get(), &sword);
}

// With no weapon wished, the carried light decides the layer: a light on takes his hand to the coat pocket
// and marks the light taken out there; once it is off, the hand goes to the pocket again and the mark clears.
// A light that is not on, or another owner's, leaves the hand at rest.
TEST_F(RookWeapons, TheCarriedLightTakesTheHandToTheCoatPocket) {
    const int savedFlag = gGame.heroActionFlag;
    struct Case {
        const char* what;
        bool flashlight; // a flashlight in place of the lantern
        int flag;        // the game's flashlight flag while the light is processed
        int ownerOffset; // the light's owner index against the inventory's current owner
        int holdMode, wantHoldMode;
    };
    const Case cases[] = {
        {"lantern lit", false, 1, 0, 0, 1},
        {"lantern out after being taken out", false, 0, 0, 1, 0},
        {"lantern unlit", false, 0, 0, 0, 0},
        {"another owner's lit lantern", false, 1, 1, 0, 0},
        {"flashlight with the flag", true, 1, 0, 0, 1},
        {"flashlight without it", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLantern lantern;
        CFlashlight flashlight;
        CWeapon* light = c.flashlight ? static_cast<CWeapon*>(&flashlight) : &lantern;
        light->setup();
        CInventory& inventory = rook->inventories[0];
        ASSERT_EQ(inventory.addItem(light, 0), 1);
        inventory.owners[inventory.count - 1] = inventory.owner + c.ownerOffset;
        gGame.heroActionFlag = c.flag;
        light->process(0.05f); // a lantern carried by a hero lights with the flag
        EXPECT_EQ(inventory.getActiveLight(), c.flag && !c.ownerOffset ? light : nullptr);
        rook->lightHoldMode = c.holdMode;
        at(2, 0.0f); // at rest, nothing wished
        float pocket = 0.0f;
        runLayers(3.0f, 0.05f, [&] {
            pocket = std::max(pocket, rook->layerWeight(kLayerCoatPocket));
            return rook->lightHoldMode != c.holdMode;
        });
        EXPECT_EQ(rook->lightHoldMode, c.wantHoldMode);
        // The mark changes on arriving at the pocket; without a change the hand never went there.
        if (c.wantHoldMode != c.holdMode)
            EXPECT_FLOAT_EQ(rook->layerWeight(kLayerCoatPocket), 1.0f);
        else
            EXPECT_EQ(pocket, 0.0f);
        inventory.removeItem(light, 0);
    }
    gGame.heroActionFlag = savedFlag;
}

TEST_F(RookWeapons, AnEmptyRevolverReloadsFromTheFirstAmmunitionThatGivesARound) {
    CTestGun revolver(0);
    CAmmo spent, full;
    full.ammoType = 1; // two entries: ammunition of one type would be merged into one
    give(&spent);
    give(&full);
    give(&revolver);
    revolver.ammoCount = 0;
    spent.ammoCount = 0;
    full.ammoCount = 3;
    rook->weapon = &revolver;
    rook->gunDrawn = 1;
    at(1, 1.0f);
    rook->leftArmAim.v[5] = 1.0f;
    rook->controls.fire = 1;
    rook->handleFireButton(0.05f);
    EXPECT_EQ(revolver.ammoCount, 6);
    EXPECT_EQ(full.ammoCount, 2);
    EXPECT_EQ(rook->layerActionIndex, 15);
    EXPECT_FLOAT_EQ(rook->layerBlend, 0.0f);
    // While reloading the gun stays quiet; the reload ends at the pistol aim.
    rook->handleFireButton(0.05f);
    EXPECT_EQ(revolver.ammoCount, 6);
    runLayers(3.0f);
    EXPECT_EQ(rook->layerActionIndex, 1);
    EXPECT_FLOAT_EQ(rook->layerBlend, 1.0f);
}

TEST_F(RookWeapons, TheGunFiresOnlyAimedBentStillAndReady) {
    struct Case {
        const char* name;
        float blend, bend, kick, delay;
        int shots;
    };
    const Case cases[] = {{"aimed", 1.0f, 1.0f, 0.0f, 0.0f, 1},
                          {"half raised", 0.5f, 1.0f, 0.0f, 0.0f, 0},
                          {"arm not bent", 1.0f, 0.5f, 0.0f, 0.0f, 0},
                          {"kicking", 1.0f, 1.0f, 0.2f, 0.0f, 0},
                          {"not ready", 1.0f, 1.0f, 0.0f, 0.3f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGun revolver(0);
        give(&revolver);
        rook->weapon = &revolver;
        rook->gunDrawn = 1;
        at(1, c.blend);
        rook->leftArmAim.v[5] = c.bend;
        rook->leftArmAim.v[4] = c.kick;
        revolver.fireDelay = c.delay;
        const int before = revolver.ammoCount;
        rook->controls.fire = 1;
        rook->handleFireButton(0.05f);
        EXPECT_EQ(before - revolver.ammoCount, c.shots);
        rook->weapon = nullptr;
        rook->inventories[0].removeItem(&revolver, 0);
    }
}

TEST_F(RookWeapons, ADroppedItemLeavesTheInventoryForTheMissionAndTheHand) {
    CHealthItem tonic;
    give(&tonic);
    rook->activeInteraction = &tonic;
    at(0, 0.0f);
    runLayers(3.0f, 0.05f, [&] { return rook->activeInteraction.get() == nullptr; });
    EXPECT_EQ(rook->inventories[0].count, 0);
    EXPECT_EQ(rook->hands[1].actor.get(), &tonic);
    EXPECT_EQ(rook->actionPending, kPendingPutDown);
    EXPECT_EQ(rook->modelInstance.desiredState, kRookPutDown);
    bool inMission = false;
    for (CVantorActor* a = gSit.firstActor; a; a = a->nextInMission)
        inMission = inMission || a == &tonic;
    EXPECT_TRUE(inMission);
    gSit.removeActor(&tonic);
    rook->hands[1].actor = nullptr;
}

TEST_F(RookWeapons, TheInventorysReloadPlaysTheReloadToThePistolAim) {
    heroes[localHeroIndex] = rook;
    CTestGun revolver(0);
    CAmmo bullets;
    give(&bullets);
    give(&revolver);
    revolver.ammoCount = 2;
    bullets.ammoCount = 4;
    rook->gunDrawn = 1;
    EXPECT_EQ(rook->inventories[0].select(&bullets), 0);
    EXPECT_EQ(revolver.ammoCount, 6);
    EXPECT_EQ(rook->layerActionIndex, 15);
    EXPECT_FLOAT_EQ(rook->layerBlend, 0.0f);
}

} // namespace
