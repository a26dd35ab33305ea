// CTVBat: a small key-framed bat that flutters about its home or above the hero, beating its wings faster
// as it climbs; a bat that follows orders circles its vampire master and dives at the hero for a while
// when he summons it. Killed, it falls spinning under gravity and lies where it lands.
#pragma once

#include "core/character/enemy.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

class CTVBat : public CEnemy {
    DECLARE_ACTOR_TYPE(CTVBat)
    static constexpr int kPeriodicSoundSize = 100;

    float frame = 0.0f;
    CKeyFramedModelInstance model;
    float speed;           // animation speed factor (hides the enemy's own, which the bat does not use)
    float flapRate = 0.0f; // frames a second, eased toward its target
    CVector homePos{0, 0, 0};
    float maxDistance = 15.0f;
    float maxHeight = 5.0f;
    float rotSpeed;
    float moveSpeed;
    float heightPhase;
    int followOrders = 0;
    float orderTimer = 0.0f; // seconds of the boss's order left
    CVector velocity{0, 0, 0};
    int state = 0; // 0 flying, 1 falling, 2 lying dead, 3 gone
    char periodicSound[kPeriodicSoundSize] = "";
    float periodicSoundTimerMin = 15.0f;
    float periodicSoundTimerMax = 30.0f;
    SfxHandle periodicSoundHandle = 0;
    float periodicSoundTimer = 0.0f;
    ActorRef boss; // not saved; found again after a load

    CTVBat();
    // Binds the model, then the enemy set-up; 10 hit points whatever was loaded; forgets the boss.
    void setup() override;
    void process(float dt) override;
    int render() override;
    // The model's box for the frame shown.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector*) override { return 0; }
    // Before version 3 a block holds the actor base's properties only.
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    // The boss's order: dive at the hero for 3 s.
    void attackHero() { orderTimer = 3.0f; }

  private:
    void fly(float dt);
    void fall(float dt);
};

// Whether a bat's periodic sound still plays; tests replace it.
extern int (*gTVBatSoundPlaying)(SfxHandle handle);
