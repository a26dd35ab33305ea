// The second hero's update where it differs from the main hero's: jumps from the control record's jump
// member, his run-down rates and fall limits, the fall cry on the fatal landing only, doubled strafing,
// the weapon-light key, his signals, and the pick-up that stashes every weapon.
#include "core/actor/damage_info.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/tommy_gun.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/heroes/drifter_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the hero through single calls such as locomotion, physicsStep, takeHit and handleSignal,
// or through whole frames, and compares his state with expected values, often from a table. Each
// test calls loadWorld first, then places a hero, sets the controls or motion by hand and steps
// him. The tests share the global set, the game record, the heroes array and the fixture's owned
// list, so a loop that needs a fresh hero per row ends each pass with clearSet. Sounds are checked
// by the names he asks for, which a listening subclass records.
constexpr float kStep = 1.0f / 30.0f;

// A drifter that writes down the sounds he starts.
class CListeningDrifter : public CDrifter {
  public:
    std::vector<std::string> sounds;
    // Notes the name before handing it on, so the base class still plays the sound and its handle
    // reaches the caller. The name is kept as requested: a pattern such as "fall-?.wav" is stored
    // with its question mark.
    SfxHandle playSfx(const char* sfx) override {
        sounds.emplace_back(sfx);
        return CDrifter::playSfx(sfx);
    }
    // Compares whole names, so "fall-?.wav" and "fall-1.wav" are counted apart.
    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& s : sounds)
            n += s == name ? 1 : 0;
        return n;
    }
};

class DrifterUpdate : public DrifterTest {
  protected:
    // Places a listening hero as heroes[0], standing on the floor beneath the given point. The
    // returned pointer is borrowed: the owned list keeps the hero alive until clearSet or the end
    // of the test.
    CListeningDrifter* makeListening(const CVector& at = {0, 0, 0}) {
        auto owner = std::make_unique<CListeningDrifter>();
        // Taken before the move below, which leaves owner empty.
        CListeningDrifter* hero = owner.get();
        std::strcpy(hero->name, "Listener");
        hero->position = at;
        hero->updateOrientation();
        hero->setup();
        hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
        hero->onGround = 1;
        owned.push_back(std::move(owner));
        addToSet(hero);
        heroes[0] = hero;
        return hero;
    }
    void clearSet() {
        // The set and the heroes array let go of the actors before owned.clear() destroys them;
        // the other way round, both would hold dangling pointers for a while.
        gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
        heroes[0] = nullptr;
        owned.clear();
    }
};

TEST_F(DrifterUpdate, TheJumpMemberStartsAStandingOrRunningJump) {
    loadWorld();
    struct Case {
        const char* motion;
        int layerAction;
        int desired;
    };
    // Only the run motion gives the running jump; a walk starts the same take-off as standing
    // still.
    const Case cases[] = {{"stand", 0, kRookStandJumpTakeOff},
                          {"walk", 0, kRookStandJumpTakeOff},
                          {"run", 0, kRookRunJumpTakeOff},
                          {"stand", kDrifterHoldCrate, kRookStand}}; // no jump with a crate in the arms
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.motion << " " << c.layerAction);
        CDrifter* drifter = makeDrifter();
        drifter->modelInstance.setMotionByName(c.motion, 0.0f);
        drifter->layerActionIndex = c.layerAction;
        // Despite its name, this member carries the jump key.
        drifter->controls.reserved = 1;
        drifter->controls.forward = std::strcmp(c.motion, "stand") != 0;
        drifter->controls.run = std::strcmp(c.motion, "run") == 0;
        // No real state is -1, so a take-off seen afterwards must have been requested by this
        // locomotion call.
        drifter->modelInstance.desiredState = -1;
        drifter->locomotion(kStep);
        // In the crate row kRookStand only marks "no jump": the test asks that he stays on the
        // ground and does not compare the desired state.
        if (c.desired == kRookStand) {
            EXPECT_EQ(drifter->onGround, 1);
        } else {
            EXPECT_EQ(drifter->modelInstance.desiredState, c.desired);
            EXPECT_EQ(drifter->onGround, 0);
        }
        drifter->layerActionIndex = 0;
        clearSet();
    }
}

