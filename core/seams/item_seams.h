// Stand-ins for the item and weapon classes the inventory and its display know by name, until the items
// issues land (registering a class twice is fatal): each keeps a model instance as its first member and
// the fields others read, saved as properties of version 1, with one-line behaviours. The guns,
// ammunition and small pick-ups are the real ones of core/items, included here for this file's readers.
#pragma once

#include "core/actor/weapon.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/filmreel.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/items/trap.h"

// The weapon classes: the weapon base with nothing of their own but the light gun's charge.
#define MORVALE_STAND_IN_WEAPON(Class, Parent)                                                               \
    class Class : public Parent {                                                                            \
        DECLARE_ACTOR_TYPE(Class)                                                                            \
    };
MORVALE_STAND_IN_WEAPON(CCrossbow, CWeapon)
MORVALE_STAND_IN_WEAPON(CRifle, CWeapon)
MORVALE_STAND_IN_WEAPON(CFlameThrower, CWeapon)
MORVALE_STAND_IN_WEAPON(CMelee, CWeapon)
MORVALE_STAND_IN_WEAPON(CCross, CMelee)
MORVALE_STAND_IN_WEAPON(CSimpleCross, CMelee)
MORVALE_STAND_IN_WEAPON(CDynamite, CWeapon)
MORVALE_STAND_IN_WEAPON(CFlashlight, CWeapon)
#undef MORVALE_STAND_IN_WEAPON

class CLightGun : public CWeapon {
    DECLARE_ACTOR_TYPE(CLightGun)
    float charge = 1.0f; // 0..1, shown as a percentage
    int processCalls = 0;
    void process(float dt) override;
    void archive() override;
};

// A CRook hero plays his reload after the inventory reloaded his revolver (core/heroes/rook_weapons.cpp).
void seamRookBeginWeaponSwitch(CVantorActor* rook);

// --- Stand-ins for the main hero until the weapons issues land: the lantern, the shovel and the axe
// (weapon kinds 12, 7 and 8). ---
class CLantern : public CWeapon {
    DECLARE_ACTOR_TYPE(CLantern)
    CLantern() { weaponKind = 12; }
};
class CShovel : public CWeapon {
    DECLARE_ACTOR_TYPE(CShovel)
    CShovel() { weaponKind = 7; }
};
class CMeleeAxe : public CMelee {
    DECLARE_ACTOR_TYPE(CMeleeAxe)
    CMeleeAxe() { weaponKind = 8; }
};
