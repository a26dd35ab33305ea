// CHostage: a townsperson the hero finds and leads home. It waits until the hero is near and its rescue
// condition holds, follows him, is left behind and picks up again, walks home along the way points once
// led close enough to its goal and sits (or, a child, stands) on its sit-down way point. It can be grabbed,
// struggle free, flee from whoever hurt it and die; each step of the rescue runs one of its script events.
// The deputy carries a shotgun and fires it when the script asks.
#pragma once

#include "core/character/npc.h"

class CHostage : public CNPC {
    DECLARE_ACTOR_TYPE(CHostage)

    // The hostage states (hostageState).
    enum { eWaiting, eFollowing, eLeftBehind, eGoingHome, eHome, eStandingHome };
    // The model kinds, from the model's name.
    enum { eBoy, eDeputy, eHickHo, ePreacher, eGirl, eHickDad, eOtherModel };

    int followState = 0;
    int hostageState = eWaiting;
    ActorRef goalWayPoint;
    float rescueDistance = 5.0f;
    char rescueCondition[kCharacterTextSize] = "true";
    char rescueEvent[32] = "";
    char heroFoundMeEvent[kCharacterTextSize] = "";
    char heroLeftMeEvent[kCharacterTextSize] = "";
    char heroCameBackEvent[kCharacterTextSize] = "";
    char goingToSitDownEvent[kCharacterTextSize] = "";
    char sitDownEvent[kCharacterTextSize] = "";
    int noShadowsWhenSaved = 0;
    char getEatenEvent[kCharacterTextSize] = "";
    ActorRef sitDownWayPoint;
    char damageSound[kCharacterTextSize] = "";
    char dieSound[kCharacterTextSize] = "";

    int modelKind = eHickDad;
    ActorRef nextWayPoint;
    ActorRef grabber;
    int grabType = 0;
    ActorRef threat;
    float fleeTimer = 0.0f;
    float stuckTime = 0.0f;
    float raiseWeight = 0.0f; // the deputy's shotgun raise, 0..1
    float aimWeight = 0.0f;
    SfxHandle damageHandle = 0;
    int headBone = -1;
    int upperArmBone = -1;
    // The deputy model's "gunup" motion, shared by every hostage.
    static int gunUpMotion;

    CHostage();

    void setup() override;
    void process(float dt) override;
    int render() override;
    void renderToBackground(int flag) override;
    void archive() override;
    int isFoe(CVantorActor* actor) override;
    int canBeGrabbed(CVantorActor*) override { return 1; }
    int startGettingGrabbed(CVantorActor* by, int type) override;
    int takeHit(SDamageInfo* damage) override;
    CXForm getCarryObjToBodyXForm(int hand) override;

  private:
    int motionState() const;
    void want(int state);
    void handleSignal(int signal);
    // The held/struggle, script-walk and dead steps: true when the state logic is skipped this step.
    bool specialSteps(float dt, bool* noCollision);
    // Running away from the threat: true while fleeing (the state logic does nothing else).
    bool flee(float dt);
    void stateLogic(float dt, CVector* homeStep);
    void sitDownStep(float dt, CVector* homeStep);
    void deputyGun(float dt);
    void deputyFire();
};
