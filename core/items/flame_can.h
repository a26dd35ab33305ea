// CFlameCan: a fuel can (or any model) that catches fire when shot, blasted or when its condition holds,
// burns with a flame on its top for a set time and then explodes.
#pragma once

#include "core/actor/actor.h"
#include "core/items/flame.h"
#include "core/model/keyframed_manager.h"

class CFlameCan : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFlameCan)
    CKeyFramedModelInstance model; // "question.kfm"
    int onFire = 0;
    float timeToExplode = 10.0f; // seconds of burning left
    char onFireCondition[100] = "none";
    CFlame flame; // embedded: never set up, never in the mission
    int visible = 0;

    CFlameCan();
    // The flame stands on top of the can, as wide and deep as the can's box and at least twice as tall as
    // wide, without light; out unless the can was saved burning.
    void setup() override;
    // The condition, then while burning the flame and the fuse; the explosion when the fuse ends.
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    // The model's box of frame 0 (empty for a model without frames).
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    int getTargetPoints(CVector* points) override;
    void archive() override;

    // Sets the can on fire with five sparks each call; the fuse runs on from where it is.
    void ignite();
};

// The actor as a flame can (by its class record, as asGlass); null otherwise.
CFlameCan* asFlameCan(CVantorActor* actor);
