// CHand: a ghostly hand on the basic enemy that sleeps under the ground, rises when a victim comes near,
// slaps at it, and sinks back for sleepTime whenever it is hit; no damage hurts it. It never walks or falls,
// and its opacity follows its rise, sleep and death motions.
#pragma once

#include "core/character/basic_enemy.h"

class CHand : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CHand)

    int handBone = -1;  // "Bip01 R Hand"
    int slapChoice = 0; // next slap: 0 motion state 3, 1 motion state 4
    float sleepTime = 5.0f;
    float sleepTimer = 0.0f;
    float watchTimer = 5.0f; // how long a risen hand waits without a victim

    CHand();

    void setup() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* out) override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;
    void archive() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    virtual void meleeAttack();
    virtual void sleepingState(float dt);

    // FadeVal from the motion: 1.0, 0 in motion states 0 and 6, the marker position in "rise", 1 minus it
    // in "sleep" and "die". The second pass sets it before it draws.
    void fadeFromMotion();
};
