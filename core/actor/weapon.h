// CWeapon: the abstract base of every weapon actor: its model, ammunition, fire delay, laser sight and the
// rigid box that tumbles it for a few seconds after a drop.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/point_light.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"

class CWeapon : public CVantorActor {
    DECLARE_ACTOR_TYPE(CWeapon)
    CKeyFramedModelInstance model;
    int weaponState = 0; // 0 stowed or lying free; other values belong to the weapon classes
    int weaponKind = 0;  // how a hero holds and uses the weapon
    int shotStyle = 0;
    int spareInt = 0; // set by the weapon classes; no reader here
    int piercing = 0; // a shot goes on through a character it hit
    float laserRange = 200.0f;
    int autoFire = 0;
    int canAttachLight = 1;
    int laserColour[3] = {255, 0, 0}; // a red below 0: no sight
    float fireDelay = 0.0f;           // seconds until the weapon may fire again
    ActorRef carriedByActor;
    CBox box; // simulates the weapon after a drop
    float mass = 5.0f;
    int ammoCount = 20;
    int ammoType = 0;
    float simTimer = 0.0f; // seconds of box simulation left
    int drawnThisFrame = 0;
    SPointLight lampLight; // the flashlight's glow while the action button is held

    CWeapon();
    ~CWeapon() override = default;

    void setup() override;
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void addedToInventory(CInventory* inventory) override { CVantorActor::addedToInventory(inventory); }
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* carrier) override { carriedByActor = carrier; }
    void dropped(const CVector* speed) override;
    CVantorActor* getCarrier() override { return carriedByActor.get(); }
    void archive() override;

    virtual void ejectShell() {}
    virtual void setWeaponState(int state) { weaponState = state; }
    // Model space: (0, the model box's top, its front).
    virtual CVector getMuzzlePoint();
    // 0 without ammunition; else one round is used and 1 answered.
    virtual int fire();
    // 1 when fireDelay is exactly zero.
    virtual int isReady() { return fireDelay == 0.0f ? 1 : 0; }
    virtual float getShotDamage() { return 0.0f; }
    virtual void drawLaserSight();
    // Places the shared flashlight at the muzzle (the hero classes call it while the light is wanted).
    virtual void aimFlashlight();

    // 1 while the dropped weapon still tumbles.
    int isSettling() const { return simTimer > 0.0f ? 1 : 0; }

  private:
    void fitBox();
};
