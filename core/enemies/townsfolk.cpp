/*
 * Sets up friendly characters on the basic enemy's state machine by switching off or narrowing its
 * hostile parts. Constructors choose the model, cloth and motion numbers, and the inherited table
 * then drives them. The overrides hold back the victim check, the motion signals and the usual
 * death.
 */
#include "core/enemies/townsfolk.h"

#include "core/enemies/monster_kit.h"
#include "core/items/box_actor.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"

#include <strings.h>

// CTownsfolk has no actor type of its own, so the four townsfolk are registered directly under
// CBasicNPC.
IMPLEMENT_ACTOR_TYPE(CBasicNPC, CBasicEnemy, 1)
IMPLEMENT_ACTOR_TYPE(COstrow, CBasicNPC, 1)
IMPLEMENT_ACTOR_TYPE(CSearchParty, CBasicNPC, 1)
IMPLEMENT_ACTOR_TYPE(CHarwick, CBasicNPC, 1)
IMPLEMENT_ACTOR_TYPE(CGrandma, CBasicNPC, 1)

namespace kit = monster_kit;

CBasicNPC::CBasicNPC() {
    modelInstance.setModelName("ostrow.dfm");
    radius = 1.0f;
    turnFactor = 1.0f;
    noGoalMotion = idleMotion = 0;
    walkMotion = runMotion = 1;
    chaseTolerance = 0.0f;
    allegiance = 2;
    AlertDistance = 5.0f;
    aiStates.setInitialState("Animation");
    aiStates.reset();
}

void CBasicNPC::setTownsfolk(const char* model, const char* cloth, int stand, int walk, int nearChase,
                             int farChase) {
    // The numbers do not land in fields of the same name: walk sets idleMotion, while nearChase
    // and farChase set walkMotion and runMotion. With 0, 0, 1, 1 a figure plays motion 0 at rest
    // and 1 in both chases.
    modelInstance.setModelName(model);
    if (cloth) clothList.add(cloth);
    turnFactor = 1.5f;
    noGoalMotion = stand;
    idleMotion = walk;
    walkMotion = nearChase;
    runMotion = farChase;
    AnimationState = 0;
}

int CBasicNPC::getTargetPoints(CVector*) {
    return 0;
}

int CBasicNPC::isFoe(CVantorActor* actor) {
    return isActorOfTypeHash(actor, CBasicNPC::actorType.hash) ? 0 : 1;
}

int CBasicNPC::thinkExtra(float) {
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) checkVictim();
    return 0;
}

// Mode 0 is the call in which a class adds its own states; there are none here, so only the other
// modes reach the basic enemy's table.
void CBasicNPC::stateTable(float dt, int mode) {
    if (mode != 0) CBasicEnemy::stateTable(dt, mode);
}

// Signals end here and do not reach the basic enemy's handler.
void CBasicNPC::handleMotionSignal(int) {}

void CBasicNPC::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 0);
}

void CTownsfolk::deathState(float) {
    kit::wantState(this, 0);
}

COstrow::COstrow() {
    setTownsfolk("ostrow.dfm", "ostrowcloth.cth", 0, 0, 1, 1);
}

int COstrow::thinkExtra(float dt) {
    CBasicNPC::thinkExtra(dt);
    clothList.setImpulse(lastMove * (-1000.0f * dt));
    return 0;
}

CSearchParty::CSearchParty() {
    setTownsfolk("Bill.dfm", nullptr, 0, 0, 1, 1);
}

CHarwick::CHarwick() {
    setTownsfolk("Harwick.dfm", "Harwickcloth.cth", 0, 0, 0, 0);
}

CGrandma::CGrandma() {
    setTownsfolk("Grandma.dfm", "Grandmadress.cth", 0, 0, 1, 1);
}

void CGrandma::setup() {
    CTownsfolk::setup();
    if (skeleton) hands[0].bone = skeleton->findBone("Bip01 R Hand", 1);
}

// An empty hand or another object falls back to the base class. The broom's offset is in the hand
// bone's frame, hence multiplied before the bone matrix; 1.56 radians is just under a quarter
// turn.
CXForm CGrandma::getCarryObjToBodyXForm(int hand) {
    auto* box = static_cast<CBoxActor*>(asActorOfType(hands[hand].actor.get(), CBoxActor::actorType.hash));
    if (!box || strcasecmp(box->model.getModelName(), "BROOM.KFM") != 0)
        return CTownsfolk::getCarryObjToBodyXForm(hand);
    CXForm broom;
    xformFromAngles(broom, CVector(0.07f, -0.15f, 0.0f), CVector(0.0f, 1.56f, 1.56f));
    return multiplyXForm(broom, modelInstance.boneMatrices[hands[hand].bone]);
}
