/*
 * Updates a companion hero that follows and moves but has no attack of its own: without an
 * attackState override, fire with the weapon drawn is just cleared. process advances the motion
 * before runAI, so the AI judges the state this frame's motion has reached, and controlStep then
 * uses the controls it filled. setup must run first to fill the bone table.
 */
#include "core/heroes/commodore.h"

IMPLEMENT_ACTOR_TYPE(CCommodore, CHero, 1)

namespace {
int gCommodoreBones[kCompanionMaxBones];
} // namespace

// Ready is -1, so he rests in stand even with the weapon drawn.
const SCompanionTraits kCommodoreTraits = {"commodore.dfm",
                                           0,
                                           1,
                                           2,
                                           3,
                                           -1,
                                           4,
                                           4,
                                           5,
                                           6,
                                           9,
                                           companionStates({0, 1, 2, 3}),
                                           0.5f,
                                           eCompanionAIBasic,
                                           0,
                                           nullptr,
                                           gCommodoreBones};

CCommodore::CCommodore() {
    modelInstance.setModelName(kCommodoreTraits.modelName);
}

const SCompanionTraits& CCommodore::traits() const {
    return kCommodoreTraits;
}

void CCommodore::setup() {
    setupFrame();
}

void CCommodore::handleSignal(int signal) {
    if (signal == 100 || signal == 101) return;
    handleMotionEvent(signal);
}

void CCommodore::process(float dt) {
    if (!updateCommon(dt)) return;
    countImmunity(dt);
    advanceMotion(dt);
    copyForwardMove();
    runAI(dt);
    setTurnRate(dt);
    // Passing false keeps the motion's displacement during a script walk.
    if (!scriptWalk(dt, false)) controlStep();
    if (currentState() == kCommodoreTraits.dead) return;
    grabbedOrMove(dt);
    finishFrame(dt);
}
