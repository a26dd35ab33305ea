/*
 * Runs a test walker's frame in a fixed order: shared update, scripted walk, motion, gravity, one
 * collision move, then turn and pose. The gathered motion is zeroed after the move, so no step
 * counts twice.
 */
#include "tests/core/character/test_character.h"

IMPLEMENT_ACTOR_TYPE(CTestWalker, CCharacter, 1)
IMPLEMENT_ACTOR_TYPE(CTestCarriedProp, CVantorActor, 1)

void CTestWalker::process(float dt) {
    ++frames;
    if (!updateCommon(dt)) return;
    processWalkTo(dt);
    if (hasModel() && modelInstance.getMotionList()) {
        modelInstance.rootMotion = CVector(0, 0, 0);
        float remaining = dt;
        // A pass may stop early at a motion signal, so the rest of the time is used up in further
        // passes, 20 at most.
        for (int pass = 0; pass < 20 && remaining > 0.0f; ++pass) {
            const int signal = modelInstance.advance(&remaining);
            if (signal > 0 && signal < 100) handleMotionEvent(signal);
        }
        moveStep = modelInstance.rootMotion.z;
    }
    setTurnRate(dt);
    applyGravity(dt);
    moveWithCollision(speedVector * dt + pendingMove + modelInstance.rootMotion);
    pendingMove = CVector(0, 0, 0);
    modelInstance.rootMotion = CVector(0, 0, 0);
    applyPendingTurn();
    if (hasModel() && modelInstance.getMotionList()) modelInstance.applyMotion();
    updateLookAt(dt, 0);
    animate(dt);
}
