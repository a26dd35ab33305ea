// The basic enemy's AI states: idle, scripted animation, alert (and invisible alert), patrol, chase and
// burn, with the victim check and the start of burning.
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/character/basic_enemy.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/set/effects.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kTenDegrees = 0.1745f;
constexpr float kQuarterPi = 0.78539816f;

// Height is left out, so a victim on another floor counts as near: (0, 0, 0) and (3, 10, 4) are 5
// apart.
float groundDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

CPatrolPoint* asPatrolPoint(CVantorActor* actor) {
    return static_cast<CPatrolPoint*>(asActorOfType(actor, CPatrolPoint::actorType.hash));
}

} // namespace

// Names registered in mode 0 must match the strings compared below. A state with no branch here,
// such as SlamAnimation, makes this version do nothing for the frame.
void CBasicEnemy::stateTable(float dt, int mode) {
    if (mode == 0) {
        for (const char* state : {"Nothing", "Animation", "Alert", "Patrol", "Chasing", "Death",
                                  "AlertInvisible", "SlamAnimation", "Burn"})
            aiStates.addState(state);
        return;
    }
    const char* state = aiStates.getCurrentStateName();
    if (!state) return;
    if (std::strcmp(state, "Nothing") == 0)
        playMotionState(0);
    else if (std::strcmp(state, "Animation") == 0)
        animationState(dt);
    else if (std::strcmp(state, "Alert") == 0)
        alertState(dt);
    else if (std::strcmp(state, "Patrol") == 0)
        patrolState(dt);
    else if (std::strcmp(state, "Chasing") == 0)
        chasingState(dt);
    else if (std::strcmp(state, "Death") == 0)
        deathState(dt);
    else if (std::strcmp(state, "AlertInvisible") == 0)
        alertInvisibleState(dt);
    else if (std::strcmp(state, "Burn") == 0)
        burnState(dt);
}

void CBasicEnemy::requestInitialState() {
    aiStates.requestStateIndex(aiStates.getInitialStateIndex());
}

void CBasicEnemy::animationState(float) {
    if (AnimationState >= 0) playMotionState(AnimationState);
}

// With no victim the enemy walks home or stands there; with one it goes over to Chasing, unless a
// scripted victim is already dying.
void CBasicEnemy::alertState(float dt) {
    followee = nullptr;
    lookForHero(dt);
    if (victim.get()) {
        CCharacter* target = asCharacter(victim.get());
        // Any nonzero death state drops a scripted victim, and both references are cleared
        // together. checkVictim is more lenient and keeps a victim in death state 1.
        if (scriptVictim.get() && scriptVictim == victim.get() && target && target->getDeathState() != 0) {
            scriptVictim = ActorRef();
            victim = ActorRef();
        } else {
            // While madFlag is set, chasingState ignores GiveupDistance and keeps looking for the
            // hero.
            madFlag = 1;
            lookTimer = MadTimer;
            aiStates.requestState("Chasing");
        }
        return;
    }
    // Nonzero covers both arrival (1) and no path direction (-1). Putting the saved values back
    // then cancels whatever the walk added, so the enemy doesn't creep or turn while its idle
    // motion plays.
    const CVector savedMove = pendingMove;
    const float savedTurn = pendingTurn;
    const int result =
        walkToPoint(initialPosition, getGoalPathMap(initialPosition), homeOffset, 0.2f, kTenDegrees);
    if (result != 0) {
        pendingMove = savedMove;
        pendingTurn = savedTurn;
        playMotionState(idleMotion);
    } else {
        playMotionState(walkMotion);
    }
}

// FadeDirection is 0 after a fade out and 1 after a fade in. Flipping it along with the fade
// starts each fade once instead of every frame. Both fades start from the current FadeVal, so
// opacity doesn't jump when one interrupts the other.
void CBasicEnemy::alertInvisibleState(float dt) {
    alertState(dt);
    if (FadeDirection == 0 && victim.get()) {
        setFade(FadeVal, 1.0f, 2.0f);
        startFade();
        FadeDirection = 1;
    } else if (FadeDirection == 1 && hasModel() && modelInstance.getMotionList() &&
               modelInstance.getCurrentMotion()->state == idleMotion) {
        setFade(FadeVal, 0.0f, 10.0f);
        startFade();
        FadeDirection = 0;
    }
}

