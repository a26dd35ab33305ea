// CTrash: a light piece of litter (paper, leaves) that the wind tumbles about while a hero is near, and
// that goes back home when nobody is near it or its home.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CTrash : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTrash)
    CKeyFramedModelInstance model;
    CVector homePos{0, 0, 0};
    float bottom = 0.5f, top = 2.0f; // the collision cylinder's extent above the position
    CVector velocity{0, 0, 0};
    CVector spinRate{0, 0, 0}; // radians a second about the litter's own axes
    CVector airFlow{0, 0, 0};
    float drag = 1.0f, radius = 1.0f;
    float gustTimer = 0.0f;
    CVector gust{0, 0, 0};
    float gravity = 8.0f;

    CTrash();
    void setup() override;
    // The wind's step, swept against the walls and lifted over the floor; sets the set's wind.
    void process(float dt) override;
    // The model raised by radius along the world's up, so that it tumbles about its middle.
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

  private:
    CVector raise() const;
};