TEST_F(DrifterUpdate, JumpsRunDownAtHisRatesAndFallAtHisLimits) {
    loadWorld();
    struct Case {
        const char* motion;
        float jumpSpeed, airTime;
        float speedAfter; // -1: not checked
        bool falls;
    };
    // A step of 0.1 s: the running jump loses 0.9 of its speed, the standing jump 0.5; off the floor he
    // falls after 0.5 s, or 1.0 s while running.
    const Case cases[] = {
        {"rjumpair", 18.0f, 0.0f, 17.1f, false}, {"sjumpair", 10.0f, 0.0f, 9.5f, false},
        {"sjumpair", 0.3f, 0.0f, 0.0f, true},    {"walk", 0.0f, 0.35f, -1.0f, false},
        {"walk", 0.0f, 0.45f, -1.0f, true},      {"run", 0.0f, 0.85f, -1.0f, false},
        {"run", 0.0f, 0.95f, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.motion << " " << c.jumpSpeed << " " << c.airTime);
        // Six units above the floor height set below, so that one step cannot bring him to a
        // landing.
        CDrifter* drifter = makeDrifter(CVector(0, 6.0f, 0));
        drifter->modelInstance.setMotionByName(c.motion, 0.0f);
        drifter->modelInstance.desiredState = -1;
        drifter->floorHeight = 0.0f;
        drifter->onGround = 0;
        drifter->jumpSpeed = c.jumpSpeed;
        drifter->airTime = c.airTime;
        drifter->speedVector = CVector(0, 0, 0);
        gGame.frameTime = 0.1f;
        drifter->physicsStep(0.1f);
        if (c.speedAfter >= 0.0f) EXPECT_NEAR(drifter->jumpSpeed, c.speedAfter, 1e-4f);
        // Compares two truth values, so a row that must not fall fails if he does.
        EXPECT_EQ(drifter->modelInstance.desiredState == kRookFalling, c.falls);
        clearSet();
    }
}

TEST_F(DrifterUpdate, OnlyTheFatalLandingCriesOut) {
    loadWorld();
    struct Case {
        float fallSpeed;
        int landing;
        int cries;
    };
    const Case cases[] = {
        {-19.9f, kRookFallLand, 0}, {-30.0f, kRookHardLanding, 0}, {-45.0f, kRookFatalLanding, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallSpeed);
        CListeningDrifter* drifter = makeListening();
        drifter->modelInstance.setMotionByName("fall", 0.0f);
        drifter->position.y = 0.05f;
        drifter->floorHeight = 0.0f;
        drifter->onGround = 0;
        // One step of gravity takes off the 1.0 added here, so the first row starts at -18.9 and
        // lands at -19.9. At that speed 1/32 s covers about 0.6, far more than the 0.05 left to
        // the floor, so he lands within the step.
        drifter->speedVector = CVector(0, c.fallSpeed + 1.0f, 0);
        gGame.frameTime = 1.0f / 32.0f;
        drifter->physicsStep(1.0f / 32.0f);
        EXPECT_EQ(drifter->modelInstance.desiredState, c.landing);
        EXPECT_EQ(drifter->count("fall-?.wav"), c.cries);
        // The next frame still sees the falling motion blending out: no second, softer landing over it.
        drifter->landedThisFrame = 0;
        drifter->physicsStep(1.0f / 32.0f);
        EXPECT_EQ(drifter->modelInstance.desiredState, c.landing);
        EXPECT_EQ(drifter->count("fall-?.wav"), c.cries);
        clearSet();
    }
}

TEST_F(DrifterUpdate, HeStrafesTwiceAsFarAsTheMainHero) {
    loadWorld();
    // Ten units to the side, to keep the two heroes apart; the offset is taken out again when the
    // distance is measured.
    CRook* rook = makeRook(CVector(-10, 0, 0));
    CDrifter* drifter = makeDrifter(CVector(0, 0, 0));
    rook->controls.strafe = drifter->controls.strafe = 1.0f;
    for (int i = 0; i < 30; ++i) {
        gGame.frameTime = kStep;
        rook->process(kStep);
        drifter->process(kStep);
    }
    const float rookMoved = rook->position.x + 10.0f;
    const float drifterMoved = drifter->position.x;
    // Stops the test if the main hero hardly moved, since the ratio below would then mean nothing.
    ASSERT_GT(rookMoved, 0.5f);
    EXPECT_NEAR(drifterMoved / rookMoved, 2.0f, 0.1f);
}

