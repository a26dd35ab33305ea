// CConstruct: the built creature. It may wait hanging in place until it sees the hero or a condition fires,
// then drops, lands and fights with both arms. Out of hit points it scatters and reassembles like the
// skeleton; while it lies scattered the hero may lift its head, which destroys it for good.
#pragma once

#include "core/character/enemy.h"
#include "core/enemies/monster_kit.h"
#include "sound/sfx_handle.h"

constexpr int kConstructBoxes = 24;
constexpr int kConstructParts = 11;
constexpr int kConstructBones = 13;

class CConstruct : public CEnemy {
    DECLARE_ACTOR_TYPE(CConstruct)

    // Part slots in the order of the model's names.
    enum { pHead, pTorso, pLForearm, pLArm, pRForearm, pRArm, pWaist, pLThigh, pLShin, pRThigh, pRShin };
    // Bone slots.
    enum {
        bHead,
        bLForearm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bLHand,
        bRHand,
        bRFinger0,
        bLFinger0,
        bSpine,
        bSpine1
    };
    static int bones[kConstructBones]; // class-wide, filled by every set-up

    char fallEvent[100] = "none";
    SfxHandle walkSound = 0;
    int parts[kConstructParts] = {};
    SfxHandle alertSound = 0, hurtSound = 0, attackSound = 0;
    char deathEvent[100] = "none";
    float recombineTime = 8.0f;
    int setupHitPoints = 100;
    int boxCount = 0;
    monster_kit::SBoneGuyBox boxes[kConstructBoxes] = {};
    int blownUp = 0; // 0 whole, 1 scattered, 2 reassembling
    float param = 0.0f;
    int headBox = -1;

    CConstruct();

    void setup() override;
    void process(float dt) override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;

    void explode();
    void reassemble();

  private:
    void think(int state, float dt);
    // Lifting the head while it lies scattered: 1 when it was destroyed this frame.
    int headLifted();
};
