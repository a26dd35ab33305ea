// CRifle, a long gun of the weapon group 1 (with the shotgun, crossbow, tommy gun and elephant gun). The
// rifle has no behaviour of its own: it is the weapon base under its own class name.
#pragma once

#include "core/actor/weapon.h"

class CRifle : public CWeapon {
    DECLARE_ACTOR_TYPE(CRifle)
};
