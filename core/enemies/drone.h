// CDrone: the heavy, slithering monster that closes in and strikes with two limbs at once; it can drop
// from a height and lands before it acts.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CDrone : public CEnemy {
    DECLARE_ACTOR_TYPE(CDrone)
    int limbBones[2] = {-1, -1}; // "Bipn04", "Bipn09"
    SfxHandle hurtSound = 0, slimeSound = 0, attackSound = 0;

    CDrone();
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
};
