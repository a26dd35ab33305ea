// CFlameThrower: three gun flames into the effect pool per pull, fuel metered by time (one unit at a
// burst's start, then one each quarter second) and a looping hiss while it sprays.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CFlameThrower : public CWeapon {
    DECLARE_ACTOR_TYPE(CFlameThrower)
    int firing = 0;         // fire came since the last process
    SfxHandle loopSfx = 0;  // the spraying sound
    int firedLastFrame = 0; // firing as it was at the previous process
    float fuelTimer = 0.0f; // seconds to the next unit of fuel

    CFlameThrower();
    // Stops the hiss.
    ~CFlameThrower() override;
    // The base, then the hiss and the fuel while spraying; one frame without fire ends the burst.
    void process(float dt) override;
    // Called every frame the trigger is held: 0 when out of fuel, else three flames and 1.
    int fire() override;
    // 0 with ammunition type 6, else a fresh randomFloat(150, 200).
    float getShotDamage() override;
    void drawLaserSight() override {}
};
