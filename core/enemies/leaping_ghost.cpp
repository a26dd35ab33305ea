/*
 * Adds a melee and a leap to the basic enemy's machine of named states. A completed chase leads to
 * MeleeAttack, thinkExtra breaks off a chase for LeapAttack at middle distance, and both attacks
 * return to Chasing. The named states decide, while numbered motion states requested through the
 * kit show the action; the attack methods read the current number to learn that a motion is over.
 * Blows land in handleMotionSignal, at the moments the motions signal.
 */
#include "core/enemies/leaping_ghost.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"

#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CSchnellGeist, CBasicEnemy, 2)

namespace kit = monster_kit;

namespace {
constexpr float kFifteenDegrees = 0.261799f;
} // namespace

CSchnellGeist::CSchnellGeist() {
    modelInstance.setModelName("schnell.dfm");
    radius = 2.0f;
    collisionTop = 5.0f;
    turnFactor = 2.5f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 2;
    AlertDistance = 25.0f;
    chaseTolerance = 5.0f;
    runDistance = 0.0f;
    hitReactionEnabled = 1;
    std::strcpy(hitReactionName, "flinch");
    // Registers the two attack states before MeleeAttack is named as a transition target.
    CSchnellGeist::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    aiStates.setInitialState("Alert");
    aiStates.reset();
    std::strcpy(hurtSound, "schnellhit0?.wav");
    std::strcpy(idleSound, "schnellamb0?.wav");
    idleSoundPeriod = 5.0f;
    leavesFootprints = 0;
}

CSchnellGeist::~CSchnellGeist() {
    kit::stopSound(idleSoundHandle);
}

void CSchnellGeist::setup() {
    CBasicEnemy::setup();
    // Without a skeleton the bone indices stay -1, which switches off drool and vapour in
    // thinkExtra.
    if (!skeleton) return;
    tongueBone = skeleton->findBone("Bip01 Tongue", 1);
    tongueTipBone = skeleton->findBone("Dummy07", 1);
    biteBone = skeleton->findBone("Bip01 Tongue", 1);
    clawBone = skeleton->findBone("Bip01 R Finger0", 1);
}

void CSchnellGeist::archive() {
    CBasicEnemy::archive();
    // Older data has no breath state, so the field keeps its value.
    if (loadedVersion >= 2) propInt(&breathState, "BreathState");
}

int CSchnellGeist::takeHit(SDamageInfo* damage) {
    // From 50 hit points a hit of 35 leaves 15 and goes to the base; a hit of 40 would leave
    // exactly 10 and is caught here, without the base's handling.
    if (hitPoints - damage->amount > 10.0f) return CBasicEnemy::takeHit(damage);
    hitPoints = 10.0f;
    gEventList.setPersistentEvent("schnell_death", 1);
    return 0;
}

int CSchnellGeist::getDeathState() {
    // Outside these two AI states even motion 7 or 8 does not count as death.
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 7 ? 1 : state == 8 ? 2 : 0;
}

void CSchnellGeist::deathState(float) {
    kit::wantState(this, 7);
}

void CSchnellGeist::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("MeleeAttack");
        aiStates.addState("LeapAttack");
        return;
    }
    // Own states are handled after the base's, and at most one attack method runs per call.
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("LeapAttack"))
        leapAttack();
}

int CSchnellGeist::thinkExtra(float dt) {
    checkVictim();
    if (tongueBone >= 0 && tongueTipBone >= 0) {
        const CVector t = boneToWorld(tongueBone, CVector(0, 0, 0));
        const CVector d = boneToWorld(tongueTipBone, CVector(0, 0, 0));
        // Standing still gives a 10 percent chance of a drop per frame, and movement raises it: a
        // lastMove of length 3 at 1/30 s gives 0.7 + 0.1 = 0.8.
        const float chance = (lastMove * (dt * 7.0f)).length() + 0.1f;
        if (randomUnit() < chance) {
            const CVector down(0, -1.0f, 0);
            gGore.spawnBloodParticle(t + (d - t) * 0.6f, &down, 1);
        }
    }
    // Counted in frames, not seconds: from 2 it reaches 0 on the second frame, so vapour comes
    // every other frame. It runs on while breathing is off.
    --puffCounter;
    if (breathState && puffCounter <= 0 && tongueBone >= 0) {
        const CVector drift = localToWorldDir(CVector(0, -0.5f, 2.0f));
        spawnSmoke(boneToWorld(tongueBone, CVector(0, 0.2f, 0.5f)), 1.5f, &drift, 0x4000);
    }
    if (puffCounter <= 0) puffCounter = 2;
    if (kit::currentState(this) == 0 && idleSound[0]) {
        // The timer only runs in motion state 0 and resumes where it stopped.
        idleSoundTimer -= dt;
        if (idleSoundTimer <= 0.0f) {
            idleSoundTimer = idleSoundPeriod;
            idleSoundHandle = playSfx(idleSound);
        }
    } else {
        kit::stopSound(idleSoundHandle);
    }
    if (victim.get() && aiStates.isInState("Chasing")) {
        const float d = kit::groundDistance(victim->position, position);
        // Beyond melee range but no farther than 10 units, a leap has a 70 percent chance each
        // frame, provided the victim is within 15 degrees of the heading.
        if (d > 5.0f && d <= 10.0f && randomUnit() > 0.3f) {
            const CVector local = worldToLocal(victim->position);
            if (std::fabs(std::atan2(local.x, local.z)) <= kFifteenDegrees)
                aiStates.requestState("LeapAttack");
        }
    }
    return 0;
}

void CSchnellGeist::leapAttack() {
    // Nothing in this class requests motion state 11, so the motions themselves must lead there
    // from 5; until then the leap is requested again.
    if (kit::currentState(this) == 11)
        aiStates.requestState("Chasing");
    else
        kit::wantState(this, 5);
}

void CSchnellGeist::meleeAttack() {
    if (!checkVictim()) return;
    const int state = kit::currentState(this);
    if (kit::groundDistance(victim->position, position) > 5.0f) {
        chaseTolerance = 5.0f;
        aiStates.setDelay(0.5f);
        aiStates.requestState("Chasing");
        if (state == 10) kit::wantState(this, 0);
        return;
    }
    // Motion state 10 marks the end of a blow. The next one is drawn only here, so the choice
    // cannot change halfway through a blow.
    if (state == 10) {
        meleeChoice = randomInt(0, 1);
        kit::wantState(this, 0);
        return;
    }
    turnTowardPoint(victim->position);
    kit::wantState(this, meleeChoice == 0 ? 3 : 4);
}

void CSchnellGeist::handleMotionSignal(int signal) {
    switch (signal) {
    case 8000:
        strikeWithBone(15.0f, biteBone, 2.0f);
        break;
    case 8001:
        // Vapour continues until a motion signals 8002, even across a change of state.
        breathState = 1;
        playSfx("schnellbreath01");
        break;
    case 8002:
        breathState = 0;
        break;
    case 8003:
        strikeWithBone(20.0f, biteBone, 2.0f);
        break;
    case 8004:
        strikeWithBone(10.0f, clawBone, 2.0f);
        break;
    case 8005:
        playSfx("schnellarm0?.wav");
        break;
    case 8006:
        playSfx("schnellbite01.wav");
        break;
    case 8007:
        playSfx("schnellfootsteps0?.wav");
        break;
    case 8008:
        playSfx("schnelljump.wav");
        break;
    case 8009:
        playSfx("schnelldeath01.wav");
        break;
    default:
        break;
    }
    // The base receives every signal, including those handled above.
    CBasicEnemy::handleMotionSignal(signal);
}
