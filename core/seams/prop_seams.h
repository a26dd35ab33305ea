// Stand-ins for the props the characters and heroes use until the items, props and enemies land: the
// place a carried object goes and the mobster the hero's aim skips. The door, lever, flame and
// vehicle are the real ones. The items and enemies issues replace this file.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "sound/sfx_handle.h"

class CPathMap;

// An invisible marker where an actor, or any actor of a class expression, is to be placed.
class CActorDestination : public CVantorActor {
    DECLARE_ACTOR_TYPE(CActorDestination)
    ActorRef destActor;
    char destClass[40] = "";
    int arrived = 0;
    char whatEvent[100] = "none";
    int persistantEventFlag = 1;
    int firstFrame = 1;

    // 0 while arrived. With no destClass: whether the actor is destActor; else whether it matches
    // destClass (it then becomes destActor).
    int accepts(CVantorActor* actor);
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};

// A gangster enemy (stand-in: riding in a vehicle or not).
class CMobster : public CCharacter {
    DECLARE_ACTOR_TYPE(CMobster)
    ActorRef vehicle;
    int inVehicle = 0; // non-zero while it rides a vehicle
    void archive() override;
};
