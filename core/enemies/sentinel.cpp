/*
 * Runs a melee monster whose motion state decides its behaviour. On each process() the motion
 * advances first, and its signals may seize, squeeze or release the victim through handleSignal().
 * Then a scripted walk, or else think(), asks for the next state from the victim's distance, and
 * only after that come gravity, turning and the pose. The hold spans states 10 and 11 and is
 * shared between think(), which times it, and the signals, which start and end it. takeHit() can
 * ask for a hurt or dying state at any moment.
 */
#include "core/enemies/sentinel.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CSentinel, CEnemy, 2)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

// Listed in the order of EBone, since setup() stores each index found at the same place in bones.
const char* const kBoneNames[CSentinel::kBones] = {"Bip01 Head",       "Bip01 L ForeArm",  "Bip01 R ForeArm",
                                                   "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
                                                   "Bip01 R Foot",     "Bip01 L Hand",     "Bip01 R Hand",
                                                   "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};

// Yaw in radians measured from +z toward +x: a target straight along +x gives pi/2.
float headingTo(const CVantorActor* from, const CVantorActor* to) {
    const CVector d = to->position - from->position;
    return std::atan2(d.x, d.z);
}

// True within 30 degrees to either side. The difference is wrapped because headings of 179 and
// -179 degrees are 2 degrees apart, not 358.
bool facing(const CEnemy* body, const CVantorActor* victim) {
    return std::fabs(wrapAngle(headingTo(body, victim) - body->orient.y)) < kPi / 6.0f;
}

} // namespace

// One table for the whole class, so the set-up that ran last supplies the indices for every
// sentinel.
int CSentinel::bones[CSentinel::kBones] = {};

CSentinel::CSentinel() {
    modelInstance.setModelName("sentinel.dfm");
    floorProbe = 0.6f;
    radius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CSentinel::~CSentinel() {
    kit::stopSound(hurtSound);
}

void CSentinel::setup() {
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
    }
    hurtSound = 0;
    holdTimer = 0.0f;
}

void CSentinel::archive() {
    CEnemy::archive();
    propDeformableModel(&modelInstance, "modelName");
    // Only data of version 1 carries this property; for other versions guardDistance keeps the
    // value it already has.
    if (loadedVersion == 1) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

// With a model, out must have room for five points: head, both upper arms and two spine bones.
int CSentinel::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const int which[5] = {bHead, bLUpperArm, bRUpperArm, bSpine, bSpine2};
    for (int i = 0; i < 5; ++i)
        out[i] = modelInstance.getBonePosition(bones[which[i]]);
    return 5;
}

// Takes the midpoint between the hands, shifts it 0.5 back in local space, and sets the actor 4
// below that in the world, keeping the actor's own orientation. Without a model the midpoint is
// the sentinel's origin.
int CSentinel::pushedBy(CVantorActor* actor, const CVector&) {
    if (!actor) return 0;
    CVector mid(0, 0, 0);
    if (hasModel())
        mid = (modelInstance.getBonePosition(bones[bLHand]) + modelInstance.getBonePosition(bones[bRHand])) *
              0.5f;
    const CVector world = localToWorld(mid + CVector(0, 0, -0.5f));
    actor->setPositionAndOrient(world - CVector(0, 4.0f, 0), actor->orient);
    return 1;
}

void CSentinel::handleSignal(int signal) {
    CCharacter* target = asCharacter(victim.get());
    switch (signal) {
    case 100: {
        if (!target) {
            kit::wantState(this, 0);
            return;
        }
        const CVector grab = localToWorld(CVector(0, 0, 4.0f));
        // The victim must be within 0.8 on the ground and 4 in height of a point 4 ahead.
        // startGettingGrabbed() stands last so that it runs only once every other test has passed;
        // any refusal drops the sentinel back to state 0.
        if (target->getDeathState() != 0 || target->getGrabber() || !target->canBeGrabbed(this) ||
            kit::groundDistance(target->position, grab) > 0.8f ||
            std::fabs(target->position.y - grab.y) > 4.0f || !target->startGettingGrabbed(this, 0))
            kit::wantState(this, 0);
        return;
    }
    case 101:
        stopGrabbing();
        return;
    case 102:
        if (target) {
            // The squeeze has no attacker: nothing the victim does with the record reads through one.
            SDamageInfo damage;
            damage.amount = randomFloat(1.0f, 5.0f);
            target->takeHit(&damage);
        }
        return;
    case 103:
        playSfx("wing?.wav");
        return;
    case 104:
        playSfx("sentinel-fall.wav");
        return;
    default:
        handleMotionEvent(signal);
        return;
    }
}

