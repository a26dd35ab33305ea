/*
 * Gives both pellet guns one body of code, with the differences read through traits(). fire sends
 * every pellet through runShotTrace, which calls back into getShotDamage on a damaging hit, so
 * pellets of one blast draw their damage separately. The sight light is handed over in fields:
 * drawLaserSight leaves a pending flag and a reach, and the next process turns them into a dynamic
 * light and clears the flag.
 */
#include "core/items/shotgun.h"

#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CShotgun, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CElephantGun, CWeapon, 1)

namespace {
constexpr float kPi = 3.14159265358979f;
} // namespace

CPelletGun::CPelletGun() {
    weaponKind = 1;
    shotStyle = 2;
    // Lets a pellet go on through a character it has hit.
    piercing = 1;
    // Serves as pellet length, depth of the spread cone and length of the sight beam.
    laserRange = 15.0f;
    autoFire = 0;
    mass = 8.0f;
}

CShotgun::CShotgun() {
    model.setModelName("shotgun.kfm");
}

CElephantGun::CElephantGun() {
    model.setModelName("elephantgun.kfm");
}

const CPelletGun::STraits& CShotgun::traits() const {
    // The values are positional and must follow the order of STraits.
    static const STraits t{150.0f, 200.0f, 0.15f, 101, 0.666f, "shotgun.wav", "shotgun-cock.wav", 0};
    return t;
}

const CPelletGun::STraits& CElephantGun::traits() const {
    static const STraits t{450.0f, 600.0f, 1.0f, 107, 1.0f, "elephantgun.wav", "sh-cock.wav", 1};
    return t;
}

float CPelletGun::getShotDamage() {
    // The pellets still fly and hit with this ammunition; their hits just carry an amount of 0.
    if (ammoType == 6) return 0.0f;
    return randomFloat(traits().damageLow, traits().damageHigh);
}

int CPelletGun::fire() {
    const CVector muzzle = localToWorld(getMuzzlePoint());
    if (!CWeapon::fire()) {
        gunSoundAt(this, "shotgun-noammo.wav", muzzle);
        return 0;
    }
    // Radius of the cone at full range: tan(10 degrees) * 15 is about 2.64.
    const float spread = std::tan(spreadAngle * kPi / 180.0f) * laserRange;
    const int pellets = randomInt(10, 15);
    SShotTraceOptions options;
    options.pellets = pellets;
    options.severFactor = traits().severFactor;
    options.damageType = traits().damageType;
    // With kFirstTrace each pellet refused on its first trace would add a round to ammoCount, up
    // to 15 for one blast.
    options.refusal = ShotRefusal::kEndTrace;
    for (int i = 0; i < pellets; ++i) {
        const float angle = randomFloat(0.0f, 2.0f * kPi);
        // An even draw of the radius, not of the area, crowds pellets towards the axis: half of
        // them fall within half the radius, a quarter of the disc.
        const float radius = randomFloat(0.0f, spread);
        const CVector d = localToWorldDir({std::cos(angle) * radius, std::sin(angle) * radius, laserRange});
        runShotTrace(this, muzzle, d, options);
    }
    // Every pellet's trace leaves the ray state reset, the last one too.
    spawnMuzzleFlash(muzzle - CVector(0.0f, 0.125f, 0.0f), matrix);
    gunSoundAt(this, traits().shotSound, muzzle);
    fireDelay = traits().fireDelay;
    return 1;
}

void CPelletGun::ejectShell() {
    if (ammoCount < 1 && !traits().shellWhenEmpty) return;
    throwShell(this, {5.0f, 6.0f, -6.0f}, "shell.kfm");
    gunSound(this, traits().pumpSound);
}

void CPelletGun::drawLaserSight() {
    if (gRenderer->isShadowMode()) return;
    const CVector muzzle = localToWorld(getMuzzlePoint());
    const CVector end = muzzle + localToWorldDir({0.0f, 0.0f, laserRange});
    addLaserBeam(muzzle, end, 1.0f, 0, 255, 0, spreadAngle * kPi / 180.0f);
    sightLightPending = 1;
    sightLightReach = (end - muzzle).length();
}

void CPelletGun::process(float dt) {
    // The light is a shared global, so its settings are written again each time before it is
    // handed to the set. It is added only for a process that follows a drawLaserSight call.
    if (sightLightPending) {
        gFlashlightLight.on = 1;
        gFlashlightLight.flare = 0;
        gFlashlightLight.position = localToWorld(getMuzzlePoint());
        gFlashlightLight.orientation.fromEulerAngles(orient);
        gFlashlightLight.farDistance = sightLightReach;
        gFlashlightLight.fieldOfView = 112.0f;
        gFlashlightLight.shadowTest = 0;
        gFlashlightLight.setSpread(1.0f);
        if (gSet) gSet->addDynamicLight(&gFlashlightLight);
    }
    sightLightPending = 0;
    CWeapon::process(dt);
}
