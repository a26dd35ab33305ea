/*
 * Runs a rifle soldier as two extra states, RangeAttack and MeleeAttack, on top of the basic
 * enemy's state machine. The constructor registers them and points ChaseComplete at RangeAttack;
 * once the shot is spent, rangeAttack points the same transition at MeleeAttack and asks for
 * another chase. stateTable calls the handler of the current state, while thinkExtra tunes the
 * chase and feeds the particles. The bone indices found by setup serve firing, motion signals and
 * the particle burst.
 */
#include "core/enemies/confederate.h"

#include "core/actor/damage_info.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/soldier_rifle.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/particle/simple_particle_system.h"

#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CConfederate, CBasicEnemy, 1)

namespace {
constexpr float kTwoPi = 6.2831853f;
} // namespace

CConfederate::CConfederate() {
    modelInstance.setModelName("con_vadrin.dfm");
    radius = 1.0f;
    turnFactor = 2.5f;
    noGoalMotion = 0;
    idleMotion = 0;
    walkMotion = 1;
    runMotion = 4;
    AlertDistance = 15.0f;
    chaseTolerance = 25.0f;
    runDistance = 5.0f;
    hitReactionEnabled = 1;
    std::strcpy(hitReactionName, "flinch");
    std::strcpy(hurtSound, "confedhit0?.wav");
    std::strcpy(deathSound, "uniondeath0?.wav");
    drawSecondPass = 1;
    particleSystems[0].setNumParticles(256);
    particleSystems[0].attach(this);
    // Mode 0 registers the two attack states before a transition names one of them, and the
    // initial state is chosen before reset.
    CConfederate::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "RangeAttack");
    aiStates.setInitialState("Alert");
    aiStates.reset();
}

CConfederate::~CConfederate() {
    // The system was attached to this actor in the constructor, so it is stopped and detached
    // before the actor goes away.
    particleSystems[0].stop(0);
    particleSystems[0].detach();
}

void CConfederate::setup() {
    CBasicEnemy::setup();
    // Without a skeleton the bone indices stay -1, and thinkExtra then uses the actor's position
    // instead of the spine.
    if (!skeleton) return;
    breechBone = skeleton->findBone("Bip01 gun1", 1);
    muzzleBone = skeleton->findBone("Bip01 gun12", 1);
    smokeBone = skeleton->findBone("Bip01 Spine", 1);
}

int CConfederate::renderSecondPass() {
    CBasicEnemy::renderSecondPass();
    particleSystems[0].render();
    return 1;
}

int CConfederate::takeHit(SDamageInfo* damage) {
    // A hit from another soldier ends here with 0, before the base class sees the damage.
    if (isActorOfTypeHash(damage->attackerCarrier.get(), CConfederate::actorType.hash)) return 0;
    return CBasicEnemy::takeHit(damage);
}

int CConfederate::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = monster_kit::currentState(this);
    // Motion state 6, the one deathState asks for, gives 1 and state 7 gives 2; any other motion
    // gives 0.
    return state == 6 ? 1 : state == 7 ? 2 : 0;
}

void CConfederate::animationState(float) {
    if (AnimationState >= 0) monster_kit::wantState(this, AnimationState);
}

void CConfederate::deathState(float) {
    followee = nullptr;
    monster_kit::wantState(this, 6);
}

void CConfederate::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("RangeAttack");
        aiStates.addState("MeleeAttack");
        return;
    }
    // The base runs first, and the attack states are tested after it, so at most one attack
    // handler runs per call.
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("RangeAttack"))
        rangeAttack();
    else if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
}

int CConfederate::thinkExtra(float dt) {
    const bool fighting = !aiStates.isInState("Death") && !aiStates.isInState("Animation");
    const int victimHeld = fighting ? checkVictim() : 0;
    particleSystems[0].process(dt);
    particleTimer -= dt;
    // The timer also runs down while the system is inactive, so the first burst comes as soon as
    // it is active. It is reset to 0.05 rather than increased by it, so a long frame still gives
    // one burst of at most 20.
    if (particleTimer <= 0.0f && particleSystems[0].isActive()) {
        particleTimer = 0.05f;
        const CVector spine = smokeBone >= 0 ? boneToWorld(smokeBone, CVector(0, 0, 0)) : position;
        for (int i = 0; i < 20; ++i) {
            if (!testParticleDensity()) continue;
            const float az = randomFloat(0.0f, kTwoPi), ay = randomFloat(0.0f, kTwoPi),
                        ax = randomFloat(0.0f, kTwoPi);
            const CXForm turn = multiplyXForm(multiplyXForm(xformFromRotationZ(az), xformFromRotationY(ay)),
                                              xformFromRotationX(ax));
            // Rotation keeps the length, so each particle starts 1 to 2 units from the spine, and
            // the same vector is passed on to emit.
            const CVector v = xformRotate(turn, CVector(0, randomFloat(1.0f, 2.0f), 0));
            const float red = randomFloat(0.3f, 0.6f), green = randomFloat(0.0f, 0.2f);
            const CVector at = spine + v, up(0, 5.0f, 0);
            particleSystems[0].emit(1.0f, 1.0f, 0.0f, 0.7f, 0.0f, red, green, 0.0f, &at, &v, &up, 0);
        }
    }
    // This narrows the constructor's 25 to 15 once the victim is near: at 14 units it changes, at
    // 20 it does not. When ChaseComplete leads to MeleeAttack the test fails, so the 7 set by
    // rangeAttack is kept.
    if (victimHeld && victim.get() && aiStates.isInState("Chasing") &&
        aiStates.hasTransition("ChaseComplete", "RangeAttack") &&
        monster_kit::groundDistance(victim->position, position) < 15.0f)
        chaseTolerance = 15.0f;
    return 0;
}

void CConfederate::rangeAttack() {
    if (!checkVictim()) return;
    // With the shot gone, the next completed chase must lead to melee, so the transition is
    // redirected before Chasing is requested.
    if (shotsLeft <= 0) {
        chaseTolerance = 7.0f;
        runDistance = 0.0f;
        aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
        aiStates.requestState("Chasing");
        return;
    }
    const int state = monster_kit::currentState(this);
    if (state == 2 || state == 13) {
        turnTowardPoint(victim->position);
        // The soldier keeps turning toward the victim until frame 35 has passed; then the firing
        // motion is requested and the shot is counted.
        if (modelInstance.curFrameNumber > 35.0f) {
            monster_kit::wantState(this, 3);
            fire();
            --shotsLeft;
        }
    } else if (state == 3) {
        if (modelInstance.curFrameNumber > 24.0f) {
            runDistance = 5.0f;
            chaseTolerance = 7.0f;
            aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
            aiStates.requestState("Chasing");
        }
    } else {
        monster_kit::wantState(this, 2);
    }
}

void CConfederate::meleeAttack() {
    soldierMeleeAttack(this, &meleeChoice);
}

void CConfederate::fire() {
    fireSoldierRifle(this, breechBone, muzzleBone, asCharacter(victim.get()));
}

void CConfederate::handleMotionSignal(int signal) {
    handleSoldierSignal(this, signal, breechBone, muzzleBone);
    CBasicEnemy::handleMotionSignal(signal);
}
