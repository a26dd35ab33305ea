/*
 * Runs two undead animals as small state machines whose state is the motion their body is playing.
 * A frame advances the motion first, then either follows a scripted walk or picks idle, chase,
 * strike or corpse work by the current state, and last moves, turns and poses the body. State
 * numbers differ between the dog and the cow, so the shared helpers take them as arguments. Hits
 * arrive apart from the frame through takeHit, which lowers the hit points and requests a reaction
 * before the base class gets the same damage record.
 */
#include "core/enemies/zombie_animals.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/enemies/monster_kit.h"
#include "core/math/random.h"
#include "core/model/deformable_model.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <bit>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CZombieDog, CEnemy, 2)
IMPLEMENT_ACTOR_TYPE(CZombieCow, CEnemy, 2)

namespace kit = monster_kit;

namespace {

constexpr float kTenDegrees = 0.174533f;

// The order must match EPart, because setup stores the part found for name i in parts[i] and the
// rest of the cow's code indexes parts by EPart.
const char* const kCowPartNames[CZombieCow::kParts] = {
    "head01",     "neck01",  "lfrontleg01", "rfrontleg01", "rbackleg01",
    "lbackleg01", "torso01", "utter01",     "back01",      "tail01"};

float distance3(const CVector& a, const CVector& b) {
    return (a - b).length();
}

// Hit points fall by the amount; at 0 the dying state (unless dying or dead already), else the hit reaction;
// the voice unless it still sounds.
void hurtAnimal(CEnemy* animal, const SDamageInfo* damage, int hurtState, int dyingState, int deadState,
                SfxHandle& voice, const char* sfx) {
    animal->hitPoints -= damage->amount;
    if (animal->hitPoints <= 0.0f) {
        animal->hitPoints = 0.0f;
        const int state = kit::currentState(animal);
        // Without this test a further hit on a dying or dead body would request the death motion
        // again.
        if (state != dyingState && state != deadState) kit::wantState(animal, dyingState);
    } else {
        kit::wantState(animal, hurtState);
    }
    kit::playUnlessPlaying(animal, voice, sfx);
}

// Walks the animal to its victim; below 0 it gives up; above 0 with the attack delay spent an attack (first
// when a random value 0..1 is above 0.5, else other; first alone when other is -1) and 2.5 s of delay.
// Answers the walk's result.
int runAtVictim(CEnemy* animal, const CVector& offset, int first, int other) {
    // Used without a null check: both chase methods return before this call when there is no
    // victim.
    CVantorActor* target = animal->victim.get();
    // advanceAnimal has already copied this frame's step out of the root motion, so clearing it
    // here does not lose that step.
    animal->modelInstance.rootMotion = CVector(0, 0, 0);
    const int result = animal->walkToPoint(target->position, target->getPathMap(), offset, 0.5f, kTenDegrees);
    if (result < 0) {
        if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", animal->name);
        kit::wantState(animal, 0);
    } else if (result > 0 && animal->attackDelay <= 0.0f) {
        // With other at -1 the test stops at its first half, so the first attack is taken and no
        // random number is drawn.
        kit::wantState(animal, other < 0 || randomUnit() > 0.5f ? first : other);
        animal->attackDelay = 2.5f;
    }
    return result;
}

// The strike of every attack step: 7.0..15.0 at the head bone with margin 0.7.
void strikeWithHead(CEnemy* animal, int headBone) {
    // headBone stays -1 when setup found no model, and then the attack motion plays without
    // striking.
    if (headBone < 0 || !animal->hasModel()) return;
    kit::strikeAtPoint(animal, animal->boneToWorld(headBone, CVector(0, 0, 0)), 0.7f,
                       randomFloat(7.0f, 15.0f), animal, animal);
}

// The frame's start: the motion advanced with its signals, the step and the turn rate (times turnScale).
void advanceAnimal(CEnemy* animal, float dt, float turnScale) {
    kit::advanceMotion(animal, dt, [animal](int signal) { animal->handleMotionEvent(signal); });
    // Read after the advance so that the step belongs to this frame's motion, and before the chase
    // or a scripted walk clears the root motion.
    animal->CCharacter::moveStep = animal->modelInstance.rootMotion.z;
    animal->setTurnRate(dt * animal->speed * turnScale);
}

// The scripted walk, when one is under way: 1 for walking or running, 0 otherwise. False without one.
bool scriptWalkAnimal(CEnemy* animal, float dt) {
    const int mode = kit::scriptedWalk(animal, dt);
    if (mode < 0) return false;
    kit::wantState(animal, mode == 1 || mode == 2 ? 1 : 0);
    animal->modelInstance.rootMotion = CVector(0, 0, 0);
    return true;
}

// The frame's end: the attack delay, the move, the turn, the pose.
void finishAnimal(CEnemy* animal, float dt) {
    kit::countAttackDelay(animal, dt);
    CVantorActor* held = nullptr;
    // The victim is handed to the move only while this animal is its grabber; otherwise held stays
    // null.
    if (CCharacter* target = asCharacter(animal->victim.get()))
        if (target->getGrabber() == animal) held = target;
    kit::moveWithGravity(animal, dt, held);
    animal->applyPendingTurn();
    kit::poseAndAnimate(animal, dt);
}

} // namespace

