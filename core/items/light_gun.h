// CLightGun: a flash weapon against creatures of the dark. It charges from the carrier's batteries under a
// rising whine, throws the hero's flashlight light from its muzzle while drawn, and at full charge a pull
// discharges it: shot triggers along the beam are told, and the light-sensitive creatures inside the
// light's cone and in sight of the muzzle are hurt. The flash (spark filter, lightning, cones and sparks)
// lasts one frame.
#pragma once

#include "core/actor/weapon.h"
#include "sound/sfx_handle.h"

class CCharacter;

class CLightGun : public CWeapon {
    DECLARE_ACTOR_TYPE(CLightGun)
    int firedThisFrame = 0;      // set by a discharge, cleared at the end of the next process
    SfxHandle chargeSfx = 0;     // the charging whine
    float charge = 2.0f;         // 2.0 is full
    float chargeFraction = 1.0f; // charge / 2.0, as the display shows it
    int flashPending = 0;        // set by a discharge, drawn by the next drawLaserSight
    float beamLength = 32.0f;    // the last discharge's beam

    CLightGun();
    // Stops the whine.
    ~CLightGun() override;
    // The base, then the charge by the batteries; while drawn the whine and the gun's light (with the
    // discharge's flash the frame after one).
    void process(float dt) override;
    // Model space: (0, the model box's top - 0.3, its front).
    CVector getMuzzlePoint() override;
    // 0 unless full; else the discharge and 1 (also with ammoCount 0: a charge weapon). A character that
    // ignores shots first on the beam refuses it: 0, the charge back.
    int fire() override;
    // 0 with ammunition type 6, else a fresh randomFloat(15, 35).
    float getShotDamage() override;
    // The discharge's cones and sparks once after a discharge, else the base sight; nothing in shadow mode.
    void drawLaserSight() override;

    // Seconds from empty to full for this gun: by the carrying hero's batteries, else the local hero's,
    // else 2.0.
    float fullChargeTime();
    // Whether the light-sensitive creature is hurt by a discharge: 1 group A (full damage), 2 group B (0.1
    // when it does not ignore shots), 0 neither.
    static int lightGroup(CCharacter* character);

  private:
    void aimLight();
    CVantorActor* heroNearby();
};

// Whether a box (actor space min and max, placed at position and angles) lies at least in part inside the
// view pyramid of a light (its position, orientation and field of view: half-width 18 / fov of the depth).
bool isBoxInLightView(const CVector& lightPosition, const CMatrix& lightOrientation, float fieldOfView,
                      const CVector& position, const CVector& angles, const CVector& boxMin,
                      const CVector& boxMax);
