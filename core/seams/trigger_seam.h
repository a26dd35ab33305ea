// CTrigger stand-in: the trigger region's fields, defaults, archive at every version and the set-up
// steps its derived classes build on. The stimulus and state logic arrive with the props subsystem.
#pragma once

#include "core/actor/actor.h"

class CTrigger : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTrigger)
    float testRadius = 99999.9f;
    int triggerType = 0;
    CVector triggerSize{5.0f, 9.0f, 5.0f};
    int triggerState = 0;
    int shape = 0;
    int whoTriggers = 0;
    char actorTriggerName[80] = "nobody";
    char actorTriggerTypes[80] = "CVantorActor";
    int pressurePlate = 0;
    float lightMin = 0.25f;
    float lightMax = 1.0f;
    char onName[100] = "";
    char offName[100] = "";
    int previousStimulus = 0;
    int hitFlag = 0;
    int laserType = 1;
    float hitPoints = 100.0f;
    ActorRef hiliteActor;
    CVantorActor* triggeringActor = nullptr;
    int autoAimAtMe = 1;
    char damageActorWildcard[100] = "";
    CVantorActor* namedActor = nullptr;
    float damageCooldown = 0.0f;

    CTrigger();
    // Base set-up, then not drawn, out of collision unless shot, laser or hit points, no pending hit,
    // "none" event lists emptied, and skipped by the set when both lists are empty.
    void setup() override;
    int renderSecondPass() override { return 0; }
    CBoundingBox3D getLocalBox() override;
    void archive() override;
};
