// The small pick-ups a hero carries and uses from the inventory: health items (red sparkle), keys (a
// pulsing point light), batteries (which know their carrier), the gas mask (worn or not) and goggles.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/point_light.h"
#include "core/model/keyframed_manager.h"

class CHealthItem : public CVantorActor {
    DECLARE_ACTOR_TYPE(CHealthItem)
    CKeyFramedModelInstance model;
    int useCount = 1;
    float hpRestored = 50.0f;
    float sparkleTimer = 0.25f;

    CHealthItem();
    void setup() override;
    // Its first particle system, then a red sparkle drifting up every 0.2 s (the first after 0.25 s).
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;

    // Gives the character hpRestored hit points (at most 100) and uses one charge: the charges left. With
    // none left, nothing changes and the count is answered.
    int use(CVantorActor* character);
};

class CKeyActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CKeyActor)
    CKeyFramedModelInstance model;
    int keyMask = 1; // the lock bits it opens
    float glowPhase = 0.0f;
    SPointLight glowLight;

    CKeyActor();
    void setup() override;
    // The light pulses once every 2 s between 8192 and 24576 at the key, radius 1, lit for this frame.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;
};

class CBattery : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBattery)
    CKeyFramedModelInstance model;
    ActorRef carrier;                                  // who holds it, between pickedUp and dropped
    float rechargeTime = 30.0f, dischargeTime = 30.0f; // seconds

    CBattery();
    void setup() override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* by) override { carrier = by; }
    void dropped(const CVector*) override { carrier = nullptr; }
    CVantorActor* getCarrier() override { return carrier; }
    void archive() override;
};

// The gas mask and the goggles: a model that blocks movement and rays.
class CWearable : public CVantorActor {
  public:
    CKeyFramedModelInstance model;
    void setup() override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;
};

class CGasMask : public CWearable {
    DECLARE_ACTOR_TYPE(CGasMask)
    int worn = 0; // toggled by the inventory's select; read by "isWearingGasMask"
    CGasMask();
};

class CGoggles : public CWearable {
    DECLARE_ACTOR_TYPE(CGoggles)
    CGoggles();
};
