/*
 * Runs a walking melee monster as a machine over motion state numbers. Each frame process hands
 * the current state to think, which asks for new states through wantState and answers a follow
 * distance; process then steers, advances the motion, applies gravity, poses the model and bleeds
 * the stumps. Damage enters through takeHit, which lets checkLimbLoss scale the record before hit
 * points come off. The parts array filled by setup ties these together, since strikes, bleeding,
 * aiming and death ask it what is still attached.
 */
#include "core/enemies/bride.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CBride, CEnemy, 4)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
constexpr float kFollowDistance = 2.5f;

// setup stores the index found for name i in parts[i], so this list has to keep the order of the
// part enum in the class.
const char* const kPartNames[CBride::kParts] = {"lshoulderpiece", "l4armpiece",     "rshoulderpiece",
                                                "r4armpiece",     "lshinpiece",     "rshinpiece",
                                                "torsopiece",     "lowerbodypiece", "headpiece"};

// Windows include both ends.
bool within(float p, float lo, float hi) {
    return p >= lo && p <= hi;
}

} // namespace

int CBride::bones[monster_kit::kBipedBones] = {};
const CVector CBride::strikeOffset(0.6f, 0.0f, 0.0f);

CBride::CBride() {
    modelInstance.setModelName("bride.dfm");
    floorProbe = 0.75f;
    radius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    turnRate = kPi / 2.0f;
}

CBride::~CBride() {
    kit::stopSound(hurtSound);
    kit::stopSound(attackSound);
}

void CBride::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        kit::findBipedBones(this, bones);
        for (int i = 0; i < kParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kPartNames[i], 1);
    }
    CEnemy::setup();
    howlTimer = randomFloat(2.0f, 20.0f);
    hurtSound = 0;
    attackSound = 0;
}

// The fields depend on the version loaded: version 1 holds speed and the model name, version 3 the
// model name, guardDistance and the motion state, and version 4 drops guardDistance.
void CBride::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    if (version < 2) propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (version == 2 || version == 3) propFloat(&guardDistance, "guardDistance");
    if (version >= 3) propBodyMotionState(&modelInstance, "state");
}

int CBride::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = modelInstance.getBonePosition(bones[partOn(eHead) ? bHead : bSpine]);
    return 1;
}

// The offset is in the head bone's frame; going through world space and back gives the eye in the
// actor's own frame, wherever the animation has put the head.
CVector CBride::getEyePoint() {
    if (!hasModel()) return CEnemy::getEyePoint();
    return worldToLocal(boneToWorld(bones[bHead], CVector(0, 0.7f, 0.3f)));
}

void CBride::attackCry() {
    kit::playUnlessPlaying(this, attackSound, "ub-attack?.wav", &hurtSound);
}

void CBride::process(float dt) {
    if (!updateCommon(dt)) return;
    // Runs down in every state, but think tests it in state 1 alone, so a howl that falls due
    // during a strike waits until she walks again.
    if (howlTimer >= 0.0f) howlTimer -= dt;
    const int state = kit::currentState(this);
    const float follow = think(state, dt);

    CCharacter* target = asCharacter(victim.get());
    // Just the two strike states answer a follow distance of 0 or more, so this is how she keeps
    // closing in during a blow. Any walk result but 1 breaks the strike off into state 1 and drops
    // the pending turn.
    if (target && follow >= 0.0f) {
        CCharacter::moveStep = 2.5f * speed * dt;
        setTurnRate(dt * speed);
        if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, follow), 3.0f,
                        30.0f * kDegree) != 1) {
            kit::wantState(this, 1);
            pendingTurn = 0.0f;
        }
    }

    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) {
        if (signal != 17) handleMotionEvent(signal);
    });
    kit::countAttackDelay(this, dt);
    applyPendingTurn();
    // The state is read again because advancing the motion may have changed it. In state 1 the
    // motion's own displacement is discarded before the move.
    if (kit::currentState(this) == 1) modelInstance.rootMotion = CVector(0, 0, 0);
    kit::moveWithGravity(this, dt, nullptr);
    kit::poseAndAnimate(this, dt);

    // Stumps bleed until the blood pool is made. A forearm is considered only while its shoulder
    // is on, because a severed shoulder takes the forearm with it.
    if (!poolMe && hasModel()) {
        bleedAtBone(parts[eLShoulder], bones[bLUpperArm], 0.2f);
        if (partOn(eLShoulder)) bleedAtBone(parts[eL4Arm], bones[bLForeArm], 0.2f);
        bleedAtBone(parts[eRShoulder], bones[bRUpperArm], 0.2f);
        if (partOn(eRShoulder)) bleedAtBone(parts[eR4Arm], bones[bRForeArm], 0.2f);
        spurtBloodAtBone(parts[eHead], bones[bHead], 0.7f);
        bleedFromStakes();
    }
}

