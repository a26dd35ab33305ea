// CBarrier, an invisible wall that stops the movement of every actor or only of listed classes and can
// close the path grid; CBackgroundActor, a static model drawn only into the pre-rendered background.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CBarrier : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBarrier)
    CVector size{5.0f, 5.0f, 5.0f};
    int addToPathGrid = 1;
    char effectClassNameList[200] = ""; // a class expression; empty stops every actor

    // Drawable with a second pass that draws nothing.
    void setup() override;
    int renderSecondPass() override { return 0; }
    CBoundingBox3D getLocalBox() override;
    // Movement and floor queries (kind 0) only: a box for every actor, or with a class list only while the
    // set processes an actor of those classes. Rays and lasers pass through.
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    // Closes the barrier's box in the path grid when addToPathGrid is set.
    void onSetChanged() override;
    void archive() override;
};

class CBackgroundActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBackgroundActor)
    int castShadowsFlag = 1;
    CKeyFramedModelInstance model;
    int collideWithMe = 0;
    int groundType = 0; // GroundType

    CBackgroundActor();
    // Left out of collision and ray queries unless collideWithMe is set.
    void setup() override;
    int render() override { return 0; }
    // With a non-zero flag, and in shadow mode only with castShadowsFlag, draws the model.
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    void archive() override;
};
