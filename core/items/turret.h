// CTurret: a placed machine gun on a tripod. While its condition holds it powers up, tracks moving targets
// of allowed classes in its guard zone (a trigger's box) and fires shot traces at them; with the zone empty
// it sweeps random points of the zone, and when the condition fails it powers down back home. A hero may
// sit at it and aim it by hand.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CTrigger;

constexpr int kTurretEventSize = 100;
constexpr int kTurretVictimTypesSize = 200;

class CTurret : public CWeapon {
    DECLARE_ACTOR_TYPE(CTurret)
    CVector homeOrient{0, 0, 0}; // rest orientation, also the tripod's
    CKeyFramedModelInstance tripodModel;
    int state = 0; // 0 idle, 1 powering up, 2 tracking, 3 searching, 4 powering down
    char activateEvent[kTurretEventSize] = "";
    float chargeTime = 3.0f;
    float patrolTime = 6.0f;
    float powerDownTime = 3.0f;
    float fireDelayTime = 0.2f;
    float rotateDegPerSec = 30.0f;
    float timer = 0.0f;
    ActorRef guardZoneTriggerPtr; // only a CTrigger counts as a zone
    char allowedVictimTypes[kTurretVictimTypesSize] = "CCharacter";
    CVector patrolPoint{0, 0, 1};
    int canManualAim = 0;
    ActorRef aimOperator; // the hero aiming by hand (not saved)
    CVector muzzlePoint{0, 0, 0};
    float burstTimer = 0.0f; // 1 s after each tracked shot: the burst sound and fire go on
    int shotCounter = 0;     // frames the burst sound continues; each shot sets 2
    SfxHandle loopSfx = 0;
    SfxHandle animSfx = 0;

    CTurret();
    // Stops the burst and power sounds.
    ~CTurret() override;

    // Binds the tripod, the weapon base's set-up, then the muzzle vertex of the head's last frame.
    void setup() override;
    // The turret's own frame (the weapon base's does not run).
    void process(float dt) override;
    int render() override;
    // The head's box at its frame grown to hold the tripod, turned from its home orientation.
    CBoundingBox3D getLocalBox() override;
    // 0 unless the developer cheat is on (then the weapon base's rule).
    int canBePickedUpBy(CVantorActor* actor) override;
    void getManualAimInfo(SManualAimInfo* info) override;
    // 0 when someone sits there already.
    int startManualAim(CVantorActor* hero) override;
    // The draw flag set: cleared, 0 (the hero leaves). Else the turret takes the orientation, fires while
    // the fire flag is set (every such frame: no fire delay here) and answers 1.
    int updateManualAim(const CVector& orientation, const SPlayerControls* controls) override;
    void stopManualAim(CVantorActor* hero) override;
    void archive() override;
    CVector getMuzzlePoint() override { return muzzlePoint; }
    // One shot trace along the head's axis; always 1 (no ammunition is spent).
    int fire() override;
    float getShotDamage() override;

    // The head model's frame fraction of the state (0..1); a state outside 0..4 is fatal.
    float getCurFrame();
    // The guard zone when its reference names a trigger.
    CTrigger* guardZone() const;

  private:
    void track(float dt);
    void search(float dt);
    // One frame's turn toward a world point over the step time; 1 when on target.
    int turnToward(const CVector& point, float stepTime);
    void restartAnimSound();
};
