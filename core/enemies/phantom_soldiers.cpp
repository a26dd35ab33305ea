/*
 * Gives two ghosts one shared body of behaviour, with an SPhantomKind record supplying what
 * differs. A chase is steered by two values: chaseTolerance, the distance at which it ends, and
 * the target of the ChaseComplete transition, the state that follows; the attack routines and each
 * ghost's thinkExtra change them as the victim's distance changes. The shared stateTable runs
 * meleeAttack or the ghost's own specialAttack, while motion signals deal the blows. FadeVal,
 * changed through fadeTo, decides whether the ghost offers target points.
 */
#include "core/enemies/phantom_soldiers.h"

#include "core/enemies/monster_kit.h"
#include "core/model/skeleton.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CConfederateZombie, CBasicEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CUnionZombie, CBasicEnemy, 1)

namespace kit = monster_kit;

namespace {

// The ghosts' own routines repeat these state names and the distances 6 and 8 as literals, so a
// change here has to be made there as well.
const SPhantomKind kConfederateGhost{"conzombie_vadrin.dfm", 6.0f, 25.0f, "RangeAttack", 6.0f, -1000.0f, 1};
const SPhantomKind kUnionGhost{"unzombie_kestor.dfm", 25.0f, 8.0f, "VanishAttack", 8.0f, -2000.0f, 0};

} // namespace

CPhantomSoldier::CPhantomSoldier(const SPhantomKind& kindOf) : kind(kindOf) {
    modelInstance.setModelName(kind.model);
    radius = 0.7f;
    spectralFlag = 0;
    // The ghost starts fully transparent; its thinkExtra fades it in once it reaches a fighting
    // state.
    FadeVal = 0.0f;
    turnFactor = 2.5f;
    noGoalMotion = idleMotion = 0;
    walkMotion = runMotion = 1;
    AlertDistance = kind.alertDistance;
    chaseTolerance = kind.arriveDistance;
    hitReactionEnabled = 1;
    std::strcpy(hitReactionName, "flinch");
    bloodKind = 1;
    CanBurn = 1;
    if (kind.soldierSounds) {
        std::strcpy(hurtSound, "confedhit0?.wav");
        std::strcpy(deathSound, "uniondeath0?.wav");
    }
    drawSecondPass = 1;
    particleSystems[4].setNumParticles(256);
    particleSystems[4].attach(this);
    particleSystems[4].start(1);
    // Registers kind.special and MeleeAttack before the transition below names the special state.
    // It reads kind, which the initialiser list has already set.
    CPhantomSoldier::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", kind.special);
    aiStates.setInitialState("AlertInvisible");
    aiStates.reset();
}

CPhantomSoldier::~CPhantomSoldier() {
    // The constructor attached this particle system to the actor, so it is stopped and detached
    // before the actor is gone.
    particleSystems[4].stop(0);
    particleSystems[4].detach();
}

void CPhantomSoldier::setup() {
    CBasicEnemy::setup();
    if (!skeleton) return;
    leftHandBone = skeleton->findBone("Bip01 L Finger1", 1);
    rightHandBone = skeleton->findBone("Bip01 R Finger1", 1);
}

int CPhantomSoldier::renderSecondPass() {
    const int drawn = CBasicEnemy::renderSecondPass();
    particleSystems[4].render();
    return drawn;
}

int CPhantomSoldier::getTargetPoints(CVector* out) {
    // Below half opacity there is nothing to aim at; exactly 0.5 already counts as visible.
    return FadeVal >= 0.5f ? CBasicEnemy::getTargetPoints(out) : 0;
}

int CPhantomSoldier::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    // In the Death and Animation states, 1 means that motion state 5 is playing and 2 that any
    // other is.
    return kit::currentState(this) == 5 ? 1 : 2;
}

void CPhantomSoldier::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 5);
    spectralFlag = 1;
    // The fade starts only when none is running and something is still visible; without this test,
    // repeated calls would restart the 2.2 seconds from the current opacity.
    if (!FadeState && FadeVal > 0.0f) fadeTo(0.0f, 2.2f);
}

void CPhantomSoldier::fadeTo(float end, float seconds) {
    // Starting from the present FadeVal avoids a jump when one fade replaces another, but the new
    // one still gets the full time: from 0.5 to 1 in 0.5 seconds is half the usual rate.
    setFade(FadeVal, end, seconds);
    startFade();
}

void CPhantomSoldier::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState(kind.special);
        aiStates.addState("MeleeAttack");
        return;
    }
    CBasicEnemy::stateTable(dt, 1);
    // Both attack routines use victim without a test of their own and rely on this return. It
    // follows the base table so that a victim lost there is noticed too.
    if (!victim.get()) return;
    if (aiStates.isInState(kind.special))
        specialAttack();
    else if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
}

bool CPhantomSoldier::inFightingState() const {
    // VanishAttack is left out on purpose of the list: were it here, the union ghost's thinkExtra
    // would fade it back in as soon as its vanishing fade had ended.
    return aiStates.isInState("Burn") || aiStates.isInState("Chasing") || aiStates.isInState("MeleeAttack") ||
           aiStates.isInState("RangeAttack");
}

float CPhantomSoldier::victimDistance() const {
    // Without a victim the answer is 0, which would pass for very near, so callers make sure of a
    // victim first.
    return victim.get() ? kit::groundDistance(victim->position, position) : 0.0f;
}

void CPhantomSoldier::trailCloth(float dt) {
    // A negative clothForce pushes the cloth against the last move, so that it trails behind.
    clothList.setImpulse(lastMove * (kind.clothForce * dt));
}

