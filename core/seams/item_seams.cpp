/*
 * Registers CRifle as an actor type whose parent is CWeapon.
 */
#include "core/seams/item_seams.h"

#include "core/actor/inventory.h"
#include "core/actor/property_io.h"
#include "core/seams/hero_seams.h"
#include "platform/system.h"

#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CRifle, CWeapon, 1)