float bitPatternSqrt(float x) {
    // Shifting the bits halves the exponent, and adding half the bits of 1.0 restores the exponent
    // bias that the shift also halved. For 4.0, 0x20400000 + 0x1FC00000 = 0x40000000, which is
    // 2.0. Between powers of four the result is too high: 2.0 gives 1.5.
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>((bits >> 1) + (std::bit_cast<uint32_t>(1.0f) >> 1));
}

CZombieAnimal::CZombieAnimal(const char* model, float bodyRadius, float probe, const char* aimBoneName)
    : aimBoneName(aimBoneName) {
    modelInstance.setModelName(model);
    radius = bodyRadius;
    floorProbe = probe;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CZombieAnimal::~CZombieAnimal() {
    // The handle belongs to this animal, so its voice is stopped here instead of sounding on after
    // the animal is gone.
    kit::stopSound(voiceSound);
}

void CZombieAnimal::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        // Without a model both bones keep -1, which getTargetPoints and strikeWithHead test before
        // using them.
        aimBone = modelInstance.getSkeleton()->findBone(aimBoneName, 1);
        headBone = modelInstance.getSkeleton()->findBone("Bip01 Head", 1);
    }
    CEnemy::setup();
}

// Answers the number of points written, at most one; out is untouched when the answer is 0.
int CZombieAnimal::getTargetPoints(CVector* out) {
    if (aimBone < 0 || !hasModel()) return 0;
    out[0] = modelInstance.getBonePosition(aimBone);
    return 1;
}

