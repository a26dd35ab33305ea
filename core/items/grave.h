// CGrave: a key-framed model that plays its animation once, first frame to last, when its condition
// holds or a monster rising from it starts it; hidden until then if asked, and once finished drawn into
// the background and neither drawn live nor processed again.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CGrave : public CVantorActor {
    DECLARE_ACTOR_TYPE(CGrave)
    CKeyFramedModelInstance model;
    float curFrame = 0.0f;
    float fps = 30.0f;
    int drawnIntoBackground = 0;
    int graveState = 0; // 0 waiting, 1 animating, 2 finished
    int hideOnFirstFrame = 1;
    char startCondition[100] = "";
    char startSound[100] = "";

    CGrave();
    void setup() override;
    void process(float dt) override;
    int render() override;
    void renderToBackground(int flag) override;
    // The model's box for the frame shown (limited to the model's frames; empty for a model without any).
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // Starts a waiting grave not yet drawn into the background; otherwise nothing.
    void start();

  private:
    int drawModel(); // at curFrame when its box is visible; answers whether it was
};
