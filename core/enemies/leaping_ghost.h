// CSchnellGeist: a fast, drooling spirit on the basic enemy. It runs at its victim, leaps at it from middle
// distance, bites with its tongue and claws with one hand, breathes puffs of vapour, and cannot be killed:
// a hit that would leave it 10 hit points or fewer leaves exactly 10 and sets the event "schnell_death".
#pragma once

#include "core/character/basic_enemy.h"

class CSchnellGeist : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CSchnellGeist)

    int tongueBone = -1;    // "Bip01 Tongue": where drool and vapour start
    int tongueTipBone = -1; // "Dummy07"
    int biteBone = -1;      // "Bip01 Tongue" again: the bite strikes from it
    int clawBone = -1;      // "Bip01 R Finger0"
    int breathState = 0;    // vapour puffs on
    int puffCounter = 2;    // frames to the next puff
    int meleeChoice = 0;    // 0 motion state 3, 1 motion state 4

    CSchnellGeist();
    ~CSchnellGeist() override;

    void setup() override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    virtual void leapAttack();
    virtual void meleeAttack();
};
