// CTeleport and CTeleportDest: a region that warps the local hero to a destination marker (its position
// and set) every frame he stands inside it, and the marker itself.
#pragma once

#include "core/actor/actor.h"

class CTeleportDest : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTeleportDest)
    CBoundingBox3D getLocalBox() override { return {{-7.0f, -1.0f, -7.0f}, {7.0f, 8.0f, 7.0f}}; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
};

class CTeleport : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTeleport)
    CVector size{5.0f, 9.0f, 5.0f};
    ActorRef destination;
    // Queues the local hero's warp while he is inside the region (bounds included) and a destination is set.
    void process(float dt) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};
