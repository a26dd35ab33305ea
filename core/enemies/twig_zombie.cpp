/*
 * Alternates between chasing a victim and swinging at it. The basic enemy's machine does the chase
 * and, once it is complete, hands over to "Attacking", which this class adds; attacking() returns
 * to "Chasing" when the victim has got away. Motion numbers link the parts: 1 and 6 move, 2
 * swings, and 3 and 4 belong to death.
 */
#include "core/enemies/twig_zombie.h"

#include "core/actor/damage_info.h"
#include "core/enemies/monster_kit.h"
#include "core/model/skeleton.h"

#include <cstring>

IMPLEMENT_ACTOR_TYPE(CTwigZombie, CBasicEnemy, 1)

namespace kit = monster_kit;

CTwigZombie::CTwigZombie() {
    modelInstance.setModelName("twigzombie.dfm");
    turnFactor = 0.75f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 6;
    AlertDistance = 3.0f;
    chaseTolerance = 15.0f;
    runDistance = 999.0f;
    hitReactionEnabled = 1;
    std::strcpy(hitReactionName, "flinch");
    // Adds "Attacking" before the next line makes it the target of a finished chase.
    CTwigZombie::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "Attacking");
    aiStates.setInitialState("Alert");
    aiStates.reset();
    std::strcpy(hurtSound, "twighit0?.wav");
    std::strcpy(idleSound, "twigloop01.wav");
    leavesFootprints = 0;
}

CTwigZombie::~CTwigZombie() {
    kit::stopSound(idleSoundHandle);
}

void CTwigZombie::setup() {
    CBasicEnemy::setup();
    // Compared with case: "sm_twig.dfm" keeps the walk.
    if (std::strcmp(modelName(), "SM_TWIG.DFM") == 0) walkMotion = 6;
    if (!skeleton) return;
    fingerBone = skeleton->findBone("Bip01 L Finger0", 1);
    handBone = skeleton->bones[fingerBone].parent;
}

int CTwigZombie::takeHit(SDamageInfo* damage) {
    // Cleared before the basic enemy handles the hit, so that it already sees a hit without blood.
    damage->bloodFactor = 0.0f;
    return CBasicEnemy::takeHit(damage);
}

// Motions 3 and 4 count as dying and dead only in "Death" or "Animation"; in any other state the
// answer is 0.
int CTwigZombie::getDeathState() {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 3 ? 1 : state == 4 ? 2 : 0;
}

void CTwigZombie::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 3);
}

void CTwigZombie::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("Attacking");
        return;
    }
    // The basic table runs first, so a switch it makes to "Attacking" is acted on in the same
    // frame.
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("Attacking")) attacking();
}

void CTwigZombie::handleMotionSignal(int signal) {
    if (signal == 8700) playSfx("twigfootstep0?.wav");
    if (signal == 8701) playSfx("twigswing0?.wav");
    CBasicEnemy::handleMotionSignal(signal);
}

int CTwigZombie::thinkExtra(float dt) {
    checkVictim();
    const int state = kit::currentState(this);
    // The timer runs only in the two moving motions. In any other motion the sound is stopped and
    // the remaining wait is kept.
    if ((state == 1 || state == 6) && idleSound[0]) {
        idleSoundTimer -= dt;
        if (idleSoundTimer <= 0.0f) {
            idleSoundTimer = idleSoundPeriod;
            idleSoundHandle = playSfx(idleSound);
        }
    } else {
        kit::stopSound(idleSoundHandle);
    }
    clothList.setImpulse(lastMove * (-4000.0f * dt));
    return 0;
}

void CTwigZombie::attacking() {
    if (!checkVictim()) return;
    turnTowardPoint(victim->position);
    const float m = modelInstance.getMarkerPosition();
    // The first pass only asks for the swing; the marker is judged once motion 2 is playing.
    if (kit::currentState(this) != 2) {
        kit::wantState(this, 2);
        return;
    }
    if (m >= 0.15f && m <= 0.2f) {
        // The sweep sets the speed factor for good (kept as the creature always did).
        speed = 1.0f;
        SDamageInfo damage;
        // Damage grows with the body: a sizeScale of 0.5 deals 5.
        damage.amount = 10.0f * sizeScale;
        damage.attacker = this;
        damage.attackerCarrier = this;
        const CVector mid =
            (modelInstance.getBonePosition(handBone) + modelInstance.getBonePosition(fingerBone)) * 0.5f;
        // The blow is struck half-way between hand and finger. The bone positions are in model
        // space, so the length of mid is its distance from the model's origin.
        hitVictimAtPoint(localToWorld(mid), mid.length(), &damage);
    } else if (m > 0.2f && kit::groundDistance(victim->position, position) > 3.0f) {
        aiStates.setDelay(1.0f);
        aiStates.requestState("Chasing");
    }
}
