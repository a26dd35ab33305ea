// CHotDemon: the winged demon that fights on the ground (motion states 0-5) and in the air (6-11): it walks
// up and claws, takes off when the hero is far, and mercury ammunition hurts it twice over. A succubus
// turns into one.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CHotDemon : public CEnemy {
    DECLARE_ACTOR_TYPE(CHotDemon)

    enum EBone {
        bHead,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bLHand,
        bRHand,
        bSpine,
        bSpine1,
        bSpine2
    };
    static constexpr int kBones = 12;
    static int bones[kBones]; // class-wide, filled by every set-up

    SfxHandle attackSound = 0;
    SfxHandle hurtSound = 0;

    CHotDemon();
    ~CHotDemon() override;
    // The model of the pair "nudityFlag" asks for, the enemy's set-up (which puts on the cloths of its list),
    // the bones (fatal when missing), no sounds.
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    // 1 dying (4, 10), 2 dead (5, 11), else 0.
    int getDeathState() override;

    // The AI of the motion state.
    void think(int state, float dt);

  private:
    void attackCry();
};
