// Stand-in for the fly swarm until the items issue builds it (it deletes this file whole): registered
// under its name with its fields, defaults and property exchange, without behaviour of its own.
#pragma once

#include "core/actor/actor.h"

// What the item stand-ins answer to canBePickedUpBy: 2 to a hero, 0 to anyone else.
int standInPickUpKind(CVantorActor* actor);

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
