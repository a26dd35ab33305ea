// CAmmo, a handful of ammunition for one weapon class that sparkles where it lies until a hero takes it,
// and CAmmoBox, a bag a hero opens (driving its opening frame) and empties into the inventory.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CInventory;

constexpr int kWeaponClassNameSize = 64;

class CAmmo : public CVantorActor {
    DECLARE_ACTOR_TYPE(CAmmo)
    CKeyFramedModelInstance model;
    char weaponClassName[kWeaponClassNameSize] = "CGun";
    int ammoCount = 1;
    int ammoType = 0; // 1 holy, 2 wood, 3 silver, 4 gold, 5 fire, 6 no damage, 7 lithium, 8 mercury
    float sparkleTimer = 0.25f;

    CAmmo();
    // Binds the model, then the base.
    void setup() override;
    // A white sparkle 0.25 s after creation, then one every 0.1 s.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;

    // Copies the class name (cut to the field; the field itself may be passed) and shows that class's
    // ammunition model (chosen by exact name and by ammoType; other names keep the model), bound at once.
    void setWeaponClass(const char* className);
    void setCount(int count) { ammoCount = count; }
    // 1 when a unit was taken: ammoCount above 0 and the character carries a revolver. The caller then
    // fills the revolver.
    int takeRoundForGun(CVantorActor* character);
};

class CAmmoBox : public CVantorActor {
    DECLARE_ACTOR_TYPE(CAmmoBox)
    CKeyFramedModelInstance model; // its frames show the bag opening
    char weaponClassName[kWeaponClassNameSize] = "CGun";
    int ammoCount = 20;
    int ammoType = 0;
    float openPct = 0.0f; // 0 closed .. 1 open
    ActorRef item;        // given instead of ammunition when set; dropped when that actor is freed
    int hasCollision = 0;
    char openSound[32] = "";
    int openSoundPlayed = 0;

    CAmmoBox();
    // Binds the model, the base, and re-arms the open sound.
    void setup() override;
    void process(float) override {}
    // The model at openFrame.
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override;
    // 1 (the hero opens it) while ammoCount is not 0 and the actor is a hero; else 0.
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;

    // Called by the opening hero each frame: stores the fraction, prints it, and plays the open sound on
    // the first call since setup.
    void setOpenPct(float fraction);
    // The model frame that shows openPct: (frame count - 1) x openPct, openPct clamped into 0..1 and not a
    // number taken as 0. The model must be bound.
    float openFrame();
    // Hands the item, or new ammunition of the bag's count and type, to the inventory: the result of its
    // addItem. A refused item stays in the bag; refused ammunition is destroyed and the count stays.
    int giveContents(CInventory* inventory);
};
