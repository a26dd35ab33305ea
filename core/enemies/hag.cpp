/*
 * Runs a melee monster on two layers: named AI states decide what to do, and numbered motion
 * states, asked for through monster_kit, decide what the body plays. The constructor registers
 * three extra AI states and ties the end of a chase to the melee state; while running, the base's
 * states are served first and these after them. Blows land on signals that come back from the
 * motions, not when an attack is chosen. Hits, fire and healing all work on hitPoints, and
 * burnTime decides how much of a hit counts.
 */
#include "core/enemies/hag.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CHag, CBasicEnemy, 1)

namespace kit = monster_kit;

namespace {
constexpr float kPi = 3.14159265f;
} // namespace

CHag::CHag() {
    modelInstance.setModelName("hag.dfm");
    for (const char* cloth : {"hagdress.cth", "haghair.cth", "hagshal.cth"})
        clothList.add(cloth);
    radius = 0.5f;
    turnFactor = 2.5f;
    drawSecondPass = 1;
    FadeVal = 1.0f;
    noGoalMotion = idleMotion = 0;
    walkMotion = runMotion = 1;
    AnimationState = 0;
    // Mode 0 just adds the state names, so MeleeAttack is registered before the transition below
    // names it. The class name makes the call non-virtual, which is all a constructor can get
    // anyway.
    CHag::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    chaseTolerance = 6.0f;
    aiStates.setInitialState("Alert");
    aiStates.reset();
    CanBurn = 1;
    std::strcpy(hurtSound, "haghit0?.wav");
    std::strcpy(deathSound, "hagdeath0?.wav");
    std::strcpy(idleSound, "hagamb0?.wav");
    idleSoundPeriod = 6.0f;
    // System 0 carries the burning and the inward healing particles, system 4 the rising ring.
    // Both are attached to this actor, so the destructor stops and detaches the same two.
    for (int s : {0, 4}) {
        particleSystems[s].setNumParticles(256);
        particleSystems[s].attach(this);
        particleSystems[s].start(0);
    }
}

CHag::~CHag() {
    for (int s : {4, 0}) {
        particleSystems[s].stop(0);
        particleSystems[s].detach();
    }
    kit::stopSound(idleSoundHandle);
    kit::stopSound(healSound);
}

void CHag::setup() {
    CBasicEnemy::setup();
    if (!skeleton) return;
    headBone = skeleton->findBone("Bip01 Head", 1);
    handBone = skeleton->findBone("Bip01 R Hand", 1);
    phantomEyeBone = headBone;
}

int CHag::renderSecondPass() {
    const int drew = CBasicEnemy::renderSecondPass();
    particleSystems[0].render();
    particleSystems[4].render();
    return drew;
}

// The amount is scaled in the caller's struct, so the base sees the reduced value too. A hit of 50
// costs 5 outside fire and 50 while burnTime runs. A deadly hit returns 1 before the base call.
// Other hits go straight to CEnemy, past CBasicEnemy.
int CHag::takeHit(SDamageInfo* damage) {
    if (!(burnTime > 0.0f)) damage->amount *= 0.1f;
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        if (deathSound[0]) playSfx(deathSound);
        hitPoints = 0.0f;
        aiStates.requestState("Death");
        return 1;
    }
    const int answer = CEnemy::takeHit(damage);
    // The first test keeps two empty references from counting as a match.
    if (damage->attackerCarrier.get() && damage->attackerCarrier == victim.get()) lookTimer = MadTimer;
    if (hurtSound[0] && !gSound.isSfxPlaying(hurtSoundHandle)) hurtSoundHandle = playSfx(hurtSound);
    return answer;
}

// Motion 6 answers 1 and motion 7 answers 2, but just while the AI is in Death or Animation; in
// other AI states the answer is 0 whatever the body plays.
int CHag::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 6 ? 1 : state == 7 ? 2 : 0;
}

void CHag::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 6);
}

void CHag::startBurning(const CVector& direction, float seconds) {
    kit::wantState(this, 8);
    // The base's start of burning for twice the time, whatever CanBurn says.
    const int canBurn = CanBurn;
    CanBurn = 1;
    CBasicEnemy::startBurning(direction, 2.0f * seconds);
    CanBurn = canBurn;
}

void CHag::burnState(float dt) {
    // Tested before the time is taken off, so the step in which it runs out still burns and
    // BurnComplete follows one step later.
    if (burnTime <= 0.0f) {
        burnTime = 0.0f;
        aiStates.followTransition("BurnComplete");
        return;
    }
    burnTime -= dt;
    // She takes the base's burn damage, in full since she burns.
    SDamageInfo damage;
    // Scaling by dt makes the loss per second the same at any step length. The local hero is named
    // as attacker, so takeHit also refreshes lookTimer when he is the victim.
    damage.amount = dt * burnDamageRate;
    damage.attacker = localHero();
    damage.attackerCarrier = localHero();
    takeHit(&damage);
    stunned = 0;
    if (!skeleton) return;
    for (int bone = 0; bone < skeleton->boneCount; ++bone) {
        if (!std::strstr(skeleton->bones[bone].name, "Bip01")) continue;
        if (!testParticleDensity()) continue;
        const CVector at = boneToWorld(bone, CVector(0, 0, 0)) - position;
        // The sideways push fades with the fire: burnDirection counts double with 4 s left and
        // half with 1 s left.
        const CVector velocity = burnDirection * (burnTime * 0.5f) + CVector(0, randomFloat(0.8f, 1.5f), 0);
        const float life = randomFloat(1.0f, 1.5f);
        const float size = randomFloat(0.8f, 1.0f);
        particleSystems[0].emit(life, 1.0f, 0.0f, size, 0.5f, 1.0f, 1.0f, 1.0f, &at, &velocity, nullptr, 2);
    }
}

