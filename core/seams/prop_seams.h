// Stand-in for the mobster the hero's aim skips until the enemies land; the door, lever, flame, vehicle
// and destination are the real ones.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "sound/sfx_handle.h"

class CPathMap;

// A gangster enemy (stand-in: riding in a vehicle or not).
class CMobster : public CCharacter {
    DECLARE_ACTOR_TYPE(CMobster)
    ActorRef vehicle;
    int inVehicle = 0; // non-zero while it rides a vehicle
    void archive() override;
};

// --- Stand-in for the main hero until the puzzles issue lands: the crypt vessel. ---
class CCryptVessel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCryptVessel)
    CKeyFramedModelInstance model;
};