TEST_F(DrifterUpdate, TheLightKeyTogglesTheWeaponLightOfALightableWeapon) {
    loadWorld();
    CListeningDrifter* drifter = makeListening();
    CGun gun;
    std::strcpy(gun.name, "Gun0");
    drifter->inventories[0].currentWeapon[0] = &gun;
    struct Step {
        const char* what;
        int light, draw;
        int flagAfter, gunDrawnAfter, flashlitSoFar;
    };
    // The last column is a running total. Switching off sounds as well as switching on, and so
    // does putting the guns away while the light burns (3 to 4); drawing without a light adds
    // nothing.
    const Step steps[] = {{"light on", 1, 0, 1, 1, 1},
                          {"light off", 1, 0, 0, 1, 2},
                          {"light on again", 1, 0, 1, 1, 3},
                          {"the draw key puts the guns away and the light out", 0, 1, 0, 0, 4},
                          {"the draw key draws without a light", 0, 1, 0, 1, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        drifter->controls.light = s.light;
        drifter->controls.draw = s.draw;
        DrifterTest::run(drifter, 1, kStep);
        EXPECT_EQ(gGame.heroActionFlag, s.flagAfter);
        EXPECT_EQ(drifter->gunDrawn, s.gunDrawnAfter);
        EXPECT_EQ(drifter->count("flashlit.wav"), s.flashlitSoFar);
    }
    drifter->controls = SPlayerControls();
    // A weapon without a light mount ignores the key.
    gun.canAttachLight = 0;
    drifter->controls.light = 1;
    DrifterTest::run(drifter, 1, kStep);
    EXPECT_EQ(gGame.heroActionFlag, 0);
    // Without a current weapon the flag is cleared every run.
    drifter->controls = SPlayerControls();
    drifter->inventories[0].currentWeapon[0] = nullptr;
    for (int i = 0; i < 3; ++i) {
        // Raised again before each run, so the 0 below shows that this very run cleared it.
        gGame.heroActionFlag = 1;
        DrifterTest::run(drifter, 1, kStep);
        EXPECT_EQ(gGame.heroActionFlag, 0);
    }
    // The gun is a local of this test while the hero lives on in the owned list, so his inventory
    // must not keep its address.
    drifter->inventories[0].currentWeapon[0] = nullptr;
}

TEST_F(DrifterUpdate, HisSignalsDifferFromTheMainHeros) {
    loadWorld();
    CListeningDrifter* drifter = makeListening();
    drifter->handleSignal(667);
    EXPECT_FLOAT_EQ(drifter->speedVector.y, 8.0f);
    // The first signal left 8, so 10 rather than 18 shows that the speed is set and not added to.
    drifter->handleSignal(666);
    EXPECT_FLOAT_EQ(drifter->speedVector.y, 10.0f);
    // This signal names one cry file, unlike the pattern used by the fatal landing.
    drifter->handleSignal(17);
    EXPECT_EQ(drifter->count("fall-1.wav"), 1);
}

TEST_F(DrifterUpdate, EveryWeaponPickedUpIsStashedAndNotDrawn) {
    loadWorld();
    // The main hero would take the tommy gun in hand at once; this hero stashes both.
    std::vector<std::unique_ptr<CWeapon>> weapons;
    weapons.push_back(std::make_unique<CGun>());
    weapons.push_back(std::make_unique<CTommyGun>());
    for (std::unique_ptr<CWeapon>& owner : weapons) {
        SCOPED_TRACE(owner->getActorType()->name);
        CDrifter* drifter = makeDrifter();
        run(drifter, 2, kStep);
        CWeapon* weapon = owner.get();
        std::strcpy(weapon->name, "FloorGun");
        weapon->position = CVector(0, 0, 1.5f);
        weapon->updateOrientation();
        weapon->setup();
        addToSet(weapon);
        owned.push_back(std::move(owner));
        // One frame of the fire key, with empty hands and the weapon 1.5 in front of him, starts
        // the pick-up.
        drifter->controls.fire = 1;
        run(drifter, 1, kStep);
        drifter->controls.fire = 0;
        ASSERT_EQ(drifter->actionPending, kPendingPickUp);
        EXPECT_EQ(drifter->objectToPickUp.get(), weapon);
        EXPECT_FLOAT_EQ(drifter->pickUpPause, 4.0f);
        // At most 30 frames, one second; if the pick-up is not finished by then, the next check
        // fails.
        for (int i = 0; i < 30 && drifter->actionPending != kPendingNone; ++i)
            run(drifter, 1, kStep);
        EXPECT_EQ(drifter->actionPending, kPendingNone);
        EXPECT_EQ(drifter->gunDrawn, 0);
        EXPECT_EQ(drifter->weapon.get(), nullptr);
        EXPECT_FLOAT_EQ(drifter->layerWeight(kDLayerEmpty), 1.0f); // the hands back from the coat pocket
        EXPECT_EQ(drifter->hands[1].actor.get(), nullptr);
        const CInventory& inventory = drifter->inventories[0];
        bool found = false;
        for (int i = 0; i < inventory.count; ++i)
            found |= inventory.items[i] == weapon;
        EXPECT_TRUE(found);
        // Without the release, clearSet would delete the weapon through the owned list too. If it
        // was not found in the inventory, the list keeps it and frees it.
        if (found) // the inventory owns it now
            for (auto& actor : owned)
                if (actor.get() == weapon) (void)actor.release();
        EXPECT_LT(drifter->pickUpPause, 4.0f);
        // The loop lasts at most a second, so a pause counted down in seconds from 4 is still near
        // 3 or above.
        EXPECT_GT(drifter->pickUpPause, 2.0f);
        clearSet();
    }
}

} // namespace

