// CConfederate: the rifleman on the basic enemy's state machine. It closes in, fires one shot from the hip
// at a distance, then fights at close range with bayonet thrusts and rifle-butt blows. Soldiers never hurt
// each other. Its own states are "RangeAttack" and "MeleeAttack".
#pragma once

#include "core/character/basic_enemy.h"

class CConfederate : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CConfederate)

    int shotsLeft = 1; // not saved: a loaded soldier has its shot again
    int breechBone = -1;
    int muzzleBone = -1;
    int smokeBone = -1;
    int meleeChoice = 0; // 0 thrust (motion state 5), 1 butt blow (9)

    CConfederate();
    ~CConfederate() override;

    void setup() override;
    int renderSecondPass() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void animationState(float dt) override;
    void deathState(float dt) override;

    void fire();
    void rangeAttack();
    void meleeAttack();
};
