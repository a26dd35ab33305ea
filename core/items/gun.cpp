/*
 * Fires one traced shot per pull in stages: the base class must allow the shot, then the trace
 * must accept it, and only then come the flash, bang, delay and spent case. The three sound
 * helpers differ in how the sound is placed; each calls gGunSoundTrace first when it is set.
 */
#include "core/items/gun.h"

#include "core/fire/fire.h"
#include "core/items/shot_trace.h"
#include "core/math/random.h"
#include "core/sound/sound.h"

IMPLEMENT_ACTOR_TYPE(CGun, CWeapon, 1)

GunSoundTrace gGunSoundTrace = nullptr;

SfxHandle gunSoundAt(CVantorActor* weapon, const char* sfx, const CVector& point) {
    if (gGunSoundTrace) gGunSoundTrace(weapon, sfx);
    return gSound.playSfxAt(weapon, sfx, point);
}

SfxHandle gunSound(CVantorActor* weapon, const char* sfx) {
    if (gGunSoundTrace) gGunSoundTrace(weapon, sfx);
    return weapon->playSfx(sfx);
}

SfxHandle gunSoundFollow(CVantorActor* weapon, const char* sfx) {
    if (gGunSoundTrace) gGunSoundTrace(weapon, sfx);
    return weapon->playSfxFollow(sfx);
}

CGun::CGun() {
    model.setModelName("revolver.kfm");
    weaponKind = 0;
    shotStyle = 1;
    piercing = 1;
    laserRange = 50.0f;
    autoFire = 0;
    ammoCount = 6;
}

int CGun::fire() {
    const CVector muzzle = localToWorld(getMuzzlePoint());
    if (!CWeapon::fire()) {
        gunSoundAt(this, "45-dry-!.wav", muzzle);
        return 0;
    }
    // The base call has already succeeded here, so a refusing trace skips only what follows,
    // including the new fireDelay.
    if (!runShotTrace(this, muzzle, localToWorldDir({0.0f, 0.0f, laserRange}), SShotTraceOptions{})) return 0;
    spawnMuzzleFlash(muzzle - CVector(0.0f, 0.125f, 0.0f), matrix);
    gunSoundAt(this, "45.wav", muzzle);
    fireDelay = 0.333f;
    throwShell(this, {3.0f, 3.0f, -4.0f}, "gatbullet.kfm");
    return 1;
}

float CGun::getShotDamage() {
    return randomFloat(25.0f, 35.0f);
}