void CHag::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("HagAlert");
        aiStates.addState("MeleeAttack");
        aiStates.addState("Healing");
        return;
    }
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("HagAlert"))
        hagAlert(dt);
    else if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("Healing"))
        healing(dt);
}

int CHag::thinkExtra(float dt) {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation") && !aiStates.isInState("Burn"))
        checkVictim();
    particleSystems[0].process(dt);
    particleSystems[4].process(dt);
    // The idle timer runs down just in motion 0. Leaving that motion stops the sound but keeps the
    // remaining time.
    if (kit::currentState(this) == 0 && idleSound[0]) {
        idleSoundTimer -= dt;
        if (idleSoundTimer <= 0.0f) {
            idleSoundTimer = idleSoundPeriod;
            idleSoundHandle = playSfx(idleSound);
        }
    } else {
        kit::stopSound(idleSoundHandle);
    }
    if (hitPoints < maxHitPoints && !aiStates.isInState("Death") && !aiStates.isInState("Burn")) heal(dt);
    return 0;
}

void CHag::heal(float dt) {
    hitPoints += 15.0f * dt;
    if (!gSound.isSfxPlaying(healSound)) {
        pushSfxOptions();
        // The random start position is set between push and pop, so it stays with this one sound.
        setNextSfxStartPos(randomUnit(), kSfxPosFraction);
        healSound = playSfxFollow("hagheal01L.wav");
        popSfxOptions(0);
    }
    if (!particleSystems[0].isActive()) return;
    for (int i = 0; i < 5; ++i) {
        if (!testParticleDensity()) continue;
        const float az = randomFloat(kPi, 2.0f * kPi), ay = randomFloat(kPi, 2.0f * kPi),
                    ax = randomFloat(kPi, 2.0f * kPi);
        const CXForm turn = multiplyXForm(multiplyXForm(xformFromRotationZ(az), xformFromRotationY(ay)),
                                          xformFromRotationX(ax));
        const CVector p = xformRotate(turn, CVector(0, 0, 8.0f));
        // Particles start 8 units away and are pulled inward. With t seconds of life they cover
        // 0.1t + 0.1t² of the way, so they meet the centre after about 2.7 s of their 3 s.
        const CVector velocity = p * -0.1f, acceleration = p * -0.2f;
        particleSystems[0].emit(3.0f, 1.0f, 0.0f, 0.7f, 0.0f, 0.3f, 0.2f, randomFloat(0.5f, 1.0f), &p,
                                &velocity, &acceleration, 0);
    }
    if (!testParticleDensity()) return;
    const float a = randomFloat(0.0f, 2.0f * kPi);
    const CVector offset(2.0f * std::sin(a), randomFloat(1.0f, 6.0f), 2.0f * std::cos(a));
    const CVector velocity(0, 0.1f, 0), acceleration(0, 1.0f, 0);
    particleSystems[4].emit(2.0f, 0.7f, 0.0f, 0.3f, 1.0f, 1.0f, 0.0f, 0.0f, &offset, &velocity, &acceleration,
                            0);
}

void CHag::hagAlert(float dt) {
    followee = nullptr;
    lookForHero(dt);
    if (victim.get()) {
        CCharacter* target = asCharacter(victim.get());
        // A dead victim is dropped here when a script victim is set. The state stays HagAlert, so
        // the next step looks for a new one.
        if (target && target->getDeathState() != 0 && scriptVictim.get()) {
            scriptVictim = ActorRef();
            victim = ActorRef();
            return;
        }
        kit::wantState(this, 0);
        chaseTolerance = 6.0f;
        aiStates.setDelay(0.5f);
        aiStates.requestState("Chasing");
        return;
    }
    if (kit::currentState(this) != 2) kit::wantState(this, 0);
}

void CHag::meleeAttack() {
    if (!checkVictim()) return;
    const float d = kit::groundDistance(victim->position, position);
    if (d > 6.0f) {
        chaseTolerance = 6.0f;
        aiStates.setDelay(0.5f);
        aiStates.requestState("Chasing");
        return;
    }
    turnTowardPoint(victim->position);
    // Beyond 6 units she chases, from 4 to 6 she uses attack 4, and nearer than that attack 5. An
    // attack is asked for from motion 0, so a running blow ends before the next is chosen.
    const int attack = d > 4.0f ? 4 : 5;
    const int state = kit::currentState(this);
    if (state == 0)
        kit::wantState(this, attack);
    else if (state != 4 && state != 5)
        kit::wantState(this, 0);
    // Once the far attack is past 80 percent she closes in to 4 units, which brings the near
    // attack into range.
    if (state == 4 && modelInstance.getMarkerPosition() > 0.8f) {
        chaseTolerance = 4.0f;
        aiStates.requestState("Chasing");
    }
}

void CHag::healing(float dt) {
    if (!checkVictim()) return;
    kit::wantState(this, 0);
    // This gain comes on top of the 15 per second that thinkExtra gives below maxHitPoints. A
    // victim within 6 units ends the rest early.
    hitPoints += 25.0f * dt;
    if (victim.get() && kit::groundDistance(victim->position, position) <= 6.0f) {
        aiStates.requestState("MeleeAttack");
        return;
    }
    if (hitPoints >= 100.0f) {
        chaseTolerance = 6.0f;
        aiStates.requestState("Chasing");
    }
}

void CHag::handleMotionSignal(int signal) {
    if (signal == 8400) strikeWithBone(25.0f, handBone, 2.0f);
    if (signal == 8401) strikeWithBone(15.0f, handBone, 2.0f);
    if (signal == 8402 && randomInt(0, 1) == 0) playSfx("hagattack0?.wav");
}
