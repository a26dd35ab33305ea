/*
 * Adds biting, leaping and meat eating to the named-state machine of the basic enemy. The
 * constructor registers three states and redirects the end of a chase to MeleeAttack, which bites,
 * leaps or asks for a closer chase. thinkExtra runs beside the states, plays idle sounds and once
 * a second may break off into ChaseFood. The attack states only choose motions; the damage is
 * dealt in handleMotionSignal when a motion sends its signal. chaseTolerance is shared between the
 * chase and both attacks and decides how near the next chase goes.
 */
#include "core/enemies/black_dog.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/items/box_actor.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CDog, CBasicEnemy, 2)

namespace kit = monster_kit;

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr float kFifteenDegrees = 0.261799f;
constexpr float kTwentyDegrees = 0.349066f;
constexpr float kMeatReach = 20.0f;

} // namespace

CDog::CDog() {
    modelInstance.setModelName("blackDog.dfm");
    radius = 1.5f;
    collisionTop = 3.0f;
    stepHeight = 1.0f;
    turnFactor = 1.75f;
    drawSecondPass = 1;
    FadeVal = 1.0f;
    noGoalMotion = idleMotion = 0;
    walkMotion = 1;
    runMotion = 2;
    AnimationState = 0;
    // The first chase ends 12.0 away, which leaves room for a leap; meleeAttack lowers this to 6.0
    // for a bite.
    chaseTolerance = 12.0f;
    runDistance = 5.0f;
    headBone = 0;
    spineBone = -1;
    allegiance = 1;
    // Mode 0 only adds the names of the three extra states. Mode 1 does the work of a frame.
    CDog::stateTable(0.0f, 0);
    aiStates.addTransition("ChaseFoodComplete", "Alert");
    aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
    aiStates.setInitialState("Alert");
    aiStates.reset();
    std::strcpy(hurtSound, "doghit0?.wav");
    std::strcpy(deathSound, "dogdeath0?.wav");
    std::strcpy(idleSound, "dogamb0?.wav");
    idleSoundPeriod = 7.0f;
    PhantomEyesActive = 0;
    phantomEyeOffsetLeft = CVector(-0.266f, 0.125f, 0.5031f);
    phantomEyeOffsetRight = CVector(0.266f, 0.125f, 0.5031f);
    phantomEyeAnglesLeft = phantomEyeAnglesRight = CVector(0, kHalfPi, 0);
}

CDog::~CDog() {
    kit::stopSound(idleSoundHandle);
}

void CDog::setup() {
    CBasicEnemy::setup();
    if (!skeleton) return;
    mouthBone = skeleton->findBone("Dummy01", 1);
    if (CVantorActor* meat = food.get()) meat->pickedUp(this);
    if (strcasecmp(modelName(), "BDOG.DFM") == 0) {
        PhantomEyesActive = 1;
        phantomEyeBone = skeleton->findBone("Bip01 Head", 1);
        PhantomEyeColor = CVector(1.0f, 0, 0);
    }
}

void CDog::archive() {
    CBasicEnemy::archive();
    if (loadedVersion >= 2) {
        propActorRef(&food, "Food");
        propFloat(&eatTime, "EatTime");
    }
}

int CDog::getDeathState() {
    // Motion states 5 and 6 count as death only while the machine is in Death or Animation;
    // elsewhere the answer is 0.
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) return 0;
    const int state = kit::currentState(this);
    return state == 5 ? 1 : state == 6 ? 2 : 0;
}

void CDog::deathState(float) {
    followee = nullptr;
    kit::wantState(this, 5);
    // The fade waits for motion state 6 and is started once, though this method runs again while
    // Death lasts.
    if (PhantomEyesActive && !eyesFading && kit::currentState(this) == 6) {
        eyesFading = 1;
        setPhantomEyes(1, 1.0f, 0.0f, 5.0f, 1.0f, 0.0f, 0.0f);
    }
}

void CDog::stateTable(float dt, int mode) {
    if (mode == 0) {
        aiStates.addState("MeleeAttack");
        aiStates.addState("ChaseFood");
        aiStates.addState("LeapAttack");
        return;
    }
    CBasicEnemy::stateTable(dt, 1);
    if (aiStates.isInState("MeleeAttack"))
        meleeAttack();
    else if (aiStates.isInState("ChaseFood"))
        chaseFood(dt);
    else if (aiStates.isInState("LeapAttack"))
        leapAttack();
}

CVantorActor* CDog::findMeat() {
    if (!gSet) return nullptr;
    CVantorActor* best = nullptr;
    float bestDistance = kMeatReach;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        auto* box = static_cast<CBoxActor*>(asActorOfType(list.actors[i], CBoxActor::actorType.hash));
        // Carried meat is left out, so two dogs do not go for a piece that one of them already
        // holds.
        if (!box || box->carriedByActor.get() || strcasecmp(box->model.getModelName(), "meat1.kfm") != 0)
            continue;
        const float d = kit::groundDistance(box->position, position);
        // The limit of 20.0 is included, and of two pieces equally far the later in the list wins.
        if (d <= bestDistance) {
            bestDistance = d;
            best = box;
        }
    }
    return best;
}

