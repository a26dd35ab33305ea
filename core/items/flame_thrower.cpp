/*
 * Sprays while fire keeps being called: fire sets firing, and process uses it for sound and fuel,
 * saves it in firedLastFrame and clears it.
 */
#include "core/items/flame_thrower.h"

#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CFlameThrower, CWeapon, 1)

namespace {
constexpr float kFuelStep = 0.25f; // seconds of spraying per unit
} // namespace

CFlameThrower::CFlameThrower() {
    model.setModelName("flamegun.kfm");
    weaponKind = 2;
    shotStyle = 0;
    piercing = 0;
    laserRange = 15.0f;
    autoFire = 1;
    mass = 8.0f;
}

CFlameThrower::~CFlameThrower() {
    killSfx(loopSfx);
}

void CFlameThrower::process(float dt) {
    CWeapon::process(dt);
    if (firing) {
        if (!isSfxPlaying(loopSfx)) loopSfx = gunSound(this, "fl-throw.wav");
        fuelTimer -= dt;
        if (fuelTimer < 0.0f) {
            if (ammoCount > 0) --ammoCount;
            // Adding the step instead of resetting the timer keeps the overshoot: at -0.05 the
            // next unit goes after 0.20 seconds.
            fuelTimer += kFuelStep;
        }
    } else if (loopSfx) {
        killSfx(loopSfx);
        loopSfx = 0;
    }
    firedLastFrame = firing;
    firing = 0;
}

int CFlameThrower::fire() {
    if (ammoCount < 1) return 0;
    spawnGunFlames(localToWorld(getMuzzlePoint()), orient, 3, 1);
    // Only the start of a burst pays here; from then on process does the metering.
    if (!firedLastFrame) {
        --ammoCount;
        fuelTimer = kFuelStep;
    }
    firing = 1;
    return 1;
}

float CFlameThrower::getShotDamage() {
    return ammoType == 6 ? 0.0f : randomFloat(150.0f, 200.0f);
}
