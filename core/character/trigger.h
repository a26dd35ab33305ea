// CTrigger: an invisible box or upright cylinder that watches for one kind of stimulus (a hero or named
// actor inside, the light level, the action button, a shot, a laser, a blast, damage, a moving actor,
// actors of given classes) and runs its on list every frame while on, its off list while off. Way and
// patrol points derive from it.
#pragma once

#include "core/actor/actor.h"

class CTrigger : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTrigger)
    float testRadius = 99999.9f;
    int triggerType = 0; // 0 level, 1 latch, 2 on-edge, 3 off-edge
    CVector triggerSize{5.0f, 9.0f, 5.0f};
    int triggerState = 0;
    int shape = 0; // 0 box, 1 upright cylinder
    int whoTriggers = 0;
    char actorTriggerName[80] = "nobody";
    char actorTriggerTypes[80] = "CVantorActor";
    int pressurePlate = 0;
    float lightMin = 0.25f;
    float lightMax = 1.0f;
    char onName[100] = "";
    char offName[100] = "";
    int previousStimulus = 0;
    // Set when the trigger is read from a saved game, which does not keep the previous stimulus: its first
    // stimulus is then taken as the previous one, so an edge it already made before the save is not made
    // again (a hero saved standing in an on-edge zone would set it off a second time).
    int previousStimulusUnknown = 0;
    int hitFlag = 0;
    int laserType = 1;
    float hitPoints = 100.0f;
    ActorRef hiliteActor;
    ActorRef triggeringActor;
    int autoAimAtMe = 1;
    char damageActorWildcard[100] = "";
    ActorRef namedActor; // looked up again once that actor is freed
    float damageCooldown = 0.0f;

    CTrigger();
    // Base set-up, then not drawn, out of collision unless shot, laser or hit points, no pending hit,
    // "none" event lists emptied, and skipped by the set when both lists are empty.
    void setup() override;
    // The stimulus of whoTriggers, the state rule of triggerType, then the on or off list.
    void process(float dt) override;
    int renderSecondPass() override { return 0; }
    CBoundingBox3D getLocalBox() override;
    // A box to ordinary rays for shot and hit-point triggers, to laser rays of laserType for laser ones.
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* points) override;
    float getActionDistance(CHero* hero, const CVector& point, CVantorActor** out) override;
    int processActionButton() override;
    // Beams pass on whole; a laser trigger notes a beam of its kind.
    void getParticleResponse(SLaserBeamParams* beam) override;
    void archive() override;

    // Whether the actor counts as inside (its box centre, or its feet on a pressure plate); 0 for none.
    // Fatal for a shape other than 0 or 1.
    int containsActor(CVantorActor* actor);
    void onShot();
    int acceptsDamageFrom(CVantorActor* attacker);
    // At most one hit a second; hit points never below 0.
    void takeDamage(float amount);

  private:
    int stimulus();
};