void CSentinel::process(float dt) {
    if (!updateCommon(dt)) return;
    // Cleared before the motion advances so that nothing left from the last frame reaches
    // moveStep.
    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleSignal(signal); });
    CCharacter::moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);
    // Read after the motion has advanced, because a signal handled there may already have asked
    // for another state.
    const int state = kit::currentState(this);
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 2 : 0);
    } else {
        radius = state == 10 || state == 11 ? 0.5f : 2.0f;
        think(state, dt);
    }
    // A motion list that leaves the hold without its release must not leave the victim hanging.
    const int now = kit::currentState(this);
    // The grabber test leaves alone a victim that someone else holds.
    CCharacter* held = asCharacter(victim.get());
    if (now != 10 && now != 11 && held && held->getGrabber() == this) stopGrabbing();
    kit::countAttackDelay(this, dt);
    // Looked up again, since stopGrabbing() may just have ended the hold.
    held = asCharacter(victim.get());
    kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

void CSentinel::think(int state, float dt) {
    switch (state) {
    // Chooses how to approach: state 3 beyond 12 units, state 2 nearer. Without a victim a patrol
    // walks in state 2, and with no patrol it rests in state 1.
    case 0: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target)
            kit::wantState(this, patrol(dt) ? 2 : 1);
        else
            kit::wantState(this, (target->position - position).length() > 12.0f ? 3 : 2);
        break;
    }
    case 1:
        lookForHero(dt);
        // Goes through state 0, which then picks the approach by distance.
        if (victim.get()) kit::wantState(this, 0);
        break;
    case 2: {
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            kit::wantState(this, patrol(dt) ? 2 : 0);
            break;
        }
        // The forward part is already kept in moveStep, so clearing the root motion here does not
        // lose the step.
        modelInstance.rootMotion = CVector(0, 0, 0);
        if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 4.0f), 0.5f, 10.0f * kDegree) ==
            -1)
            break;
        const float h = kit::groundDistance(target->position, position);
        if (h > 12.0f) kit::wantState(this, 3);
        // An attack needs reach, an expired delay and the victim within the facing cone. Half the
        // time it strikes in state 4, otherwise it tries to seize in state 10, with 5 seconds on
        // the hold timer.
        if (h <= 4.0f && attackDelay <= 0.0f && facing(this, target)) {
            if (randomChance(0.5f)) {
                kit::wantState(this, 4);
            } else {
                kit::wantState(this, 10);
                holdTimer = 5.0f;
            }
            attackDelay = 1.0f;
        }
        if (h > guardDistance) kit::wantState(this, 0);
        break;
    }
    case 3: {
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            kit::wantState(this, 0);
            break;
        }
        modelInstance.rootMotion = CVector(0, 0, 0);
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 4.0f), 0.5f, 10.0f * kDegree);
        const float d = (target->position - position).length();
        // Inside 12 units, states 14, 15, 4 and 2 each have a one in four chance.
        if (d < 12.0f) {
            if (randomChance(0.5f))
                kit::wantState(this, randomChance(0.5f) ? 14 : 15);
            else
                kit::wantState(this, randomChance(0.5f) ? 4 : 2);
        } else if (randomChance(0.1f)) {
            kit::wantState(this, randomChance(0.5f) ? 14 : 15);
        }
        break;
    }
    case 4:
        if (hasModel()) {
            // Hand and head are tried separately on each pass through this state, the head for
            // about twice the damage.
            kit::strikeAtPoint(this, boneToWorld(bones[bRHand], CVector(0, 0, 0)), 1.0f,
                               randomFloat(7.0f, 15.0f), this, this);
            kit::strikeAtPoint(this, boneToWorld(bones[bHead], CVector(0, 0, 0)), 1.0f,
                               randomFloat(15.0f, 30.0f), this, this);
        }
        break;
    case 9:
        kit::poolOnce(this, bloodKind);
        break;
    case 10:
        // Runs down from 5 seconds; below zero, state 11 follows, which still counts as holding.
        holdTimer -= dt;
        if (holdTimer < 0.0f) kit::wantState(this, 11);
        break;
    case 14:
    case 15: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            kit::wantState(this, 0);
            break;
        }
        // Sets the yaw outright instead of turning at the turn rate, so it faces the victim on
        // every frame of these states.
        orient.y = headingTo(this, target);
        updateOrientation();
        break;
    }
    default:
        break;
    }
}

int CSentinel::takeHit(SDamageInfo* damage) {
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        // One of the three hurt states, 5 to 7.
        kit::wantState(this, 5 + randomInt(0, 2));
        kit::playUnlessPlaying(this, hurtSound, "sentinel-hurt?.wav");
    } else {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // Further hits on a dying or dead sentinel must not restart the death motion or its sound.
        if (state != 8 && state != 9) {
            kit::wantState(this, 8);
            kit::stopSound(hurtSound);
            hurtSound = playSfx("sentinel-die.wav");
        }
    }
    return CEnemy::takeHit(damage);
}
