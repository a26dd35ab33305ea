// The loops of the weapons of fire and light through the real sound core on a pull device: the flame
// thrower's hiss for the length of a burst, the fuse's hiss (a relit fuse stops its first), the light gun's
// whine while drawn, the turret's burst loop and power sound, and every loop stopped with its weapon.
#include "core/actor/actor_type.h"
#include "core/event/event_list.h"
#include "core/items/dynamite.h"
#include "core/items/flame_thrower.h"
#include "core/items/light_gun.h"
#include "core/items/turret.h"
#include "core/model/keyframed_manager.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "sound/sound_local.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/sound/sound_test_support.h"

#include <cstdio>

namespace {

// A power of two, so repeated steps add up without rounding: 16 steps are exactly 0.5 s and 112
// are exactly 3.5 s.
constexpr float kStep = 1.0f / 32.0f;

// Runs real weapons against the sound core, with their models and sounds written to a temporary
// tree. The files and the pull device are in place before the sound system starts, and teardown
// flushes the cached models and resets the sound state before the base class finishes.
class FireWeaponLoops : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        ASSERT_TRUE(fixture::writeFireWeaponModels(tree.root()));
        ASSERT_TRUE(fixture::writeFireWeaponSounds(tree.root()));
        ASSERT_TRUE(fixture::writeMeleeModels(tree.root()));
        ASSERT_TRUE(fixture::writeMeleeSounds(tree.root()));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
    }
    void TearDown() override {
        flushKeyFramedModels();
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
    // The caller owns the weapon and must pass it to destroyActor; the tests do so themselves
    // because deletion is part of what they check.
    template <class T> T* make() {
        T* weapon = new T;
        weapon->setup();
        return weapon;
    }
};

TEST_F(FireWeaponLoops, TheFlameThrowersHissLastsTheBurst) {
    CFlameThrower* gun = make<CFlameThrower>();
    gun->process(kStep);
    EXPECT_EQ(gun->loopSfx, 0u);
    gun->fire();
    gun->process(kStep);
    const SfxHandle hiss = gun->loopSfx;
    ASSERT_NE(hiss, 0u);
    // Firing comes before each step, so the burst never lapses over these 40 frames (1.25 s). An
    // unchanged handle shows that the loop was kept and not restarted every frame.
    for (int frame = 0; frame < 40; ++frame) {
        gun->fire();
        gun->process(kStep);
        pollSound();
        ASSERT_EQ(gun->loopSfx, hiss) << "one loop for the burst, frame " << frame;
    }
    EXPECT_TRUE(isSfxPlaying(hiss));
    // One step without a fire call is enough to end the burst and clear the handle.
    gun->process(kStep);
    EXPECT_EQ(gun->loopSfx, 0u);
    EXPECT_FALSE(isSfxPlaying(hiss));
    gun->fire();
    gun->process(kStep);
    ASSERT_TRUE(isSfxPlaying(gun->loopSfx));
    // The handle is copied out first, since the gun's field can't be read once the gun is
    // destroyed.
    const SfxHandle second = gun->loopSfx;
    destroyActor(gun);
    EXPECT_FALSE(isSfxPlaying(second)) << "a deleted gun keeps no loop";
}

TEST_F(FireWeaponLoops, ARelitFuseStopsItsFirstHissAndABurntOneFallsSilent) {
    CDynamite* stick = make<CDynamite>();
    const SfxHandle first = CDynamite::lightFuse(stick);
    ASSERT_TRUE(isSfxPlaying(first));
    // Half a second burns away before the relight, so the 3.5 checked below shows that the fuse
    // starts again at full length and does not carry on from what was left.
    for (int frame = 0; frame < 16; ++frame)
        stick->process(kStep);
    const SfxHandle second = CDynamite::lightFuse(stick);
    EXPECT_FALSE(isSfxPlaying(first));
    EXPECT_TRUE(isSfxPlaying(second));
    EXPECT_EQ(stick->fuseTime, 3.5f);
    // 113 steps are 3.53125 s, one step more than the 3.5 s fuse needs.
    for (int frame = 0; frame < 113; ++frame)
        stick->process(kStep);
    EXPECT_EQ(CDynamite::isFuseOut(stick), 1);
    EXPECT_FALSE(isSfxPlaying(second));
    // A burnt-out fuse is lit again so that the stick is destroyed with a hiss under way.
    const SfxHandle third = CDynamite::lightFuse(stick);
    destroyActor(stick);
    EXPECT_FALSE(isSfxPlaying(third));
}

TEST_F(FireWeaponLoops, TheWhinePlaysWhileTheLightGunIsDrawn) {
    CLightGun* gun = make<CLightGun>();
    gun->process(kStep);
    EXPECT_EQ(gun->chargeSfx, 0u) << "a stowed gun is silent";
    // State 2 counts as drawn here and state 0 as stowed; the whine follows the state at the next
    // process call, not at the assignment.
    gun->weaponState = 2;
    gun->charge = 0.0f;
    gun->process(kStep);
    const SfxHandle whine = gun->chargeSfx;
    ASSERT_TRUE(isSfxPlaying(whine));
    for (int frame = 0; frame < 10; ++frame) {
        gun->process(kStep);
        pollSound();
        ASSERT_EQ(gun->chargeSfx, whine);
    }
    gun->weaponState = 0;
    gun->process(kStep);
    EXPECT_FALSE(isSfxPlaying(whine));
    gun->weaponState = 2;
    gun->process(kStep);
    const SfxHandle again = gun->chargeSfx;
    ASSERT_TRUE(isSfxPlaying(again));
    destroyActor(gun);
    EXPECT_FALSE(isSfxPlaying(again));
}

TEST_F(FireWeaponLoops, ADeletedTurretStopsItsLoopAndPowerSound) {
    CTurret* turret = new CTurret;
    std::snprintf(turret->activateEvent, sizeof turret->activateEvent, "%s", "GUARD");
    turret->setup();
    // The turret was given this event's name before setup, and the event is raised before the step
    // so that the turret powers up during it.
    gEventList.setPersistentEvent("GUARD", 1);
    turret->burstTimer = 1.0f; // a burst under way: the loop starts with the power-up
    turret->process(kStep);
    const SfxHandle loop = turret->loopSfx, power = turret->animSfx;
    EXPECT_TRUE(isSfxPlaying(loop));
    EXPECT_TRUE(isSfxPlaying(power));
    pollSound();
    destroyActor(turret);
    // The event list is global and outlives the turret, so the event is lowered again to keep
    // later tests from starting with it raised.
    gEventList.setPersistentEvent("GUARD", 0);
    gEventList.clear();
    EXPECT_FALSE(isSfxPlaying(loop));
    EXPECT_FALSE(isSfxPlaying(power));
}

} // namespace
