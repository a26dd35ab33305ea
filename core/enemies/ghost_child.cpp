/*
 * Runs a ghost through named AI states in aiStates and numbered body motions requested with
 * kit::wantState. The constructor registers MeleeAttack and Sleep, and stateTable() later calls
 * the method for whichever of them is current. A completed chase leads to meleeAttack(), whose
 * third counted slap leads to sleepState(), and that passes on to Alert. thinkExtra() can break in
 * with the burning motion, whose completion is set to lead to Death. Sleep and death both fade
 * FadeVal, which getTargetPoints() reads.
 */
#include "core/enemies/ghost_child.h"

#include "core/actor/damage_info.h"
#include "core/enemies/monster_kit.h"
#include "core/model/skeleton.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CGhostChild, CBasicEnemy, 1)

namespace kit = monster_kit;

CGhostChild::CGhostChild() {
    modelInstance.setModelName("SHChild1.dfm");
    radius = 0.5f;
    turnFactor = 2.5f;
    drawSecondPass = 1;
    FadeVal = 1.0f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 2;
    AnimationState = 0;
    CGhostChild::stateTable(0.0f, 0);
    aiStates.addTransition("SleepComplete", "Alert");
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    aiStates.setInitialState("Animation");
    aiStates.reset();
    PhantomEyesActive = 1;
    bloodKind = 1;
    CanBurn = 1;
    leavesFootprints = 0;
    particleSystems[4].setNumParticles(256);
    particleSystems[4].attach(this);
    particleSystems[4].start(0);
}

CGhostChild::~CGhostChild() {
    particleSystems[4].stop(0);
    particleSystems[4].detach();
}

void CGhostChild::setup() {
    CBasicEnemy::setup();
    if (!skeleton) return;
    headBone = skeleton->findBone("Bip01 Head", 1);
    handBone = skeleton->findBone("Bip01 R Hand", 1);
    phantomEyeBone = headBone;
}

int CGhostChild::renderSecondPass() {
    const int drew = CBasicEnemy::renderSecondPass();
    particleSystems[4].render();
    return drew;
}

// Offers the head as the one target point, but none while FadeVal is below 0.5 or the head bone is
// unknown, so a ghost asleep and faded out gives nothing to aim at.
int CGhostChild::getTargetPoints(CVector* out) {
    if (FadeVal < 0.5f || headBone < 0) return 0;
    out[0] = modelInstance.getBonePosition(headBone);
    return 1;
}

// Gives 1 in motion 10, which deathState() requests, 2 in motion 11 and 0 otherwise. The motion
// counts only in the AI states Death and Animation, so a death played by a script is reported too.
int CGhostChild::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 10 ? 1 : state == 11 ? 2 : 0;
}

void CGhostChild::deathState(float) {
    followee = nullptr;
    spectralFlag = 1;
    kit::wantState(this, 10);
    // Start the fade only if none is running and something is still visible; otherwise a repeated
    // call would begin it again from the current FadeVal and delay its end.
    if (!FadeState && FadeVal > 0.0f) {
        setFade(FadeVal, 0.0f, 2.2f);
        startFade();
    }
}

void CGhostChild::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("MeleeAttack");
        aiStates.addState("Sleep");
        return;
    }
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("Sleep"))
        sleepState(dt);
}

int CGhostChild::thinkExtra(float dt) {
    particleSystems[4].process(dt);
    const int state = kit::currentState(this);
    if (burnTime > 0.0f && state != 11 && state != 12) {
        aiStates.setTransitionTarget("BurnComplete", "Death");
        kit::wantState(this, 12);
        return 0;
    }
    if (state == 11) PhantomEyesActive = 0;
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation") && !aiStates.isInState("Burn"))
        checkVictim();
    return 0;
}

void CGhostChild::meleeAttack() {
    if (!checkVictim()) return;
    // chaseTolerance is set to this same limit of 3.0, so the chase and the attack agree on what
    // is close enough.
    if (kit::groundDistance(victim->position, position) > 3.0f) {
        runDistance = 0.0f;
        chaseTolerance = 3.0f;
        aiStates.setDelay(0.5f);
        aiStates.requestState("Chasing");
        return;
    }
    turnTowardPoint(victim->position);
    kit::wantState(this, 5);
    const float marker = modelInstance.getMarkerPosition();
    const bool inWindow = kit::currentState(this) == 5 && marker >= 0.4f && marker <= 0.5f;
    // Outside the window from 0.4 to 0.5 the count is rearmed, so the next pass through it is a
    // new slap.
    if (!inWindow) slapCounted = 0;
    if (inWindow && !stunned) {
        // One slap counts once however many steps the window lasts; the blow lands every step.
        if (!slapCounted) ++slapCount;
        slapCounted = 1;
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.attacker = this;
        damage.attackerCarrier = this;
        hitVictimAtPoint(boneToWorld(handBone, CVector(0, 0, 0)), 1.0f, &damage);
    }
    if (slapCount >= 3) {
        slapCount = 0;
        sleepStep = 0;
        slapCounted = 0;
        aiStates.setTransitionTarget("SleepComplete", "Alert");
        aiStates.requestState("Sleep");
    }
}

void CGhostChild::sleepState(float dt) {
    checkVictim();
    kit::wantState(this, 4);
    // Step 0 starts the fade out, 1 waits for sleepTime and starts the fade in, 2 leaves for Alert
    // on the next call, while that fade may still be running, and 3 does nothing. meleeAttack()
    // must therefore set sleepStep to 0 before it requests Sleep.
    switch (sleepStep) {
    case 0:
        spectralFlag = 1;
        setFade(FadeVal, 0.0f, 0.5f);
        startFade();
        sleepTimer = sleepTime;
        sleepStep = 1;
        break;
    case 1:
        spectralFlag = 1;
        sleepTimer -= dt;
        if (sleepTimer <= 0.0f) {
            sleepTimer = 0.0f;
            setFade(FadeVal, 1.0f, 1.0f);
            startFade();
            sleepStep = 2;
        }
        break;
    case 2:
        spectralFlag = 0;
        aiStates.setDelay(0.0f);
        aiStates.followTransition("SleepComplete");
        sleepStep = 3;
        break;
    default:
        break;
    }
}

void CGhostChild::handleMotionSignal(int signal) {
    if (signal == 8800) playSfx("ghostchilslap0?.wav");
    if (signal == 8801) playSfx("ghostchilddeath0?.wav");
    if (signal == 8802) playSfx("robinscream0?.wav");
}
