// CVizier: a hero who is absent until summoned, by a mission condition or by a character drawing the
// vizier weapon; he then floats two units behind that character, strikes enemies with lightning when the
// weapon fires, and is drawn translucent in the second pass, fading in and out. Nothing collides with him
// and he cannot be hurt. CVizierWeapon: the weapon that commands him.
#pragma once

#include "core/actor/weapon.h"
#include "core/heroes/companion.h"

class CVizier : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CVizier)
    char summonEvent[100] = "none";
    char goAwayEvent[100] = "none";
    ActorRef summoner;
    int attackStarted = 0;
    CVector leftTrailPoint{0, 0, 0};
    CVector rightTrailPoint{0, 0, 0};
    int summoned = 0;
    int shellVisible = 0;

    // The spinning shell every Vizier draws, and its angle (every Vizier adds his frame time).
    static CKeyFramedModelInstance& shell();
    static float spinAngle;

    CVizier();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    int render() override { return 0; }
    int renderSecondPass() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int isFoe(CVantorActor*) override { return 0; }
    void setWeaponDrawn(int) override {}
    int isWeaponDrawn() override { return 0; }
    int takeHit(SDamageInfo* damage) override;
    void archive() override;

    // Comes for the actor (not a dying or dead character, and only when he serves nobody).
    void summon(CVantorActor* actor);
    // Leaves when the actor is his summoner.
    void dismiss(CVantorActor* actor);
    // The strike of the attack motion: the nearest enemy struck with lightning.
    void attack();
    // The shade he is drawn with now (0..65000).
    int fadeShade() const;

  protected:
    void handleSignal(int signal) override;

  private:
    void followSummoner();
    void vizierControls();
    void layTrails();
    CVector handWorld(int which) const;
};

class CVizierWeapon : public CWeapon {
    DECLARE_ACTOR_TYPE(CVizierWeapon)
    TActorRef<CVizier> vizier; // not saved: found again when needed

    CVizierWeapon();
    void setup() override;
    void process(float dt) override;
    void setWeaponState(int state) override;
    int fire() override;
    int isReady() override;
    void drawLaserSight() override {}
    // The first Vizier of the set, else a new one added to the mission at the weapon's place.
    CVizier* findVizier();
};

extern const SCompanionTraits kVizierTraits;
constexpr int kVizierWeaponKind = 9;
constexpr float kVizierBehind = 2.0f;
constexpr float kVizierStrike = 100.0f;
constexpr int kVizierFullShade = 65000;
