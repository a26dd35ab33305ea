// CBoxcar: a companion hero who punches in a combination of three blows and can pick up a tommy gun from
// the floor, carry it in his right hand, fire it and raise or lower it with the look keys.
#pragma once

#include "core/heroes/companion.h"
#include "sound/sfx_handle.h"

class CBoxcar : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CBoxcar)
    int punchCombo = 0; // 0..4: the place in the combination
    SfxHandle missSfx = 0;
    SfxHandle hurtSfx = 0;
    int holdingGun = 0;
    ActorRef gunToPickUp;
    float gunAimBlend = 0.0f;
    float gunAimPitch = 0.0f; // radians, -pi/4..pi/4

    CBoxcar();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    // Only hand 1 (the right) carries: the tommy gun's place relative to the body.
    CXForm getCarryObjToBodyXForm(int hand) override;

    // The nearest free tommy gun around the reach point: he slides onto it and the pick-up motion starts;
    // 0 when there is none.
    int pickUpGun();
    // The drop motion when he holds the gun; 0 when he holds nothing.
    int dropGun();
    // A blow of 90..130 at the hand bone's point to every other character in reach; the punch sound when
    // one was hit.
    void punch(int handBone);

    // The gun-holding pose blended in, and the gun's pitch (run each frame while he holds the gun).
    void poseGunAim(float dt);

  protected:
    void handleSignal(int signal) override;
    int restingState() override;
    int attackState(int wanted) override;
    void onNewControlState(int state) override;
    bool keepsMoveAfterMoving() const override { return true; }
    void afterHeadLook(float dt) override;
    void beforeHit() override;
    void deathBeforeFlies() override;
    void deathAfterFlies() override;
    void hurtExtras() override;
};

extern const SCompanionTraits kBoxcarTraits;
