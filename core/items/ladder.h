// CLadder: a ladder heroes climb (they read its box, its height and its ground type), drawn from a model
// or, without one, a sized box; it can ride another actor, keeping its place relative to it.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CLadder : public CVantorActor {
    DECLARE_ACTOR_TYPE(CLadder)
    CKeyFramedModelInstance model;
    CVector ladderSize{2.0f, 10.0f, 0.0f};
    ActorRef masterActor;
    CVector offsetPos{0, 0, 0}; // the ladder's transform relative to masterActor
    CVector offsetAngles{0, 0, 0};
    int groundType = 0;

    CLadder();
    // Binds the model and takes the offset from the master again (it may have been read after the ladder).
    void setup() override;
    // Follows masterActor by the offset.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override;
    int getGroundType() override { return groundType; }
    void archive() override;

    // The offset from where the ladder and its master stand now (nothing without a master).
    void takeOffset();

  private:
    bool hasFrames() const;
};
