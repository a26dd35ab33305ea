// CTwigZombie: a creature of sticks and twigs on the basic enemy. It runs at its victim and sweeps an arm
// through it; it does not bleed, leaves no footprints and rattles with a looping sound while it moves.
#pragma once

#include "core/character/basic_enemy.h"

class CTwigZombie : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CTwigZombie)

    int handBone = -1;   // the parent of the finger
    int fingerBone = -1; // "Bip01 L Finger0"

    CTwigZombie();
    ~CTwigZombie() override;

    void setup() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    void attacking();
};
