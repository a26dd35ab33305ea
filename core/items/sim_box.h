// CSimBox, a loose object (a barrel, a toppling crate, falling debris) that falls and tumbles as a rigid
// box: a free box from its set-up, or a triggered one that starts on a condition with a given velocity.
#pragma once

#include "core/actor/actor.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"

constexpr int kSimBoxRespawnKey = 0x13;

class CSimBox : public CVantorActor {
    DECLARE_ACTOR_TYPE(CSimBox)
    CKeyFramedModelInstance model;
    int type = 0; // 0 free, 1 started by triggerEvent
    float weight = 100.0f;
    char triggerEvent[100] = "none";
    CVector initialVelocity{0, 0, 0}; // in the box's own frame
    CVector initRotVel{0, 0, 0};
    CBox box; // not saved: rebuilt at set-up
    int started = 0;
    CVector startPosition{0, 0, 0};
    CVector startOrientation{0, 0, 0};

    CSimBox();
    // Builds the rigid box at the actor about the model's size and weight and remembers the pose; a free
    // box starts falling at once, a triggered one waits.
    void setup() override;
    // The trigger, the developer's respawn key (free boxes thrown again from their start pose with a
    // random orientation), then the box's step while started.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override; // the model's first frame (the base box while none is bound)
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    void archive() override;
};
