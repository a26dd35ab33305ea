// CGhostChild: a small ghost on the basic enemy. It starts in a scripted animation, slaps its victim three
// times, then fades away, sleeps unseen for sleepTime and fades back to alert. It has glowing eyes, leaves
// no footprints, floats while it sleeps or dies and burns to death in a motion of its own.
#pragma once

#include "core/character/basic_enemy.h"

class CGhostChild : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CGhostChild)

    int headBone = -1; // "Bip01 Head" (the basic enemy's head bone is a field of its own)
    int handBone = -1; // "Bip01 R Hand": the slapping hand
    int sleepStep = 0; // 0..3 through "Sleep"
    int slapCount = 0; // slaps of the current attack
    float sleepTime = 5.0f;
    float sleepTimer = 0.0f;
    int slapCounted = 0; // this pass through the strike window counted its slap (not saved)

    CGhostChild();
    ~CGhostChild() override;

    void setup() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* out) override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    virtual void meleeAttack();
    virtual void sleepState(float dt);
};
