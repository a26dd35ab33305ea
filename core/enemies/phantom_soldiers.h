// CConfederateZombie and CUnionZombie: the ghosts of dead soldiers. Invisible until alerted, they fade in
// to fight, strike with their hands and fade out when they die. The Confederate ghost lunges from a
// distance ("RangeAttack"); the Union ghost vanishes, closes in unseen and reappears ("VanishAttack").
#pragma once

#include "core/character/basic_enemy.h"

// What the two ghosts do differently.
struct SPhantomKind {
    const char* model;
    float alertDistance;
    float arriveDistance;
    const char* special; // the special attack's state
    float reach;         // beyond it a melee victim sends the ghost back to its special attack
    float clothForce;
    int soldierSounds; // the Confederate's hurt and death sounds
};

// The ghosts' shared behaviour (not a class of its own in the registry).
class CPhantomSoldier : public CBasicEnemy {
  public:
    const SPhantomKind& kind;
    int leftHandBone = -1;
    int rightHandBone = -1;

    explicit CPhantomSoldier(const SPhantomKind& kindOf);
    ~CPhantomSoldier() override;

    void setup() override;
    int renderSecondPass() override;
    int getTargetPoints(CVector* out) override;
    int getDeathState() override;

    void stateTable(float dt, int mode) override;
    void handleMotionSignal(int signal) override;
    void deathState(float dt) override;

    // The special attack and the hand attack, in their slot order.
    virtual void specialAttack() = 0;
    virtual void meleeAttack();

  protected:
    // Fades from the current value to the end over the seconds.
    void fadeTo(float end, float seconds);
    bool inFightingState() const;
    float victimDistance() const;
    void trailCloth(float dt);
};

class CConfederateZombie : public CPhantomSoldier {
    DECLARE_ACTOR_TYPE(CConfederateZombie)
    CConfederateZombie();
    int thinkExtra(float dt) override;
    void specialAttack() override;
};

class CUnionZombie : public CPhantomSoldier {
    DECLARE_ACTOR_TYPE(CUnionZombie)
    int vanishStep = 0; // 0..2
    CUnionZombie();
    int thinkExtra(float dt) override;
    void specialAttack() override;
};
