// Stand-in for the mobster the hero's aim skips until the enemies land; the door, lever, flame, vehicle
// and destination are the real ones.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/seams/box_actor_seams.h"
#include "sound/sfx_handle.h"

class CPathMap;

// A gangster enemy (stand-in: riding in a vehicle or not).
class CMobster : public CCharacter {
    DECLARE_ACTOR_TYPE(CMobster)
    ActorRef vehicle;
    int inVehicle = 0; // non-zero while it rides a vehicle
    void archive() override;
};

// --- Stand-ins for the main hero until the fire and boxactor issues land: the crate, the light actor
// and the crypt vessel. ---
class CCrate : public CBoxActor {
    DECLARE_ACTOR_TYPE(CCrate)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor) ? 4 : 0; }
};

class CLightActor : public CBoxActor {
    DECLARE_ACTOR_TYPE(CLightActor)
    int on = 0;
    int lightType = 1; // 1 the flashlight model, 2 the lantern model, 3 another light
    void archive() override;
};

class CCryptVessel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCryptVessel)
    CKeyFramedModelInstance model;
};
