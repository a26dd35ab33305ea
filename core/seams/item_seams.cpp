#include "core/seams/item_seams.h"

#include "core/actor/inventory.h"
#include "core/actor/property_io.h"
#include "core/seams/hero_seams.h"
#include "platform/system.h"

#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CCrossbow, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CRifle, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CFlameThrower, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CMelee, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CCross, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CSimpleCross, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CDynamite, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CFlashlight, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CLightGun, CWeapon, 1)

void CLightGun::process(float dt) {
    ++processCalls;
    CWeapon::process(dt);
}

void CLightGun::archive() {
    CWeapon::archive();
    propFloat(&charge, "charge");
}

// --- Stand-ins for the main hero (see item_seams.h). ---
IMPLEMENT_ACTOR_TYPE(CLantern, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CShovel, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CMeleeAxe, CMelee, 1)
