// The door, lever, flame, vehicle and destination are the real ones.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/enemies/mobster.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "sound/sfx_handle.h"

class CPathMap;

// --- Stand-in for the main hero until the puzzles issue lands: the crypt vessel. ---
class CCryptVessel : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCryptVessel)
    CKeyFramedModelInstance model;
};
