// CDynamite: a stick whose fuse the hero lights (sparks and a hiss while it burns) and then throws: fire
// hands the burning stick to the toss effect, which flies it for the fuse time left and blows it up.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CDynamite : public CWeapon {
    DECLARE_ACTOR_TYPE(CDynamite)
    float fuseTime = -1.0f; // seconds left; -1 not lit, 0 burnt down
    CVector throwVelocity{0.0f, 0.0f, 0.0f};
    SfxHandle fuseSfx = 0;

    CDynamite();
    // Stops the fuse's hiss.
    ~CDynamite() override;
    // The base, then the burning fuse: sparks thinning out as it burns down, the hiss stopped at 0.
    void process(float dt) override;
    // 0 with no stick left (the fuse untouched); else the stick goes to the toss effect with the fuse time
    // left and its hiss, and this one is unlit again.
    int fire() override;
    // A fresh randomFloat(400, 500).
    float getShotDamage() override;
    void drawLaserSight() override {}

    // Lights (or relights) the fuse: 3.5 s and a fresh hiss, the old one stopped. Answers the hiss.
    static SfxHandle lightFuse(CDynamite* stick);
    // 1 while the fuse burns.
    static int isFuseBurning(CDynamite* stick);
    // 1 once the fuse has burnt down; 0 while burning and while never lit.
    static int isFuseOut(CDynamite* stick);
};
