// CSuccubus: a seductive woman who is really a demon. She is not hurt by anything; a mirror shows her true
// shape, the winged demon. Close to her victim she morphs for 4 s into a hot demon, then a CHotDemon takes
// her place in the same motion and frame, wearing her wings.
#pragma once

#include "core/character/enemy.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/morph.h"
#include "sound/sfx_handle.h"

class CHotDemon;

class CSuccubus : public CEnemy {
    DECLARE_ACTOR_TYPE(CSuccubus)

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
    static constexpr float kMorphSeconds = 4.0f;
    static int bones[kBones]; // class-wide, filled by every set-up

    CDeformableModelInstance demonModel;
    CClothList wingCloths;
    SfxHandle hornySound = 0;
    float hornyTimer = 5.0f;
    int morphing = 0;
    float morphTime = 0.0f;
    CMorph morph;

    CSuccubus();
    ~CSuccubus() override;
    // Both models by "nudityFlag", the wing cloth on the demon, the morph filled.
    void setup() override;
    void process(float dt) override;
    int render() override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    // Every hit's amount becomes 0: she only takes the attacker as her victim.
    int takeHit(SDamageInfo* damage) override;

    // The AI of the motion state.
    void think(int state, float dt);
    // The demon in her place (her status 2); nullptr, and she stays, when it cannot be made.
    CHotDemon* replaceByDemon();
    // Makes the demon; tests replace it to fail.
    static CHotDemon* (*makeDemon)();
};
