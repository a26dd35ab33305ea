// CShotgun and CElephantGun: a spray of 10 to 15 pellets, each a shot trace whose damage falls off along
// its ray, a shell pumped out apart from the shot, and the green sight cone with its wide light. The two
// share every step; they differ in the constants of their traits.
#pragma once

#include "core/actor/weapon.h"

class CPelletGun : public CWeapon {
  public:
    float spreadAngle = 10.0f; // half-angle of the pellet cone, degrees
    int sightLightPending = 0; // set by drawLaserSight, consumed by the next process
    float sightLightReach = 0.0f;

    // Shows the sight light when drawLaserSight asked for it last frame, then the base.
    void process(float dt) override;
    // 1 when a blast left; 0 (the empty click, no fire delay) when out of shells.
    int fire() override;
    // Throws a spent shell and plays the pump sound (the shotgun only while it holds a shell).
    void ejectShell() override;
    // 0 with ammunition type 6, else a fresh draw in the weapon's damage range.
    float getShotDamage() override;
    // The green cone along the weapon's range; none in shadow mode.
    void drawLaserSight() override;

  protected:
    struct STraits {
        float damageLow, damageHigh;
        float severFactor;
        int damageType;
        float fireDelay;
        const char* shotSound;
        const char* pumpSound;
        int shellWhenEmpty;
    };
    CPelletGun();
    virtual const STraits& traits() const = 0;
};

class CShotgun : public CPelletGun {
    DECLARE_ACTOR_TYPE(CShotgun)
    CShotgun();

  protected:
    const STraits& traits() const override;
};

class CElephantGun : public CPelletGun {
    DECLARE_ACTOR_TYPE(CElephantGun)
    CElephantGun();

  protected:
    const STraits& traits() const override;
};