float CBride::think(int state, float dt) {
    switch (state) {
    case 0:
        if (patrol(dt)) {
            kit::wantState(this, 1);
            break;
        }
        lookForHero(dt);
        if (victim.get()) {
            kit::wantState(this, 1);
            attackCry();
        }
        break;
    case 1: {
        if (howlTimer <= 0.0f) {
            howlTimer = randomFloat(10.0f, 20.0f);
            kit::wantState(this, 3);
            kit::playUnlessPlaying(this, attackSound, "ub-howl?.wav", &hurtSound);
        }
        CCharacter::moveStep = 3.0f * speed * dt;
        setTurnRate(dt * speed);
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            if (!patrol(dt)) kit::wantState(this, 0);
            break;
        }
        // Result 1 leads to a strike, but only once attackDelay has run out and nobody else holds
        // the victim; -1 sends her back to state 0.
        const int r = walkToPoint(target->position, target->getPathMap(), CVector(0, 0, kFollowDistance),
                                  1.0f, 10.0f * kDegree);
        if (r == -1) {
            kit::wantState(this, 0);
        } else if (r == 1 && attackDelay <= 0.0f && !target->getGrabber()) {
            kit::wantState(this, randomChance(0.5f) ? 5 : 6);
            attackCry();
        }
        break;
    }
    case 5:
    case 6:
        return strike(state);
    case 14:
        // State 14 is thought through every frame, so poolMe makes the pool and the flies a single
        // event. It also ends the bleeding in process.
        if (!poolMe) {
            const CVector root = hasModel() ? boneToWorld(0, CVector(0, 0, 0)) : position;
            gGore.addBloodPool(root, bloodKind);
            getFlies(50, 25.0f);
            poolMe = 1;
        }
        break;
    default:
        break;
    }
    return -1.0f;
}

float CBride::strike(int state) {
    CCharacter* target = asCharacter(victim.get());
    if (!target || target->getGrabber()) {
        kit::wantState(this, 1);
        return -1.0f;
    }
    // Drawn anew on every frame of the strike, so the countdown effectively begins when the strike
    // is over.
    attackDelay = randomFloat(0.2f, 0.5f);
    const float p = modelInstance.getMarkerPosition();
    // Past the last blow she stops following. Before that the marker picks the hand: 1.5 is a
    // right blow, 3.5 a left one, 2.5 neither; the long strike repeats the pair at 5..6 and 7..8.
    if (p > (state == 5 ? 4.0f : 8.0f)) return -1.0f;
    const bool right = within(p, 1.0f, 2.0f) || (state == 6 && within(p, 5.0f, 6.0f));
    const bool left = within(p, 3.0f, 4.0f) || (state == 6 && within(p, 7.0f, 8.0f));
    if (right && partOn(eR4Arm))
        kit::strikeAtPoint(this, boneToWorld(bones[bRHand], strikeOffset), 0.4f, randomFloat(7.0f, 15.0f),
                           this, this);
    if (left && partOn(eL4Arm))
        kit::strikeAtPoint(this, boneToWorld(bones[bLHand], strikeOffset), 0.4f, randomFloat(7.0f, 15.0f),
                           this, this);
    return kFollowDistance;
}

void CBride::checkLimbLoss(SDamageInfo* damage) {
    if (hasModel()) {
        const int order[5] = {parts[eLShoulder], parts[eL4Arm], parts[eRShoulder], parts[eR4Arm],
                              parts[eHead]};
        // The part drawn is written back into the record, so the scaling below sees it as the part
        // hit.
        if (damage->factor > 0.0f && damage->source < 0) damage->source = order[crtRand() % 5];
        const kit::SLimb limbs[5] = {
            {parts[eLShoulder], 1.0f, {parts[eL4Arm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eL4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eRShoulder], 1.0f, {parts[eR4Arm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eR4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eHead], 0.333f, {-1, -1}, {-1, -1, -1, -1, -1}},
        };
        kit::limbLoss(this, damage, limbs, 5, parts[eHead]);
    }
    // An amount of 10 becomes 25 on the head, stays 10 on the torso or lower body, and becomes 5
    // elsewhere or with no part named.
    if (damage->source >= 0 && damage->source == parts[eHead])
        damage->amount *= 2.5f;
    else if (!(damage->source >= 0 &&
               (damage->source == parts[eTorso] || damage->source == parts[eLowerBody])))
        damage->amount *= 0.5f;
}

// The order matters: effect 7 doubles the amount first, then checkLimbLoss scales it, so 10 with
// that effect on the head costs 50 hit points. Severing also comes before the head test, so the
// very hit that takes the head off kills.
int CBride::takeHit(SDamageInfo* damage) {
    kit::stopSound(attackSound);
    if (damage->effect == 7) {
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
    }
    if (damage->kind == 108 && hasModel())
        igniteAtPoint(boneToWorld(0, CVector(0, 0, 0)), 10.0f, 0, fireSpreadRate, 0);
    checkLimbLoss(damage);
    hitPoints -= damage->amount;
    if (hasModel() && !partOn(eHead)) hitPoints = 0.0f;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // In states 13 and 14 a further hit starts no new death motion or cry.
        if (state != 13 && state != 14) {
            kit::wantState(this, randomChance(0.5f) ? 11 : 12);
            kit::stopSound(hurtSound);
            hurtSound = playSfx("ub-die?.wav");
        }
    } else {
        kit::wantState(this, randomChance(0.5f) ? 7 : 8);
        kit::playUnlessPlaying(this, hurtSound, "ub-hurt?.wav");
    }
    return CEnemy::takeHit(damage);
}
