/*
 * Adds to the basic NPC a melee state, placement of carried boxes and two particle effects. The
 * constructor sizes and attaches the particle systems but does not start them; thinkExtra()
 * advances both and feeds whichever is active, and renderSecondPass() draws them after the body. A
 * completed chase enters MeleeAttack, and meleeAttack() goes back to Chasing when the victim is
 * too far away.
 */
#include "core/enemies/ghost_girl.h"

#include "core/enemies/monster_kit.h"
#include "core/items/box_actor.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"

#include <cmath>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CRobin, CBasicNPC, 1)

namespace kit = monster_kit;

namespace {
constexpr float kTwoPi = 6.2831853f;
} // namespace

CRobin::CRobin() {
    modelInstance.setModelName("Robin.dfm");
    radius = 0.5f;
    turnFactor = 1.2f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 2;
    AnimationState = 0;
    FadeVal = 1.0f;
    drawSecondPass = 1;
    particleTimer = 0.1f;
    for (int s = 0; s < 2; ++s) {
        particleSystems[s].setNumParticles(256);
        particleSystems[s].attach(this);
    }
    CRobin::stateTable(0.0f, 0);
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    aiStates.setInitialState("Animation");
    aiStates.reset();
}

CRobin::~CRobin() {
    for (int s = 0; s < 2; ++s) {
        particleSystems[s].stop(0);
        particleSystems[s].detach();
    }
}

void CRobin::setup() {
    CBasicNPC::setup();
    if (!skeleton) return;
    robinHeadBone = skeleton->findBone("Bip01 Head", 1);
    handBone = skeleton->findBone("Bip01 R Hand", 1);
    headBone = robinHeadBone;
    // getCarryObjToBodyXForm() looks up the bone through hands[], so the right hand has to be
    // entered here before anything is placed in it.
    hands[0].bone = handBone;
}

int CRobin::renderSecondPass() {
    CBasicNPC::renderSecondPass();
    particleSystems[0].render();
    particleSystems[1].render();
    return 1;
}

// Places a carried box by its model name, ignoring case. An empty hand, an actor that is not a box
// and the doll use the base placement; the bowl has its own offset and angles, and other boxes
// share one set. The grip is multiplied by the hand bone's matrix, in that order, so it follows
// the hand.
CXForm CRobin::getCarryObjToBodyXForm(int hand) {
    auto* box = static_cast<CBoxActor*>(asActorOfType(hands[hand].actor.get(), CBoxActor::actorType.hash));
    if (!box || strcasecmp(box->model.getModelName(), "DOLL.KFM") == 0)
        return CBasicNPC::getCarryObjToBodyXForm(hand);
    CXForm held;
    if (strcasecmp(box->model.getModelName(), "WOOD_BOWL.KFM") == 0)
        xformFromAngles(held, CVector(0.2f, -0.08f, 0.0f), CVector(0.0f, -2.1f, -1.75f));
    else
        xformFromAngles(held, CVector(0.2f, 0.0f, 0.1f), CVector(3.0f, 0.0f, 1.8f));
    return multiplyXForm(held, modelInstance.boneMatrices[hands[hand].bone]);
}

int CRobin::thinkExtra(float dt) {
    CBasicNPC::thinkExtra(dt);
    particleSystems[0].process(dt);
    particleSystems[1].process(dt);
    // Both systems share this timer. With neither active it runs on below zero, so a newly started
    // effect emits on the next step. It is set to 0.05 rather than increased by it, so a long step
    // still gives one burst: steps of 0.1 s give 10 bursts a second.
    particleTimer -= dt;
    if (particleTimer > 0.0f) return 0;
    if (particleSystems[0].isActive()) {
        particleTimer = 0.05f;
        emitEmbers();
    }
    if (particleSystems[1].isActive()) {
        particleTimer = 0.05f;
        emitRing();
    }
    return 0;
}

// Scatters up to 20 particles around the middle of the body, 0.5 to 1.5 units from it in random
// directions. The centre is taken relative to position, and d is both the offset from it and a
// vector handed to emit().
void CRobin::emitEmbers() {
    const CBoundingBox3D box = getLocalBox();
    const CVector centre = localToWorld((box.min + box.max) * 0.5f) - position;
    const CVector up(0.0f, 5.0f, 0.0f);
    for (int i = 0; i < 20; ++i) {
        if (!testParticleDensity()) continue;
        const float ax = randomFloat(0.0f, kTwoPi), ay = randomFloat(0.0f, kTwoPi),
                    az = randomFloat(0.0f, kTwoPi);
        const CQuaternion turn =
            quatMultiply(quatMultiply(quatFromAngleX(ax), quatFromAngleY(ay)), quatFromAngleZ(az));
        const CVector d = xformRotate(quatToXForm(turn), CVector(0.0f, randomFloat(0.5f, 1.5f), 0.0f));
        const CVector at = centre + d;
        const float red = randomFloat(0.3f, 0.6f), green = randomFloat(0.0f, 0.2f);
        particleSystems[0].emit(1.0f, 1.0f, 0.0f, 0.7f, 0.0f, red, green, 0.0f, &at, &d, &up, 0);
    }
}

void CRobin::emitRing() {
    const CVector up(0.0f, 1.5f, 0.0f);
    for (int i = 0; i < 20; ++i) {
        const float t = randomFloat(0.0f, kTwoPi);
        // The points lie on a circle of radius 10, not inside it: t = 0 gives (0, 0, 10) and a
        // quarter turn gives (10, 0, 0).
        const CVector at(10.0f * std::sin(t), 0.0f, 10.0f * std::cos(t));
        const CVector rise =
            randomFloat(0.0f, 1.0f) > 0.5f ? CVector(0.0f, 0.5f, 0.0f) : CVector(0.0f, 0.0f, 0.0f);
        particleSystems[1].emit(1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.53f, 1.0f, 0.46f, &at, &rise, &up, 1);
    }
}

void CRobin::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("MeleeAttack");
        return;
    }
    CBasicNPC::stateTable(dt, mode);
    if (aiStates.isInState("MeleeAttack")) meleeAttack();
}

void CRobin::meleeAttack() {
    if (!checkVictim()) return;
    // Beyond 7.0 units on the ground the attack is dropped for a chase; within it she keeps
    // turning to the victim and asking for motion 5.
    if (kit::groundDistance(victim->position, position) > 7.0f) {
        aiStates.setDelay(1.0f);
        aiStates.requestState("Chasing");
        return;
    }
    turnTowardPoint(victim->position);
    kit::wantState(this, 5);
}
