/*
 * Drives a soldier who fires one shot and then closes in for melee, or who stands and keeps firing
 * in "SupportStand". In the first case a finished chase leads to rangeAttack(), whose charge()
 * redirects the next finished chase to "MeleeAttack". Shots and motion signals go through the
 * shared soldier rifle functions with the two gun bones that setup() finds. Both firing paths use
 * motion 2 to aim and 3 to recover.
 */
#include "core/enemies/union_soldier.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/soldier_rifle.h"
#include "core/model/skeleton.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CUnion, CBasicNPC, 1)

namespace kit = monster_kit;

CUnion::CUnion() {
    modelInstance.setModelName("union_kestor.dfm");
    radius = 1.0f;
    turnFactor = 2.5f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 4;
    AnimationState = 0;
    runDistance = 5.0f;
    AlertDistance = 15.0f;
    chaseTolerance = 25.0f;
    hitReactionEnabled = 1;
    std::strcpy(hitReactionName, "flinch");
    std::strcpy(hurtSound, "unionhit0?.wav");
    std::strcpy(deathSound, "uniondeath0?.wav");
    CUnion::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "RangeAttack");
    aiStates.setInitialState("Alert");
    aiStates.reset();
}

void CUnion::setup() {
    CBasicNPC::setup();
    if (!skeleton) return;
    breechBone = skeleton->findBone("Bip01 gun1", 1);
    muzzleBone = skeleton->findBone("Bip01 gun12", 1);
}

// Hits are judged by the attacker's carrier: those of other CUnion soldiers and of the local hero
// are dropped with 0. The carrier is tested for null first, since otherwise a hit without one
// would match when there is no local hero.
int CUnion::takeHit(SDamageInfo* damage) {
    CVantorActor* carrier = damage->attackerCarrier.get();
    if (isActorOfTypeHash(carrier, CUnion::actorType.hash)) return 0;
    if (carrier && carrier == localHero()) return 0;
    return CBasicNPC::takeHit(damage);
}

int CUnion::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 6 ? 1 : state == 7 ? 2 : 0;
}

void CUnion::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 6);
}

// With mode 0 the states are only added, which the constructor needs before it names "RangeAttack"
// as a target. In other modes the base table runs first, then at most one of the three handlers.
void CUnion::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("RangeAttack");
        aiStates.addState("MeleeAttack");
        aiStates.addState("SupportStand");
        return;
    }
    CBasicNPC::stateTable(dt, mode);
    if (aiStates.isInState("RangeAttack"))
        rangeAttack();
    else if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("SupportStand"))
        supportStand(dt);
}

int CUnion::thinkExtra(float dt) {
    CBasicNPC::thinkExtra(dt);
    // Stops once charge() has redirected "ChaseComplete"; otherwise the tolerance of 7 set there
    // would be overwritten.
    if (!victim.get() || !aiStates.isInState("Chasing") ||
        !aiStates.hasTransition("ChaseComplete", "RangeAttack"))
        return 0;
    const float d = kit::groundDistance(victim->position, position);
    // Between 7 and 15 the tolerance follows the present distance, so a victim 12 away gives 12;
    // outside that band the last value stays.
    if (d < 15.0f && d > 7.0f) chaseTolerance = d;
    return 0;
}

void CUnion::charge() {
    chaseTolerance = 7.0f;
    runDistance = 0.0f;
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    aiStates.requestState("Chasing");
}

void CUnion::rangeAttack() {
    if (!checkVictim()) return;
    // Without cartridges he skips the shot and charges at once.
    if (cartridges <= 0) {
        charge();
        return;
    }
    const int state = kit::currentState(this);
    if (state == 2) {
        turnTowardPoint(victim->position);
        // The shot falls after frame 35 of the aiming motion. Asking for motion 3 in the same step
        // leads out of this branch, and after frame 24 of that motion he charges.
        if (modelInstance.curFrameNumber > 35.0f) {
            kit::wantState(this, 3);
            fireRifle();
            fireTimer = 0.0f;
            --cartridges;
        }
    } else if (state == 3) {
        if (modelInstance.curFrameNumber > 24.0f) charge();
    } else {
        kit::wantState(this, 2);
    }
}

void CUnion::meleeAttack() {
    // The swing's progress is kept in meleeSwing between frames.
    soldierMeleeAttack(this, &meleeSwing);
}

void CUnion::supportStand(float dt) {
    // Cleared every frame so that the motions do not carry him off his post.
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (!victim.get()) {
        playMotionState(idleMotion);
        return;
    }
    switch (kit::currentState(this)) {
    case 0:
        turnTowardPoint(victim->position);
        // The wait runs only in motion 0. Each shot sets it to 5 seconds, so the next aim begins 5
        // seconds after he is back in that motion.
        fireTimer -= dt;
        if (fireTimer <= 0.0f) {
            fireTimer = 0.0f;
            kit::wantState(this, 2);
        }
        break;
    case 2:
        turnTowardPoint(victim->position);
        if (modelInstance.curFrameNumber > 35.0f) {
            fireTimer = 5.0f;
            kit::wantState(this, 3);
            fireRifle();
            --cartridges;
        }
        break;
    case 3:
        if (modelInstance.curFrameNumber > 24.0f) kit::wantState(this, 0);
        break;
    // Any other motion, such as a walk left over from before, is first brought back to 0, where
    // the cycle begins.
    default:
        kit::wantState(this, 0);
        break;
    }
}

void CUnion::fireRifle() {
    fireSoldierRifle(this, breechBone, muzzleBone, asCharacter(victim.get()));
}

void CUnion::handleMotionSignal(int signal) {
    handleSoldierSignal(this, signal, breechBone, muzzleBone);
}
