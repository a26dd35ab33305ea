/*
 * Couples the gun's shots to its sound through firingFrames: fire renews the count and process
 * spends one each frame. While it lasts, process keeps the loop alive at a varying pitch; once it
 * runs out, process swaps the loop for the tail.
 */
#include "core/items/tommy_gun.h"

#include "core/character/hero.h"
#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CTommyGun, CWeapon, 1)

namespace {
constexpr int kShotsPerLoop = 6; // the burst loop's sample holds six shots
} // namespace

CTommyGun::CTommyGun() {
    model.setModelName("tommygun.kfm");
    weaponKind = 4;
    shotStyle = 0;
    piercing = 1;
    laserRange = 100.0f;
    autoFire = 1;
    mass = 8.0f;
}

CTommyGun::~CTommyGun() {
    killSfx(loopSfx);
    killSfx(tailSfx);
}

float CTommyGun::getShotDamage() {
    return randomFloat(10.0f, 15.0f);
}

void CTommyGun::setWeaponState(int state) {
    killSfx(loopSfx);
    CWeapon::setWeaponState(state);
}

int CTommyGun::fire() {
    // Set before the delay test, so the frames between two shots keep the loop going too.
    firingFrames = 2;
    if (fireDelay > 0.0f) return 0;
    // Charged before the magazine is tried, which holds the dry click to the same interval. Adding
    // keeps any remainder: -0.02 becomes 0.08.
    fireDelay += 0.1f;
    const CVector muzzle = localToWorld(getMuzzlePoint());
    if (!CWeapon::fire()) {
        firingFrames = 0;
        gunSound(this, "45-dry-!.wav @2.0");
        killSfx(loopSfx);
        loopSfx = 0;
        return 0;
    }
    SShotTraceOptions options;
    options.backOffset = 2.5f;
    options.severFactor = 0.15f;
    options.refusal = isActorOfTypeHash(getCarrier(), CHero::actorType.hash) ? ShotRefusal::kFirstTrace
                                                                             : ShotRefusal::kNever;
    if (!runShotTrace(this, muzzle, localToWorldDir({0.0f, 0.0f, laserRange}), options)) {
        // No burst sound for a shot that never left.
        firingFrames = 0;
        return 0;
    }
    if (drawnThisFrame) {
        spawnMuzzleFlash(muzzle - CVector(0.0f, 0.125f, 0.0f), matrix);
        throwShell(this, {5.0f, 6.0f, -6.0f}, "bullet.kfm");
    }
    return 1;
}

void CTommyGun::process(float dt) {
    CWeapon::process(dt);
    if (firingFrames > 0) {
        --firingFrames;
        const float pitch = randomFloat(0.9f, 1.1111f);
        // A failed pitch change means the loop's voice is gone, and a new one is started below.
        if (setSfxFreq(loopSfx, pitch)) return;
        killSfx(loopSfx);
        killSfx(tailSfx);
        char sfx[64];
        std::snprintf(sfx, sizeof sfx, "m-gun1.wav @ 2.3 * %f", pitch);
        loopSfx = gunSoundFollow(this, sfx);
        return;
    }
    const double played = getSfxPlaybackPos(loopSfx, kSfxPosFraction);
    if (played < 0.0) {
        killSfx(loopSfx);
        loopSfx = 0;
        return;
    }
    lockSound();
    SampleInfo info;
    const double length = getSfxSampleInfo(loopSfx, &info) ? info.length : 0.0;
    // The fraction of the current shot already heard. At 0.4 of the loop, 0.4 * 6 = 2.4 gives 0.4;
    // with 6000 samples the tail then starts at 6000 * 0.4 / 6 = 400.
    const double withinShot = played * kShotsPerLoop - std::floor(played * kShotsPerLoop);
    const double offset = length * withinShot / kShotsPerLoop;
    pushSfxOptions();
    if (offset > 0.0) setNextSfxStartPos(offset, kSfxPosSamples);
    tailSfx = gunSound(this, "m-gun-t.wav");
    popSfxOptions(0);
    // The loop is stopped only after the tail has started, within the same sound lock, so no gap
    // opens between them.
    killSfx(loopSfx);
    loopSfx = 0;
    unlockSound();
}
