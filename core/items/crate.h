// CCrate: a solid box that stands on the floor, rides the platform or vehicle it was put on, can be
// carried by the hero, and blows up once when shot or struck.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CCrate : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCrate)
    CKeyFramedModelInstance model;   // "question.kfm"
    ActorRef carrier;                // the character carrying it
    float footRadius = 0.0f;         // the floor test's radius
    ActorRef lastPlatform;           // the actor it rides
    CVector cachedPosition{-9999.9f, -9999.9f, -9999.9f};
    CVector cachedOrientation{-9999.9f, -9999.9f, -9999.9f};
    float cachedFloor = 9999.9f;

    CCrate();
    void setup() override;
    // Carried: nothing; else the pending platform motion, the floor (found again only after a move) and
    // riding on top of lastPlatform's box.
    void process(float dt) override;
    int render() override;
    void renderToBackground(int) override {}
    // The model's box of frame 0 (empty for a model without frames).
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override;
    int getTargetPoints(CVector* points) override;
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* by) override { carrier = by; }
    // Lands upright, keeping its heading.
    void dropped(const CVector*) override;
    CVantorActor* getCarrier() override { return carrier; }
    void archive() override;

    // Blows up (once): an explosion on top of the crate, then the mission's delete queue.
    void explode();
};

// The actor as a crate: a CCrate (or a class built on it) by its class record; null otherwise.
CCrate* asCrate(CVantorActor* actor);
