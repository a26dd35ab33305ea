/*
 * Runs the hand through two AI states of its own, Sleeping and MeleeAttack, beside those of the
 * basic enemy. In Sleeping it waits out sleepTimer, looks for a victim, rises into motion state 2
 * and attacks once the victim is within 5 units; MeleeAttack asks for slaps and returns to
 * Sleeping when the victim is farther off. The blows themselves come from motion signals. Opacity
 * is derived from the current motion just before the second pass draws, and getTargetPoints reads
 * that same FadeVal.
 */
#include "core/enemies/phantom_hand.h"

#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CHand, CBasicEnemy, 2)

namespace kit = monster_kit;

CHand::CHand() {
    modelInstance.setModelName("Hand.dfm");
    radius = 0.5f;
    turnFactor = 1.7f;
    drawSecondPass = 1;
    FadeVal = 1.0f;
    noGoalMotion = idleMotion = walkMotion = runMotion = 2;
    AnimationState = 2;
    headBone = -1;
    spineBone = -1;
    fallsWithGravity = 0;
    // Mode 0 registers the states, so it precedes the choice of the initial state and the reset.
    // In a constructor a virtual call reaches no class below CHand, which the qualified name makes
    // plain.
    CHand::stateTable(0.0f, 0);
    aiStates.addTransition("SleepComplete", "Alert");
    aiStates.setInitialState("Sleeping");
    aiStates.reset();
}

void CHand::setup() {
    CBasicEnemy::setup();
    if (!skeleton) return;
    handBone = skeleton->findBone("Bip01 R Hand", 1);
    // Base class code that works with headBone gets the hand bone instead.
    headBone = handBone;
}

void CHand::archive() {
    CBasicEnemy::archive();
    if (loadedVersion >= 2) propFloat(&sleepTime, "SleepTime");
}

int CHand::takeHit(SDamageInfo*) {
    kit::wantState(this, 0);
    // Each hit, even one during sleep, restarts the full wait. The base routine is not called and
    // the damage record is ignored.
    sleepTimer = sleepTime;
    aiStates.requestState("Sleeping");
    return 0;
}

int CHand::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation") && !aiStates.isInState("Sleeping"))
        return 0;
    const int state = kit::currentState(this);
    // A hand asleep in motion state 0 answers 2, so a caller that tests for non-zero takes it for
    // dead; once it is in motion state 2 it answers 0.
    return state == 0 ? 2 : state == 5 ? 1 : 0;
}

void CHand::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 0);
}

int CHand::getTargetPoints(CVector* out) {
    if (FadeVal < 0.5f || handBone < 0) return 0;
    out[0] = modelInstance.getBonePosition(handBone);
    return 1;
}

void CHand::fadeFromMotion() {
    if (!hasModel() || !modelInstance.getMotionList()) return;
    const int state = kit::currentState(this);
    // The motion state gives a default that the named motions override: a marker of 0.25 means
    // opacity 0.25 in "rise" but 0.75 in "sleep" or "die".
    FadeVal = state == 0 || state == 6 ? 0.0f : 1.0f;
    const char* motion = modelInstance.getCurrentMotion()->name;
    const float marker = modelInstance.getMarkerPosition();
    if (std::strcmp(motion, "rise") == 0)
        FadeVal = marker;
    else if (std::strcmp(motion, "sleep") == 0 || std::strcmp(motion, "die") == 0)
        FadeVal = 1.0f - marker;
}

int CHand::renderSecondPass() {
    fadeFromMotion();
    return CBasicEnemy::renderSecondPass();
}

void CHand::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("Sleeping");
        aiStates.addState("MeleeAttack");
        return;
    }
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("Sleeping"))
        sleepingState(dt);
}

int CHand::thinkExtra(float) {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) checkVictim();
    return 0;
}

void CHand::sleepingState(float dt) {
    // The search starts on the frame after the timer runs out: 0.05 left with a dt of 0.1 is
    // clamped to 0 and still returns.
    if (sleepTimer > 0.0f) {
        sleepTimer -= dt;
        if (sleepTimer < 0.0f) sleepTimer = 0.0f;
        return;
    }
    lookForHero(dt);
    const int state = kit::currentState(this);
    CCharacter* target = asCharacter(victim.get());
    if (!victim.get()) {
        // A risen hand keeps asking for state 2 until watchTimer is used up; then the request for
        // state 0 replaces the one made just before it.
        if (state != 0) {
            kit::wantState(this, 2);
            watchTimer -= dt;
            if (watchTimer <= 0.0f) kit::wantState(this, 0);
        }
        return;
    }
    watchTimer = 5.0f;
    if (target && target->getDeathState() != 0 && scriptVictim.get()) {
        scriptVictim = ActorRef();
        victim = ActorRef();
        return;
    }
    // The hand has to be in motion state 2 before it may turn or attack.
    if (state != 2) {
        kit::wantState(this, 2);
        return;
    }
    turnTowardPoint(victim->position);
    if (kit::groundDistance(victim->position, position) < 5.0f) aiStates.requestState("MeleeAttack");
}

void CHand::meleeAttack() {
    if (!checkVictim()) return;
    turnTowardPoint(victim->position);
    // Sleeping attacks below 5 and this leaves above 5, so a victim at exactly 5 changes neither
    // state.
    if (kit::groundDistance(victim->position, position) > 5.0f) aiStates.requestState("Sleeping");
    kit::wantState(this, slapChoice == 0 ? 3 : 4);
    const int state = kit::currentState(this);
    // The next slap is drawn only near the end of the current one; an earlier draw could make the
    // request above switch slaps midway. Frames past 0.9 draw again, and the last draw counts.
    if ((state == 3 || state == 4) && modelInstance.getMarkerPosition() > 0.9f) slapChoice = randomInt(0, 1);
}

void CHand::handleMotionSignal(int signal) {
    // For 8500 and 8501 the slap is heard only when the strike reports a hit; 8503 plays it
    // regardless.
    switch (signal) {
    case 8500:
        if (strikeWithBone(10.0f, handBone, 2.0f)) playSfx("phandslap0?.wav");
        break;
    case 8501:
        if (strikeWithBone(15.0f, handBone, 2.0f)) playSfx("phandslap0?.wav");
        break;
    case 8502:
        playSfx("phandriseup01.wav");
        break;
    case 8503:
        playSfx("phandslap0?.wav");
        break;
    default:
        break;
    }
}
