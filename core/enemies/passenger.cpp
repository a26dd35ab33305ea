/*
 * Runs the change into a werewolf as a sequence led by the body's motion state: process asks for
 * state 1 when transformEvent holds, state 2 raises morphTime from 0 to 1, and at 1 the werewolf
 * joins the mission and the passenger is marked for deletion. The werewolf is made and both bodies
 * are bound to morph in setup, and render blends them by morphTime. While ownsWerewolf is 1 the
 * destructor destroys the werewolf; clearing it at the hand-over passes that duty on.
 */
#include "core/enemies/passenger.h"

#include "core/actor/actor_type.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/character/enemy.h"
#include "core/enemies/werewolf.h"
#include "core/event/event_list.h"
#include "core/model/motion.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CPassenger, CNPC, 6)

namespace {

constexpr int kMaxMotionPasses = 64;
constexpr float kMorphSeconds = 2.0f;
constexpr float kProgressSlack = 1e-4f;

} // namespace

CPassenger::CPassenger() {
    modelInstance.setModelName("trainman.dfm");
}

CPassenger::~CPassenger() {
    if (werewolf && ownsWerewolf) destroyActor(werewolf);
}

void CPassenger::makeWerewolf() {
    werewolf = static_cast<CWerewolf*>(createActor("CWerewolf"));
    ownsWerewolf = 1;
    std::snprintf(werewolf->name, sizeof werewolf->name, "%s", nameOfWolf);
    werewolf->position = position;
    werewolf->setIndex = setIndex;
    werewolf->orient = orient;
    werewolf->updateOrientation();
    // Model name and size go in before the werewolf's own setup so that it works with them; the
    // "transform" motion is looked up afterwards in the finished body's motion list.
    werewolf->modelInstance.setModelName(wolfModelName);
    werewolf->sizeScale = wolfSize;
    werewolf->setup();
    CMotionList* list = werewolf->modelInstance.getMotionList();
    if (list) werewolf->modelInstance.setMotion(list->findMotion("transform", 1), 0.0f);
}

void CPassenger::setup() {
    CNPC::setup();
    if (!werewolf) makeWerewolf();
    // Both bodies are reset before morph takes them, so it is prepared from the reset poses and
    // not from whatever motion frame they were in; updatePose below then poses them again.
    for (CDeformableModelInstance* body : {&werewolf->modelInstance, &modelInstance}) {
        if (!body->modelPtr) continue;
        body->resetPose();
        body->buildBoneMatrices();
    }
    if (modelInstance.modelPtr && werewolf->modelInstance.modelPtr) {
        morph.setModelFromInstance(0, &modelInstance);
        morph.setModelFromInstance(1, &werewolf->modelInstance);
        morph.getReady();
    }
    morphTime = 0.0f;
    if (werewolf->modelInstance.modelPtr) werewolf->modelInstance.updatePose();
    if (modelInstance.modelPtr) modelInstance.updatePose();
}

void CPassenger::process(float dt) {
    // A finished morph does no more work here, which also keeps the hand-over from running twice.
    if (!(morphTime < 1.0f)) return;
    const bool animated = hasModel() && modelInstance.getMotionList();
    const int state = animated ? modelInstance.getCurrentMotion()->state : -1;
    if (state == 2) {
        // morphTime is a fraction, not seconds: a dt of 0.05 adds 0.025, so forty such frames
        // finish it. A rounded sum of 0.99995 lies within the slack and becomes 1.
        morphTime += dt / kMorphSeconds;
        // Two seconds of steps end the morph, whatever the rounding of their sum.
        if (morphTime >= 1.0f - kProgressSlack) morphTime = 1.0f;
        if (morphTime >= 1.0f && werewolf && ownsWerewolf) {
            gMissionActors->addActor(werewolf);
            ownsWerewolf = 0;
            gMissionActors->markActorToDelete(this, 1);
        }
    } else if (state != 1 && gEventList.testCondition(transformEvent)) {
        if (animated) modelInstance.setDesiredState(1, 1);
        if (transformWav[0]) {
            playSfx(transformWav);
            // Emptied after the first play, because this branch can be reached again on later
            // frames until motion state 1 has begun.
            transformWav[0] = 0;
        }
    }
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (animated) {
        float remaining = dt;
        // Each pass may end early at a signal and leave unused time in remaining, so the loop goes
        // on until it is spent. The pass limit ends the loop even if a motion keeps signalling
        // without using time.
        for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
            const int signal = modelInstance.advance(&remaining);
            if (signal) handleMotionEvent(signal);
        }
    }
    // In motion state 0 the passenger keeps its place whatever travel the motion holds. Otherwise
    // the werewolf is moved along while still owned, so it enters the mission where the passenger
    // stood.
    if (animated && modelInstance.getCurrentMotion()->state != 0) {
        position = position + localToWorldDir(modelInstance.rootMotion);
        if (werewolf && ownsWerewolf) werewolf->position = position;
    }
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (animated) modelInstance.applyMotion();
    animate(dt);
}

int CPassenger::render() {
    // A finished morph (the werewolf is in the mission now) draws nothing.
    if (morphTime >= 1.0f || poolMe) return 0;
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        if (morphTime == 0.0f || !werewolf) {
            drawModel();
        } else {
            morph.animateFromInstance(0, 0, &modelInstance);
            morph.animateFromInstance(1, 0, &werewolf->modelInstance);
            morph.render(morphTime);
        }
    }
    popTransform();
    return 1;
}

void CPassenger::archive() {
    CNPC::archive();
    const int version = loadedVersion;
    propString(transformEvent, sizeof transformEvent, "transformEvent");
    propString(wolfModelName, sizeof wolfModelName, "wolfModelName");
    propFloat(&morphTime, "morphTime");
    // Older data lacks the later fields, which then keep their defaults: version 3 reads the
    // model, motion state and wolfSize, but leaves nameOfWolf and transformWav as they were.
    if (version >= 2 && version <= 4) {
        propDeformableModel(&modelInstance, "modelName");
        propBodyMotionState(&modelInstance, "motion state");
    }
    if (version >= 3) propFloat(&wolfSize, "wolfSize");
    if (version >= 4) propString(nameOfWolf, sizeof nameOfWolf, "nameOfWolf");
    if (version >= 6) propString(transformWav, sizeof transformWav, "transformWav");
}
