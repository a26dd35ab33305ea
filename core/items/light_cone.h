// CLightCone: a placed cone of light (a god-ray) drawn in the second pass, switched on and off by script
// conditions.
#pragma once

#include "core/actor/actor.h"

class CLightCone : public CVantorActor {
    DECLARE_ACTOR_TYPE(CLightCone)
    float fov = 56.0f;    // the cone's half-width is 18 / fov of the distance along it
    float falloff = 6.0f; // the cone's length
    int state = 1;        // 1 on, 0 off
    char onEvent[100] = "none";
    char offEvent[100] = "none";

    CLightCone();
    // On: the off condition switches it off; off: the on condition on ("none" or empty never holds).
    void process(float dt) override;
    // The cone when on, visible and not drawing shadow maps; answers the visibility (0 with no cone).
    int renderSecondPass() override;
    // (-h, -h, 0) to (h, h, falloff) with h = 18 / fov x falloff; a fov of 0 or less has no width.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};