void CZombieAnimal::archiveAnimal(int version) {
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    // Handled only for data of version 1. The callers run CEnemy::archive before they pass
    // loadedVersion on.
    if (version == 1) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

CZombieDog::CZombieDog() : CZombieAnimal("blackdog.dfm", 1.5f, 0.75f, "Bip01 Spine1") {}

void CZombieDog::archive() {
    CEnemy::archive();
    archiveAnimal(loadedVersion);
}

int CZombieDog::takeHit(SDamageInfo* damage) {
    hurtAnimal(this, damage, 5, 6, 7, voiceSound, "dog2.wav");
    return CEnemy::takeHit(damage);
}

void CZombieDog::chase(int state, float dt) {
    lookForHero(dt);
    if (!victim.get()) {
        kit::wantState(this, patrol(dt) ? 1 : 0);
        return;
    }
    // The dog goes up from state 1 to the faster-turning state 2 beyond 8 units, but nothing here
    // takes it back to 1 when the victim comes closer.
    if (state == 1 && distance3(victim->position, position) > 8.0f) kit::wantState(this, 2);
    runAtVictim(this, CVector(0, 0, 3.0f), 3, 4);
}

void CZombieDog::process(float dt) {
    if (!updateCommon(dt)) return;
    emitBreath(dt);
    lookTarget = ActorRef();
    updateLookAt(dt, 1);
    advanceAnimal(this, dt, kit::currentState(this) == 2 ? 2.0f : 1.0f);
    // A scripted walk replaces the whole state switch for this frame, while finishAnimal below
    // still runs.
    if (!scriptWalkAnimal(this, dt)) {
        // Read again because advancing the motion may have changed the state since the turn scale
        // was chosen.
        const int state = kit::currentState(this);
        switch (state) {
        case 0:
            // Patrolling wins over looking: a dog that starts to patrol does not search for the
            // hero in this frame, but does so from chase once it is in state 1.
            if (patrol(dt)) {
                kit::wantState(this, 1);
                break;
            }
            lookForHero(dt);
            if (victim.get()) {
                const CVector d = victim->position - position;
                // The estimate is exact at 64 and never falls as its input grows, so comparing it
                // with 8.0 decides the same way as a true square root of this sum would.
                kit::wantState(this, bitPatternSqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= 8.0f ? 2 : 1);
                kit::playUnlessPlaying(this, voiceSound, "dog5.wav");
            }
            break;
        case 1:
        case 2:
            chase(state, dt);
            break;
        case 3:
        case 4:
            strikeWithHead(this, headBone);
            kit::playUnlessPlaying(this, voiceSound, "dog5.wav");
            break;
        case 7:
            kit::poolOnce(this, bloodKind);
            break;
        default:
            break;
        }
    }
    finishAnimal(this, dt);
}

CZombieCow::CZombieCow() : CZombieAnimal("cow.dfm", 3.5f, 1.75f, "Bip01 Spine2") {
    // A quarter of pi, 45 degrees in radians.
    turnRate = 0.785398f;
}

void CZombieCow::setup() {
    CZombieAnimal::setup();
    if (!hasModel()) return;
    for (int i = 0; i < kParts; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(kCowPartNames[i], 1);
}

void CZombieCow::archive() {
    CEnemy::archive();
    archiveAnimal(loadedVersion);
}

void CZombieCow::limbFilter(SDamageInfo* damage) {
    // A source of -1 means the record names no part, so one is picked, but only when the factor is
    // positive.
    if (damage->factor > 0.0f && damage->source == -1) {
        static const EPart kChosen[4] = {eHead, eUdder, eBack, eTail};
        damage->source = parts[kChosen[randomInt(0, 3)]];
    }
    if (hasModel()) {
        const kit::SLimb table[] = {
            {parts[eUdder], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eBack], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eTail], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eHead], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eTorso],
             1.0f,
             {-1, -1},
             {parts[eHead], parts[eNeck], parts[eUdder], parts[eBack], parts[eTail]}},
        };
        const int severed = kit::limbLoss(this, damage, table, 5, parts[eHead]);
        // A table row has room for five dependent parts, which the torso's head, neck, udder, back
        // and tail fill, so the four legs are cut off separately here.
        if (severed >= 0 && severed == parts[eTorso]) {
            for (int leg : {eLFrontLeg, eRFrontLeg, eRBackLeg, eLBackLeg})
                severPart(parts[leg], &damage->direction, 0);
        }
        if (severed >= 0 && !isPartOn(parts[eUdder])) damage->amount = 9999.0f;
    }
    // The test for a source of 0 or more keeps an unnamed part (-1) from matching a head that was
    // not found (also -1). A hit of 10 becomes 25 on the head and 5 elsewhere; even halved, 9999
    // is still 4999.5.
    damage->amount *= damage->source >= 0 && damage->source == parts[eHead] ? 2.5f : 0.5f;
}

int CZombieCow::takeHit(SDamageInfo* damage) {
    // Must come before hurtAnimal, which subtracts the amount that this call rewrites.
    limbFilter(damage);
    hurtAnimal(this, damage, 3, 4, 5, voiceSound, "cow?.wav");
    return CEnemy::takeHit(damage);
}

void CZombieCow::chase(float dt) {
    lookForHero(dt);
    if (!victim.get()) {
        kit::wantState(this, patrol(dt) ? 1 : 0);
        return;
    }
    runAtVictim(this, CVector(0, 0, 4.5f), 2, -1);
}

void CZombieCow::process(float dt) {
    if (!updateCommon(dt)) return;
    advanceAnimal(this, dt, 1.0f);
    if (!scriptWalkAnimal(this, dt)) {
        // States 0, 1 and 2 are standing, walking and the single attack, and 5 is dead. The hit
        // reaction 3 and dying 4 reach the default, where only the motion plays on.
        switch (kit::currentState(this)) {
        case 0:
            if (patrol(dt)) {
                kit::wantState(this, 1);
                break;
            }
            lookForHero(dt);
            if (victim.get()) {
                kit::playUnlessPlaying(this, voiceSound, "cow?.wav");
                kit::wantState(this, 1);
            }
            break;
        case 1:
            chase(dt);
            break;
        case 2:
            strikeWithHead(this, headBone);
            break;
        case 5:
            kit::poolOnce(this, bloodKind);
            break;
        default:
            break;
        }
    }
    finishAnimal(this, dt);
}