void CPhantomSoldier::meleeAttack() {
    kit::wantState(this, 3);
    turnTowardPoint(victim->position);
    const float d = victimDistance();
    // Distance falls into three bands. With a reach of 8, a victim at 9 is chased to 8 and then
    // met with the special attack, one at 5 is chased to 2 with the transition left as it is, and
    // one at 3 is fought on the spot. Since a chase to 2 resumes only beyond 4, small steps do not
    // restart it.
    if (d > kind.reach) {
        chaseTolerance = kind.reach;
        aiStates.setTransitionTarget("ChaseComplete", kind.special);
        aiStates.setDelay(0.1f);
        aiStates.requestState("Chasing");
    } else if (d > 4.0f) {
        chaseTolerance = 2.0f;
        aiStates.setDelay(0.1f);
        aiStates.requestState("Chasing");
    }
}

void CPhantomSoldier::handleMotionSignal(int signal) {
    switch (signal) {
    case 8100:
        if (strikeWithBone(25.0f, rightHandBone, 2.0f)) playSfx("phandslap0?.wav");
        break;
    case 8101:
        if (strikeWithBone(5.0f, rightHandBone, 1.0f)) playSfx("phandslap0?.wav");
        break;
    case 8102:
        if (strikeWithBone(5.0f, leftHandBone, 1.0f)) playSfx("phandslap0?.wav");
        break;
    case 8103:
        playSfx("phantomhandswing0?.wav");
        break;
    case 8104:
        playSfx("phantomteleport0?.wav");
        break;
    default:
        break;
    }
}

CConfederateZombie::CConfederateZombie() : CPhantomSoldier(kConfederateGhost) {}

int CConfederateZombie::thinkExtra(float dt) {
    particleSystems[4].process(dt);
    if (aiStates.isInState("Burn")) kit::wantState(this, 8);
    // The fade-in starts only from full transparency, unlike the union ghost's test, which also
    // picks up a ghost left partly faded.
    if (inFightingState() && !FadeState && FadeVal == 0.0f) fadeTo(1.0f, 0.5f);
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation") && !aiStates.isInState("Burn"))
        checkVictim();
    // A chase meant to end in melee is turned into a ranged attack when the victim is nearer than
    // 6. At 5 units the new tolerance of 6 is already met, so the ghost need not close in further.
    if (victim.get() && aiStates.isInState("Chasing") &&
        aiStates.hasTransition("ChaseComplete", "MeleeAttack") && victimDistance() < 6.0f) {
        chaseTolerance = 6.0f;
        aiStates.setTransitionTarget("ChaseComplete", "RangeAttack");
    }
    trailCloth(dt);
    return 0;
}

void CConfederateZombie::specialAttack() {
    if (kit::currentState(this) == 2) {
        // The ghost follows the victim up to frame 70, holds its heading from 70 to 74, and past
        // 74 chooses what comes next: a victim at 5 units leads to melee, one at 9 to a chase that
        // ends at 6 with another ranged attack.
        if (modelInstance.curFrameNumber < 70.0f) turnTowardPoint(victim->position);
        if (modelInstance.curFrameNumber > 74.0f) {
            modelInstance.rootMotion = CVector(0, 0, 0);
            if (victimDistance() <= 6.0f) {
                chaseTolerance = 2.0f;
                aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
                aiStates.requestState("MeleeAttack");
            } else {
                chaseTolerance = 6.0f;
                aiStates.setTransitionTarget("ChaseComplete", "RangeAttack");
                aiStates.setDelay(0.1f);
                aiStates.requestState("Chasing");
            }
        }
        return;
    }
    // Only a bearing to one side turns it first (kept as the ghost always did).
    if (directionToAngles(worldToLocal(victim->position)).y > 0.1f) {
        modelInstance.rootMotion = CVector(0, 0, 0);
        turnTowardPoint(victim->position);
    } else {
        kit::wantState(this, 2);
    }
}

CUnionZombie::CUnionZombie() : CPhantomSoldier(kUnionGhost) {}

int CUnionZombie::thinkExtra(float dt) {
    particleSystems[4].process(dt);
    if (aiStates.isInState("Burn")) kit::wantState(this, 8);
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation") && !aiStates.isInState("Burn"))
        checkVictim();
    // The reverse of the confederate ghost's rule: a melee chase becomes a vanishing attack when
    // the victim is 8 or more away, and a nearer victim is still chased for melee.
    if (victim.get() && aiStates.isInState("Chasing") &&
        aiStates.hasTransition("ChaseComplete", "MeleeAttack") && victimDistance() >= 8.0f) {
        chaseTolerance = 8.0f;
        aiStates.setTransitionTarget("ChaseComplete", "VanishAttack");
    }
    if (inFightingState() && !FadeState && FadeVal != 1.0f) fadeTo(1.0f, 0.5f);
    trailCloth(dt);
    return 0;
}

void CUnionZombie::specialAttack() {
    const int state = kit::currentState(this);
    // vanishStep carries the attack across frames: 0 starts motion state 4 and the fade-out, 1
    // turns toward the victim until frame 40 and then fades back in, and 2 waits for motion state
    // 3 before handing over to melee.
    if (vanishStep == 0) {
        kit::wantState(this, 4);
        fadeTo(0.0f, 1.2f);
        vanishStep = 1;
    } else if (vanishStep == 1) {
        // The requested motion may not have begun yet, and the frame number would then belong to
        // another motion.
        if (state != 4) return;
        if (modelInstance.curFrameNumber >= 40.0f) {
            fadeTo(1.0f, 0.75f);
            vanishStep = 2;
        } else {
            turnTowardPoint(victim->position);
        }
    } else if (state == 3) {
        chaseTolerance = 2.0f;
        aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
        aiStates.requestState("MeleeAttack");
        // Back to 0 so that the next vanishing attack begins with its fade-out.
        vanishStep = 0;
    }
}
