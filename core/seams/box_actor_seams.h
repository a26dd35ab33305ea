// Stand-ins for the placed box prop and the fly swarm until the items issue builds them (it deletes this
// file whole): each registered under its name with its fields, defaults and property exchange, without
// behaviour of its own.
#pragma once

#include "core/actor/actor.h"
#include "core/model/box.h"
#include "core/model/keyframed_manager.h"
#include "sound/sfx_handle.h"

// What the item stand-ins answer to canBePickedUpBy: 2 to a hero, 0 to anyone else.
int standInPickUpKind(CVantorActor* actor);

class CBoxActor : public CVantorActor {
    DECLARE_ACTOR_TYPE(CBoxActor)
    // A pickupType of 3 lets anyone carry it (the skeleton's stick); else the stand-in's answer.
    int canBePickedUpBy(CVantorActor* actor) override { return pickupType == 3 ? 3 : standInPickUpKind(actor); }
    void pickedUp(CVantorActor* carrier) override { carriedByActor = carrier; }
    void dropped(const CVector*) override { carriedByActor = ActorRef(); }
    CVantorActor* getCarrier() override { return carriedByActor.get(); }
    CKeyFramedModelInstance model;
    char loopWavName[20] = "";
    char collisionWavName[20] = "";
    SfxHandle loopSfxHandle = 0;
    CVector rpm{0, 0, 0};
    float fps = 20.0f;
    float frame = 0.0f;
    int pickupType = 0;
    ActorRef carriedByActor;
    int canBePushed = 0;
    ActorRef pushedByActor;
    ActorRef constrainExtentsActor;
    SfxHandle pushSfxHandle = 0;
    char pushSound[100] = "";
    float weightInPounds = 0.0f;
    CBox simBox;
    int simBoxState = -1; // -1 not set up
    int groundType = 0;
    int plotInShadowFlag = 1;
    int collisionFlag = 1;
    int dontUseNormals = 0;
    char useEvent[100] = ""; // a persistent event name
    int allowedMeleeAttackTypes = 0;
    int blockVirtualDirectorFlag = 0;
    CVector camOrient{0, 0, 0};

    CBoxActor() { model.setModelName("question.kfm"); }
    void archive() override;
};

class CFlies : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFlies)
    CVector boxSize{5.0f, 5.0f, 5.0f};
    int count = 20;
    ActorRef followActor;
    int gatherCount = 0;
    float gatherTimer = 0.0f;
    float gatherTime = 0.0f;
    int visible = 1;
    int setupCalls = 0; // how many times setup ran

    void setup() override;
    void archive() override;
};
