// CGun, the revolver: six rounds, one shot trace per pull, the flash, the bang and a spent case. Also the
// sound calls every gun of this folder makes, with the trace tests read.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CGun : public CWeapon {
    DECLARE_ACTOR_TYPE(CGun)
    CGun();
    // 1 when a shot left; 0 when the magazine was empty (the dry click) or the first thing hit refused it.
    int fire() override;
    // A fresh randomFloat(25, 35) for every hit.
    float getShotDamage() override;
};

// Every sound a gun starts: at a point (the muzzle), at the weapon, or following it. Tests see each start
// through gGunSoundTrace (null: none) before it goes to the sound layer.
using GunSoundTrace = void (*)(CVantorActor* weapon, const char* sfx);
extern GunSoundTrace gGunSoundTrace;
SfxHandle gunSoundAt(CVantorActor* weapon, const char* sfx, const CVector& point);
SfxHandle gunSound(CVantorActor* weapon, const char* sfx);
SfxHandle gunSoundFollow(CVantorActor* weapon, const char* sfx);
