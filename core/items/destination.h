// CActorDestination: an invisible marker where a given actor, or the first actor of a class expression, is
// expected; its event runs while (or when) that actor stands on it. Heroes place carried objects on the
// destinations that accept them.
#pragma once

#include "core/actor/actor.h"

class CActorDestination : public CVantorActor {
    DECLARE_ACTOR_TYPE(CActorDestination)
    ActorRef destActor;
    char destClass[40] = "";
    int arrived = 0;
    char whatEvent[100] = "none";
    int persistantEventFlag = 1;
    int firstFrame = 1;
    // Hidden; arrived cleared, firstFrame set.
    void setup() override;
    // The first frame's search for an actor already on the marker, then arrival within 0.25 per axis.
    void process(float dt) override;
    int renderSecondPass() override { return 0; }
    // destActor's box when there is one, else a two-unit column.
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // 0 while arrived. With no destClass: whether the actor is destActor; else whether it matches destClass
    // (it then becomes destActor).
    int accepts(CVantorActor* actor);
};
