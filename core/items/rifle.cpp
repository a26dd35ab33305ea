/*
 * Ties CRifle to its base CWeapon in the actor type system.
 */
#include "core/items/rifle.h"

IMPLEMENT_ACTOR_TYPE(CRifle, CWeapon, 1)
