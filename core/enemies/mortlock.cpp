/*
 * Each frame process advances the body's motion, takes the scripted walk's step from that motion,
 * moves and poses the body, and last tests morphEvent to start or advance the morph clock. While
 * morphing is 0 render draws the ordinary body; afterwards it animates both models held by morph
 * and blends them by that clock. The models are bound to morph in setup, so setup has to come
 * before the first morph is drawn.
 */
#include "core/enemies/mortlock.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/model/motion_controller.h"
#include "engine/render/renderer.h"

#include <algorithm>

IMPLEMENT_ACTOR_TYPE(CMortlock, CEnemy, 1)

namespace kit = monster_kit;

CMortlock::CMortlock() {
    modelInstance.setModelName("mortlock.dfm");
    morphModel.setModelName("question.kfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

// A morph read from a saved game goes on where it was; a condition that still holds does not restart it.
void CMortlock::setup() {
    CEnemy::setup();
    if (hasModel()) modelInstance.preCache();
    morphModel.preCache();
    if (hasModel()) {
        morph.setModelFromInstance(0, &modelInstance);
        morph.setModelFromKeyFramedModel(1, morphModel.getModelPtr(), 0);
        morph.getReady();
    }
    conditionHeld = morphing;
}

void CMortlock::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
    propInt(&morphing, "morphing");
    propFloat(&morphTimer, "morphTimer");
    propString(morphEvent, sizeof morphEvent, "morphEvent");
}

int CMortlock::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    // Bone 0 is the single target point, so aim follows the animated body rather than the actor's
    // origin.
    out[0] = modelInstance.getBonePosition(0);
    return 1;
}

void CMortlock::process(float dt) {
    if (!updateCommon(dt)) return;
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    // The walk's step is the walk motion's own forward travel this frame: walkToPoint replaces that travel
    // by its step, and the step is kept, so a script can walk the mortlock (a step of 0 never moved it).
    CCharacter::moveStep = std::max(modelInstance.rootMotion.z, 0.0f);
    setTurnRate(dt * speed);
    if (processWalkTo(dt)) {
        if (walkState == 3 && gConsole) gConsole->printf("%s confused while walking to scriptDest!\n", name);
        // Walk modes 1 and 2 share motion state 1, so a scripted run looks like the walk; any
        // other mode, the confused 3 included, stands in state 0.
        kit::wantState(this, walkState == 1 || walkState == 2 ? 1 : 0);
    }
    kit::countAttackDelay(this, dt);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
    const int holds = gEventList.testCondition(morphEvent) ? 1 : 0;
    // Only a change from false to true restarts the clock. If the condition turns false midway the
    // morph still finishes, because nothing here clears morphing; turning true again starts it
    // over from 0.
    if (holds && !conditionHeld) {
        morphTimer = 0.0f;
        morphing = 1;
    }
    conditionHeld = holds;
    // The cap keeps the weight render passes on, morphTimer / 4, at 1 or below: 1 second gives
    // 0.25, and 4 seconds or more gives 1, so the finished model stays on view.
    if (morphing) morphTimer = std::min(morphTimer + dt, kMorphSeconds);
}

int CMortlock::render() {
    if (!morphing) return CEnemy::render();
    // Cleared for view 0 alone, so a later view that culls the body still answers 1 when an
    // earlier one drew it.
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (drawnIntoBackground) return 0;
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        morph.animateFromInstance(0, 0, &modelInstance);
        morph.animateFromKeyFramedModel(1, 0, morphModel.getModelPtr(), 0);
        morph.render(morphTimer / kMorphSeconds);
    }
    popTransform();
    if (!gRenderer->isShadowMode() && (gShowMotionInfo || gGameState->characterDebug) && hasModel() &&
        modelInstance.getMotionList()) {
        modelInstance.drawDebugInfo(this);
        drawTargetPoints();
    }
    return renderedThisFrame;
}

int CMortlock::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    hitPoints -= damage->amount;
    // Exactly 0 already counts as death: 10 points less a damage of 10 asks for state 7, while 10
    // less 4 leaves 6 and asks for a random hurt state.
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        kit::wantState(this, 7);
    } else {
        kit::wantState(this, randomInt(4, 6));
    }
    return CEnemy::takeHit(damage);
}
