// CTommyGun: ten shots a second while the trigger is held, each a single shot trace, under a looping burst
// sound that ends on a tail started at the same place within a shot.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CTommyGun : public CWeapon {
    DECLARE_ACTOR_TYPE(CTommyGun)
    int firingFrames = 0; // frames the burst sound keeps going; fire sets 2
    SfxHandle loopSfx = 0;
    SfxHandle tailSfx = 0;

    CTommyGun();
    // Stops both sounds.
    ~CTommyGun() override;
    // The base, then the burst loop kept alive while firing, or its tail started on release.
    void process(float dt) override;
    // Stops the loop, then the base.
    void setWeaponState(int state) override;
    // Called every frame the trigger is held: 1 when a shot left. A shot waits for the fire delay; an empty
    // magazine or a refused shot (a hero's gun at a character that ignores shots) ends the burst.
    int fire() override;
    // A fresh randomFloat(10, 15).
    float getShotDamage() override;
};
