// CUnion: a rifleman on the hero's side. It chases the monster it picks, fires once from a distance, then
// charges and fights with bayonet and rifle butt; posted in "SupportStand" it never walks and fires every
// 5 s. Neither the local hero nor another union soldier can hurt it.
#pragma once

#include "core/enemies/townsfolk.h"

class CUnion : public CBasicNPC {
    DECLARE_ACTOR_TYPE(CUnion)

    float fireTimer = 0.0f; // until the next shot in "SupportStand"
    int cartridges = 999;   // shots left before it fights in melee for good
    int breechBone = -1;    // "Bip01 gun1"
    int muzzleBone = -1;    // "Bip01 gun12"
    int meleeSwing = 0;     // 0 plays motion 5 next, 1 plays 9

    CUnion();

    void setup() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    void fireRifle();
    void rangeAttack();
    void meleeAttack();
    void supportStand(float dt);

  private:
    // Arrive within 7 units, never use the far chase, fight in melee at the end of the chase.
    void charge();
};
