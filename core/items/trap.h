// CTrap, a bear trap the hero carries and sets down: a werewolf that steps into the open trap is caught,
// struck and chained to it until it dies.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CTrap : public CVantorActor {
    DECLARE_ACTOR_TYPE(CTrap)
    CKeyFramedModelInstance model; // frame 0 open, frame 3 shut
    ActorRef carrier;
    ActorRef wolfInTrap; // only a werewolf is held

    CTrap();
    void setup() override;
    // Nothing while carried; else the catch the enemies lend (lendTrapCatch).
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override; // the open trap's box (the base box while no model is bound)
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    int canBePickedUpBy(CVantorActor* actor) override;
    void pickedUp(CVantorActor* by) override { carrier = by; }
    void dropped(const CVector*) override { carrier = nullptr; }
    CVantorActor* getCarrier() override { return carrier; }
    void archive() override;
};

// The catch of a trap on the ground, which the werewolf lends at start-up: the held werewolf is let go once
// its death state is not 0; an open trap then catches the first free werewolf whose cylinder meets its box.
// Null (the default until then) lets go of what the trap held and catches nothing. Answers the catch it
// replaces.
using TrapCatch = void (*)(CTrap* trap);
TrapCatch lendTrapCatch(TrapCatch catchStep);
