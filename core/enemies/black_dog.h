// CDog: a black hound on the basic enemy. It chases its victim, bites at close range and leaps at it from
// further off when the victim is straight ahead. Every second it looks for a piece of meat lying free near
// it, trots to it and eats it, and the meat is gone. The "BDOG.DFM" body has red eyes that fade once dead.
#pragma once

#include "core/character/basic_enemy.h"

class CDog : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CDog)

    int mouthBone = -1; // "Dummy01": the biting mouth
    ActorRef food;      // the meat it goes for or eats (dropped when that actor is freed)
    float foodSearchTimer = 1.0f;
    float eatTime = 5.0f;
    float eatTimeLeft = 0.0f;
    int eyesFading = 0;

    CDog();
    ~CDog() override;

    void setup() override;
    void archive() override;
    int getDeathState() override;

    int thinkExtra(float dt) override;
    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    virtual void meleeAttack();
    virtual void chaseFood(float dt);
    virtual void leapAttack();

    // The nearest piece of meat ("meat1.kfm" box actor) of the set that nobody carries, within 20.0
    // horizontally; null when there is none.
    CVantorActor* findMeat();
};