namespace {

TEST_F(DrifterUpdate, HitsHurtAndKillHimWithHisMotionsCriesAndImmunity) {
    loadWorld();
    struct Case {
        const char* what;
        int kind;
        float amount;
        int desired; // -1: unchanged
        const char* cry;
        float immunity;
    };
    // Gas hurts and makes him cry out but starts no motion, so the -1 set before the hit must
    // survive. Drowning goes to its own motion in silence. All three leave two seconds of
    // immunity.
    const Case cases[] = {
        {"a blow", 20, 10.0f, kDrifterHurt, "drifter_hit??.wav", 2.0f},
        {"gas", 105, 10.0f, -1, "drifter_hit??.wav", 2.0f},
        {"drowning", 1, 500.0f, kDrifterDrown, nullptr, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CListeningDrifter* drifter = makeListening();
        drifter->modelInstance.desiredState = -1;
        SDamageInfo damage;
        damage.kind = c.kind;
        damage.amount = c.amount;
        drifter->takeHit(&damage);
        EXPECT_EQ(drifter->modelInstance.desiredState, c.desired);
        EXPECT_EQ(drifter->sounds.size(), c.cry ? 1u : 0u);
        if (c.cry && !drifter->sounds.empty()) EXPECT_EQ(drifter->sounds[0], c.cry);
        EXPECT_FLOAT_EQ(drifter->invulnerableTime, c.immunity);
        clearSet();
    }
    // Within the two seconds a second blow does nothing; a kill record still counts.
    CListeningDrifter* drifter = makeListening();
    SDamageInfo first;
    first.kind = 20;
    first.amount = 10.0f;
    drifter->takeHit(&first);
    const float afterFirst = drifter->hitPoints;
    // 45 of 30 frames a second leave half a second of the immunity.
    DrifterTest::run(drifter, 45, kStep); // 1.5 s
    SDamageInfo second = first;
    drifter->takeHit(&second);
    // A refused hit is also reported back to the caller: takeHit sets the amount in the record to
    // 0. That is why the third blow is copied from the first record and not from this one.
    EXPECT_FLOAT_EQ(second.amount, 0.0f);
    EXPECT_FLOAT_EQ(drifter->hitPoints, afterFirst);
    // 45 + 18 = 63 frames, or 2.1 s since the first blow.
    DrifterTest::run(drifter, 18, kStep); // past 2 s
    SDamageInfo third = first;
    drifter->takeHit(&third);
    EXPECT_FLOAT_EQ(drifter->hitPoints, afterFirst - 10.0f);
    // A killing blow: one of his two deaths and his death cry.
    drifter->invulnerableTime = 0.0f;
    drifter->modelInstance.desiredState = -1;
    SDamageInfo kill;
    kill.kind = 20;
    kill.amount = 1000.0f;
    drifter->takeHit(&kill);
    EXPECT_TRUE(drifter->modelInstance.desiredState == kDrifterDie1 ||
                drifter->modelInstance.desiredState == kDrifterDie2);
    EXPECT_EQ(drifter->count("drifter_die??.wav"), 1);
}

TEST_F(DrifterUpdate, AScriptCanKeepHimAlive) {
    loadWorld();
    CListeningDrifter* drifter = makeListening();
    EXPECT_EQ(drifter->getDeathState(), 0);
    // Playing the death motion is enough to count as dead; his hit points are not touched here.
    drifter->modelInstance.setMotionByName("die1", 0.0f);
    EXPECT_EQ(drifter->getDeathState(), 1);
    gEventList.setPersistentEvent("drifterCannotDie", 1);
    // The motion is still "die1", so the event alone turns the answer back to 0.
    EXPECT_EQ(drifter->getDeathState(), 0);
    // The event list is global; a persistent event left in it would reach later tests.
    gEventList.clear();
}

} // namespace
