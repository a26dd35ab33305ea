// CSentinel: the winged guardian. It walks or flies toward the hero, strikes with claw and head, swoops,
// and seizes him: its motions' signals seize (100), release (101) and squeeze (102) the victim, who hangs
// below its hands for at most 5 s.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CSentinel : public CEnemy {
    DECLARE_ACTOR_TYPE(CSentinel)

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

    SfxHandle hurtSound = 0;
    float holdTimer = 0.0f;

    CSentinel();
    ~CSentinel() override;
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    // Places a victim it holds below its hands (point unused); 0 without an actor.
    int pushedBy(CVantorActor* actor, const CVector& point) override;

    // A motion signal: 100 seize, 101 release, 102 squeeze, 103 and 104 sounds, others the character's.
    void handleSignal(int signal);
    // The AI of the motion state.
    void think(int state, float dt);
};
