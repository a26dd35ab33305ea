// CBoneGuy: the skeleton that cannot be killed by damage. Out of hit points it scatters into body parts
// that glide back after a while (each time sooner); only its scripted death condition ends it. It strikes
// with its head or with a stick it picks up from the floor.
#pragma once

#include "core/character/enemy.h"
#include "core/enemies/monster_kit.h"
#include "sound/sfx_handle.h"

constexpr int kBoneGuyBoxes = 20;

class CBoneGuy : public CEnemy {
    DECLARE_ACTOR_TYPE(CBoneGuy)

    using enum monster_kit::EBipedBone;
    static int bones[monster_kit::kBipedBones]; // class-wide, filled by every set-up

    float pickupDelay = 0.0f;
    ActorRef pickupTarget;
    SfxHandle walkSound = 0;
    char deathEvent[100] = "boneguydie";
    float recombineTime = 10.0f;
    int boxCount = 0;
    monster_kit::SBoneGuyBox boxes[kBoneGuyBoxes] = {};
    int blownUp = 0; // 0 whole, 1 scattered, 2 reassembling
    float param = 0.0f;

    CBoneGuy();

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    CXForm getCarryObjToBodyXForm(int hand) override;
    virtual int boneGuyExtra() { return 0; }

    void explode();
    void reassemble();
    // The stick search while hand 1 is empty; 1 while busy with a stick (the chase step is skipped).
    int findStick(float dt);

  private:
    void think(int state, float dt);
};

// The tint of the constructor: hue 0..255, saturation 0..255 and value (about 106..256) through the six
// HSV sectors, each component x 256 to the nearest integer (16.16 multipliers).
void boneGuyTint(int hue, int saturation, int value, int out[3]);
