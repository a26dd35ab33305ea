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
    // Nothing while carried; the held werewolf is let go once its death state is not 0; an open trap then
    // catches the first free werewolf whose cylinder meets its box.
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