// The route has two levels: PatrolGoal is the patrol point being headed for, and PatrolNext is the
// way point walked to now. A call that has to find the goal does no walking; the next one goes on
// from there.
void CBasicEnemy::patrolState(float dt) {
    followee = nullptr;
    lookForHero(dt);
    if (victim.get()) {
        aiStates.requestState("Chasing");
        return;
    }
    if (!PatrolGoal.get()) {
        CPatrolPoint* goal = asPatrolPoint(gMissionActors->findActor(patrolNamePattern));
        if (goal)
            PatrolGoal = goal;
        else
            playMotionState(noGoalMotion);
        return;
    }
    if (!PatrolNext.get()) {
        CPatrolPoint* next = asPatrolPoint(nextWayPointToward(asPatrolPoint(PatrolGoal.get())));
        if (!next) {
            playMotionState(noGoalMotion);
            return;
        }
        PatrolNext = next;
    }
    CVantorActor* next = PatrolNext.get();
    const int result =
        walkToPoint(next->position, getGoalPathMap(next->position), homeOffset, 0.2f, kQuarterPi);
    if (result == 0) {
        playMotionState(walkMotion);
        return;
    }
    // Both 1 and -1 end the leg, so the next call picks a new way point. The raw pointer next was
    // taken before PatrolNext is cleared, so it can still be compared; the goal moves on only if
    // this leg led to the goal itself.
    PatrolNext = ActorRef();
    if (next == PatrolGoal.get()) PatrolGoal = findNextPatrolPoint(next->name, &PatrolDirection);
}

void CBasicEnemy::chasingState(float dt) {
    if (madFlag) lookForHero(dt);
    // This check comes after lookForHero, which may change the victim. In the Chasing state a
    // result of 1 from the base check means the victim is set, so it can be dereferenced below.
    if (!checkVictim()) return;
    CVantorActor* target = victim.get();
    const float distance = groundDistance(target->position, position);
    // With the default of 100, a victim 120 away is given up only once madFlag is clear.
    if (!madFlag && distance >= GiveupDistance) {
        victim = ActorRef();
        requestInitialState();
        return;
    }
    const int result =
        walkToPoint(target->position, target->getPathMap(), homeOffset, chaseTolerance, kTenDegrees);
    if (result != 0) {
        aiStates.followTransition("ChaseComplete");
        return;
    }
    // With the defaults, a victim 40 away is run after and one 20 away is walked after.
    playMotionState(distance > runDistance ? runMotion : walkMotion);
}

// Returns 1 if the caller may go on. Death and Animation pass even without a victim, so losing one
// doesn't throw the enemy out of those states; otherwise a lost victim sends it back to its
// initial state.
int CBasicEnemy::checkVictim() {
    if (aiStates.isInState("Death") || aiStates.isInState("Animation")) return 1;
    CCharacter* target = asCharacter(victim.get());
    if (target && target->getDeathState() > 1) victim = ActorRef();
    if (victim.get()) return 1;
    requestInitialState();
    return 0;
}

void CBasicEnemy::startBurning(const CVector& direction, float seconds) {
    if (!CanBurn) return;
    // The state to return to is recorded only on entry. A second call while burning just renews
    // the time and direction; otherwise BurnComplete would lead back to Burn.
    if (!aiStates.isInState("Burn")) {
        const char* current = aiStates.getCurrentStateName();
        if (current) aiStates.setTransitionTarget("BurnComplete", current);
        aiStates.requestState("Burn");
    }
    burnTime = seconds;
    const CVector flat(direction.x, 0.0f, direction.z);
    const float length = flat.length();
    // Only the horizontal heading is kept, at length 1: (3, 7, 4) becomes (0.6, 0, 0.8). A purely
    // vertical direction gives zero rather than a division by zero.
    burnDirection = length > 0.0f ? flat * (1.0f / length) : CVector(0, 0, 0);
}

void CBasicEnemy::burnState(float dt) {
    if (burnTime <= 0.0f) {
        burnTime = 0.0f;
        aiStates.followTransition("BurnComplete");
        return;
    }
    burnTime -= dt;
    SDamageInfo damage;
    // At the default 10 points per second, a frame of 0.05 s costs 0.5 points, dealt in the local
    // hero's name.
    damage.amount = dt * burnDamageRate;
    damage.attacker = localHero();
    damage.attackerCarrier = localHero();
    takeHit(&damage);
    // Cleared after the hit, so the steady burn damage can't leave the enemy stunned.
    stunned = 0;
    if (!skeleton) return;
    for (int bone = 0; bone < skeleton->boneCount; ++bone) {
        if (!std::strstr(skeleton->bones[bone].name, "Bip01")) continue;
        if (!testParticleDensity() || !randomChance(0.8f)) continue;
        const CVector at = boneToWorld(bone, CVector(0, 0, 0));
        // The sideways drift shrinks as the fire runs out: 2 units per second with 4 s left, 0.5
        // with 1 s left.
        const CVector velocity = burnDirection * (burnTime * 0.5f) + CVector(0, randomFloat(0.8f, 1.5f), 0);
        // Into the enemy's first particle system (nothing while it is idle), placed at the bone.
        const CVector offset = at - particleSystems[0].position;
        const CVector still(0, 0, 0);
        const float life = randomFloat(0.8f, 1.0f);
        const float size = randomFloat(0.5f, 1.0f);
        particleSystems[0].emit(life, 0.5f, 0.0f, size, 0.0f, 1.0f, 1.0f, 1.0f, &offset, &velocity, &still,
                                2);
        if (randomInt(0, 50) == 0) {
            const CVector drop = burnDirection * burnTime;
            effects().spawnBloodParticle(at, &drop, bloodKind);
        }
    }
}
