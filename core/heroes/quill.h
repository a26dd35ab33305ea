// CQuill: a companion hero who draws his weapons from his coat through upper-body layer actions, aims his
// right arm at a target of his own choosing (or where the player steers with manual aim) and starts with
// the vizier weapon, which calls the Vizier behind him.
#pragma once

#include "core/heroes/companion.h"

class CWeapon;

class CQuill : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CQuill)
    ActorRef heldWeapon;
    float aimPitch = 0.0f, aimYaw = 0.0f; // the right arm's aim relative to his body (radians)
    ActorRef aimTarget;
    int aimReady = 0;

    CQuill();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    int render() override;
    void resetInventory() override;
    int takeHit(SDamageInfo* damage) override;

    CWeapon* held() const;
    // He wants his weapon and holds the vizier weapon.
    bool vizierDrawn() const;
    bool busy();
    void weaponChange(float dt);
    void aim(float dt, bool busy);
    void blendLayerAndAimArm();
    // The held real weapon's world transform from his right hand.
    void placeHeldWeapon();
    float layerWeight() const;

  protected:
    void handleSignal(int signal) override;
    void hurtExtras() override;

  private:
    void quillControls();
    void quillScriptWalk();
    void quillAI(float dt);
};

extern const SCompanionTraits kQuillTraits;
bool isVizierWeapon(const CVantorActor* weapon);
// The layer state a weapon is held in: 0 for the vizier weapon (hands empty), 2 for any other.
int layerStateFor(const CVantorActor* weapon);