int CDog::thinkExtra(float dt) {
    const int state = kit::currentState(this);
    turnFactor = state == 1 ? 1.2f : 2.0f;
    // A dog after food neither searches again nor plays idle sounds, and it does not look for a
    // victim.
    if (aiStates.isInState("ChaseFood")) return 0;
    if (!idleSound[0]) {
        kit::stopSound(idleSoundHandle);
    } else if (state == 0 || state == 8) {
        // The timer runs only in motion states 0 and 8, so other motions put off the next sound.
        idleSoundTimer -= dt;
        if (idleSoundTimer <= 0.0f) {
            idleSoundTimer = idleSoundPeriod;
            idleSoundHandle = playSfx(idleSound);
        }
    }
    if (!aiStates.isInState("Death") && !aiStates.isInState("Animation")) checkVictim();
    if (aiStates.isInState("Death")) return 0;
    foodSearchTimer -= dt;
    if (foodSearchTimer > 0.0f) return 0;
    foodSearchTimer = 1.0f;
    if (CVantorActor* meat = findMeat()) {
        eatTimeLeft = eatTime;
        food = meat;
        const char* current = aiStates.getCurrentStateName();
        // Remembers the state being left, so that a dog that loses the meat on the way takes up
        // what it was doing.
        if (current) aiStates.setTransitionTarget("ChaseFoodComplete", current);
        aiStates.requestState("ChaseFood");
    }
    return 0;
}

void CDog::meleeAttack() {
    if (!checkVictim()) return;
    turnTowardPoint(victim->position);
    // Up to 6.0 it bites. Further off, say at 9.0, a victim 10 degrees off the nose is leapt at,
    // while one at 30 degrees is chased to 6.0 first.
    if (kit::groundDistance(victim->position, position) > 6.0f) {
        CVector local = worldToLocal(victim->position);
        local.y = 0.0f;
        if (std::fabs(std::atan2(local.x, local.z)) < kFifteenDegrees) {
            aiStates.requestState("LeapAttack");
        } else {
            chaseTolerance = 6.0f;
            aiStates.requestState("Chasing");
        }
        return;
    }
    kit::wantState(this, 4);
}

void CDog::leapAttack() {
    if (!checkVictim()) return;
    const int state = kit::currentState(this);
    // It can steer only in the early part of the leap; after marker 0.3 the direction stays, so a
    // victim can step aside.
    if (state == 3 && modelInstance.getMarkerPosition() < 0.3f) turnTowardPoint(victim->position);
    // State 7 follows the leap: the long tolerance comes back, so the next chase may end in
    // another leap.
    if (state == 7) {
        kit::wantState(this, 0);
        chaseTolerance = 12.0f;
        aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
        aiStates.requestState("Chasing");
    } else {
        kit::wantState(this, 3);
    }
}

void CDog::chaseFood(float dt) {
    CVantorActor* meat = food.get();
    if (!meat) {
        aiStates.followTransition("ChaseFoodComplete");
        return;
    }
    CVantorActor* carrier = meat->getCarrier();
    // Its own carrying has to pass this test, since the dog is the carrier from the first frame of
    // eating.
    if (carrier && carrier != this) {
        food = ActorRef();
        aiStates.followTransition("ChaseFoodComplete");
        return;
    }
    if (walkToPoint(meat->position, nullptr, homeOffset, 0.2f, kTwentyDegrees) == 0) {
        kit::wantState(this, 2);
        return;
    }
    // Arrived, or no way found: it eats where it stands.
    meat->pickedUp(this);
    victim = ActorRef();
    kit::wantState(this, 9);
    // Time counts only while it eats, not on the way. The default eatTime of 5.0 gives five
    // seconds.
    eatTimeLeft -= dt;
    if (eatTimeLeft > 0.0f) return;
    // The meat is let go before it is marked for deletion, so the dog does not hold an actor about
    // to vanish.
    meat->dropped(nullptr);
    gMissionActors->markActorToDelete(meat, 1);
    food = ActorRef();
    requestInitialState();
}

// The motions time the blows: 8600 bites for 5.0 and 8601 strikes for 10.0, both at the mouth bone
// within 2.0.
void CDog::handleMotionSignal(int signal) {
    switch (signal) {
    case 8600:
        strikeWithBone(5.0f, mouthBone, 2.0f);
        playSfx("dogbite0?.wav");
        break;
    case 8601:
        strikeWithBone(10.0f, mouthBone, 2.0f);
        playSfx("dogjump0?.wav");
        break;
    case 8602:
        playSfx("dogfoot0?.wav");
        break;
    default:
        break;
    }
}
