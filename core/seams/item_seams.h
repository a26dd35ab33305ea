// Stand-ins for the item and weapon classes the inventory and its display know by name, until the items
// issues land (registering a class twice is fatal): each keeps a model instance as its first member and
// the fields others read, saved as properties of version 1, with one-line behaviours. The guns,
// ammunition and small pick-ups are the real ones of core/items, included here for this file's readers.
#pragma once

#include "core/actor/weapon.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/cross.h"
#include "core/items/crossbow.h"
#include "core/items/dynamite.h"
#include "core/items/filmreel.h"
#include "core/items/flame_thrower.h"
#include "core/items/gun.h"
#include "core/items/hand_lights.h"
#include "core/items/light_gun.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/items/trap.h"

// The weapon classes: the weapon base with nothing of their own.
#define MORVALE_STAND_IN_WEAPON(Class, Parent)                                                               \
    class Class : public Parent {                                                                            \
        DECLARE_ACTOR_TYPE(Class)                                                                            \
    };
MORVALE_STAND_IN_WEAPON(CRifle, CWeapon)
#undef MORVALE_STAND_IN_WEAPON
