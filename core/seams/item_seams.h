// Stand-ins for the item and weapon classes the inventory and its display know by name, until the items
// issue lands (it deletes this file; registering a class twice is fatal): each keeps a model instance as
// its first member and the fields others read, saved as properties of version 1, with one-line behaviours.
#pragma once

#include "core/actor/weapon.h"
#include "core/items/filmreel.h"
#include "core/seams/box_actor_seams.h"

class CAmmo : public CVantorActor {
    DECLARE_ACTOR_TYPE(CAmmo)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CAmmo() { model.setModelName("bullets.kfm"); }
    char weaponClassName[40] = "CGun";
    int ammoCount = 6;
    int ammoType = 0;
    // Stores the weapon class (the stand-in keeps the model).
    void setWeaponClass(const char* className);
    // 1 when a round was taken: ammoCount was above 0 and the character's first inventory holds a CGun.
    int takeRoundForGun(CVantorActor* character);
    void archive() override;
};

class CKeyActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CKeyActor)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CKeyActor() { model.setModelName("key.kfm"); }
    int keyMask = 1; // -1 fits every lock
    void archive() override;
};

class CHealthItem : public CVantorActor {
    DECLARE_ACTOR_TYPE(CHealthItem)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CHealthItem() { model.setModelName("health.kfm"); }
    int useCount = 1;
    float hpRestored = 25.0f;
    // Restores hpRestored to the hero (at most 100), uses one charge and answers the charges left.
    int use(CVantorActor* hero);
    void archive() override;
};

class CGasMask : public CVantorActor {
    DECLARE_ACTOR_TYPE(CGasMask)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CGasMask() { model.setModelName("gasmask.kfm"); }
    int on = 0;
    void archive() override;
};

class CTrap : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTrap)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CTrap() { model.setModelName("trap.kfm"); }
    void archive() override;
};

class CBattery : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBattery)
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor); }
    CKeyFramedModelInstance model;
    CBattery() { model.setModelName("battery.kfm"); }
    float rechargeTime = 15.0f, dischargeTime = 500.0f; // seconds
    void archive() override;
};

// The weapon classes: the weapon base with nothing of their own but the light gun's charge.
#define MORVALE_STAND_IN_WEAPON(Class, Parent)                                                               \
    class Class : public Parent {                                                                            \
        DECLARE_ACTOR_TYPE(Class)                                                                            \
    };
MORVALE_STAND_IN_WEAPON(CGun, CWeapon)
MORVALE_STAND_IN_WEAPON(CShotgun, CWeapon)
MORVALE_STAND_IN_WEAPON(CCrossbow, CWeapon)
MORVALE_STAND_IN_WEAPON(CTommyGun, CWeapon)
MORVALE_STAND_IN_WEAPON(CElephantGun, CWeapon)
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

// A CRook hero starts its weapon switch after a reload from the inventory (stand-in: a "[seam]" trace).
void seamRookBeginWeaponSwitch(CVantorActor* rook);

// --- Stand-ins for the main hero until the guns issue lands: the ammunition bag, the lantern, the
// shovel and the axe (weapon kinds 12, 7 and 8). ---
class CAmmoBox : public CVantorActor {
    DECLARE_ACTOR_TYPE(CAmmoBox)
    CKeyFramedModelInstance model;
    float openPct = 0.0f;
    ActorRef item; // what the bag gives; none: a new CAmmo
    int openSoundPlayed = 0;
    CAmmoBox() { model.setModelName("ammobag.kfm"); }
    int canBePickedUpBy(CVantorActor* actor) override { return standInPickUpKind(actor) ? 1 : 0; }
    // How far the bag is open (0..1); the first call plays "bagopen.wav".
    void setOpenPct(float fraction);
    // The bag's item, or a new CAmmo, goes into the inventory.
    void giveContents(CInventory* inventory);
    void archive() override;
};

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
