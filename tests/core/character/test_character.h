// A character class registered only in the test binary, keeping the per-frame contract, with the death
// state and the push target set by the test; and a prop that remembers who carries it.
#pragma once

#include "core/character/character.h"

class CTestWalker : public CCharacter {
    DECLARE_ACTOR_TYPE(CTestWalker)
    int deathState = 0;
    int hasPushTarget = 0;
    CVector pushTarget{0, 0, 0};
    int frames = 0;

    int getDeathState() override { return deathState; }
    int getPushTarget(CVector* out) override {
        if (hasPushTarget) *out = pushTarget;
        return hasPushTarget;
    }
    // The common frame, the scripted walk, the motion's advance, gravity and the collision move, the turn
    // and the pose.
    void process(float dt) override;
};

class CTestCarriedProp : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTestCarriedProp)
    CVantorActor* carrier = nullptr;
    int pickups = 0;
    CVantorActor* getCarrier() override { return carrier; }
    void pickedUp(CVantorActor* by) override {
        carrier = by;
        ++pickups;
    }
};
