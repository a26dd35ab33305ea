/*
 * Drives two bat-like enemies through numbered motion states. Each frame process advances the
 * motion, reads the current state, lets a scripted walk take over or else runs aiStep for that
 * state, then applies gravity, turn and pose. Both classes share the helpers for walking at a
 * victim, clawing and taking hits; takeHit runs commonHit first, because it may change the amount
 * and the part struck, then loseHitPoints, then the base class. Bone indices are static and shared
 * by a class, while part indices and sound handles belong to each body. The bat man adds a hanging
 * start and a mist state that moves him to a remembered point.
 */
#include "core/enemies/bat_men.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/base/game_state.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/vampire_mist.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CBatCreature, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CBatman, CEnemy, 3)

namespace kit = monster_kit;
namespace mist = vampire_mist;

// Shared by all bodies of the class and filled again by each setup, so the bodies are expected to
// have the same skeleton layout.
int CBatCreature::bones[kBatManBones] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int CBatman::bones[kBatManBones] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
constexpr float kClawReach = 3.5f;
constexpr float kLeapDistance = 10.0f;

// The order must follow EBatManBone, since lookUp stores the result for name i at index i.
const char* const kBoneNames[kBatManBones] = {"Bip01 Head",       "Bip01 L ForeArm",  "Bip01 R ForeArm",
                                              "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
                                              "Bip01 R Foot",     "Bip01 L Hand",     "Bip01 R Hand",
                                              "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};
// The order must follow CBatCreature::EPart. It is not that of the bat man: index 2 is "ass01"
// here and "larm01" there.
const char* const kCreatureParts[kBatManParts] = {"head01",  "torso01",  "ass01",   "tail01", "lthigh01",
                                                  "lshin01", "rthigh01", "rshin01", "larm01", "l4arm01",
                                                  "rarm01",  "r4arm01",  "lwing",   "rwing"};
// The order must follow CBatman::EPart.
const char* const kBatmanParts[kBatManParts] = {"head01",   "torso01", "larm01",  "l4arm01",  "rarm01",
                                                "r4arm01",  "ass01",   "tail01",  "lthigh01", "lshin01",
                                                "rthigh01", "rshin01", "lfoot01", "rfoot01"};

// The parts a hit may take off, in the order the random pick numbers them.
struct SSeverable {
    int larm, l4arm, rarm, r4arm, head, torso;
};

// Turns bone and part names into indices. Without a model nothing is written, so the parts keep
// the -1 set by the constructor.
void lookUp(CEnemy* body, int* bones, int* parts, const char* const* partNames) {
    if (!body->hasModel()) return;
    body->modelInstance.preCache();
    for (int i = 0; i < kBatManBones; ++i)
        bones[i] = body->modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
    for (int i = 0; i < kBatManParts; ++i)
        parts[i] = body->modelInstance.getModelPtr()->findPart(partNames[i], 1);
}

void archiveBody(CEnemy* body) {
    propFloat(&body->speed, "speed");
    propDeformableModel(&body->modelInstance, "modelName");
    propBodyMotionState(&body->modelInstance, "motion state");
}

// Whether the victim lies within pi/6 of the heading.
bool facing(const CEnemy* body, const CVantorActor* victim) {
    const CVector d = victim->position - body->position;
    // atan2(x, z) makes heading 0 point along +z. The difference has to be wrapped: a bearing of
    // 3.1 and a heading of -3.1 differ by 6.2 as numbers but only by about 0.08 as a turn.
    return std::fabs(wrapAngle(std::atan2(d.x, d.z) - body->orient.y)) < kPi / 6.0f;
}

float distance3(const CVector& a, const CVector& b) {
    return (a - b).length();
}

bool anyPlaying(SfxHandle a, SfxHandle b, SfxHandle c) {
    return gSound.isSfxPlaying(a) || gSound.isSfxPlaying(b) || gSound.isSfxPlaying(c);
}

void attackCry(CEnemy* body, SfxHandle& attackSound, const SfxHandle& hurtSound) {
    kit::playUnlessPlaying(body, attackSound, "batman-attack?.wav", &hurtSound);
}

// The walk of state 1 (and the bat man's 2): toward the point 3.5 in front of the victim; beyond 10.0 the
// attack delay ends (and the creature, walking, leaps when facing it nearly level), within 3.5 it claws.
void walkAtVictim(CEnemy* body, int state, bool mayLeap, SfxHandle& attackSound, const SfxHandle& hurtSound,
                  float dt) {
    body->lookForHero(dt);
    CVantorActor* victim = body->victim.get();
    // With no victim it patrols, and stands when patrol has nothing to walk to.
    if (!victim) {
        kit::wantState(body, body->patrol(dt) ? 1 : 0);
        return;
    }
    // The motion's own displacement is dropped for the chase; advanceBody has already saved its
    // forward step in moveStep.
    body->modelInstance.rootMotion = CVector(0, 0, 0);
    // On -1, no way to the victim, the frame ends here with no new state wanted.
    if (body->walkToPoint(victim->position, victim->getPathMap(), CVector(0, 0, kClawReach), 0.5f,
                          10.0f * kDegree) == -1)
        return;
    const float h = kit::groundDistance(victim->position, body->position);
    if (h > kLeapDistance) {
        // A claw delay left from an earlier attack is dropped, so the body can strike as soon as
        // it has closed in again.
        body->attackDelay = 0.0f;
        if (mayLeap && state == 1 && facing(body, victim) &&
            std::fabs(victim->position.y - body->position.y) < 2.0f) {
            kit::wantState(body, 2);
            attackCry(body, attackSound, hurtSound);
        }
    }
    // Distance, delay and facing must all agree. The new delay of 1.0 is counted down in process
    // and holds back the next claw.
    if (h <= kClawReach && body->attackDelay <= 0.0f && facing(body, victim)) {
        kit::wantState(body, 3);
        body->attackDelay = 1.0f;
        attackCry(body, attackSound, hurtSound);
    }
    // Tested last, after the leap and claw requests: a victim beyond guardDistance is given up and
    // the body stands.
    if (h > body->guardDistance) kit::wantState(body, 0);
}

void claw(CEnemy* body, const int* bones) {
    // aiStep calls this on each unscripted frame that starts in state 3, with a fresh damage
    // between 7 and 15 for each call.
    kit::strikeAtBone(body, bones[bbRHand], CVector(0, 0, 0), 0.4f, randomFloat(7.0f, 15.0f));
}

// Steps 1 to 4 of a hit: the cries stop, lithium doubles and sparks, light sets it on fire, and the limb
// filter over the six severable parts (the part picked by rand() % 6 when none is named).
void commonHit(CEnemy* body, SDamageInfo* damage, const SSeverable& cut, SfxHandle& attackSound,
               SfxHandle& alertSound) {
    kit::stopSound(attackSound);
    kit::stopSound(alertSound);
    // The amount is changed in place, so the limb filter, the hit points and the base class all
    // work with the doubled value.
    if (damage->effect == 7) {
        damage->amount *= 2.0f;
        // hitPoint is in the space of the body and has to be turned into world space for the
        // sparks.
        const CVector at = body->localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
    }
    if (damage->kind == 108 && body->hasModel())
        body->igniteAtPoint(body->boneToWorld(0, CVector(0, 0, 0)), 10.0f, 0, body->fireSpreadRate, 0);
    if (!body->hasModel()) return;
    // The random number indexes this array: 0 names larm, 4 the head and 5 the torso.
    const int order[6] = {cut.larm, cut.l4arm, cut.rarm, cut.r4arm, cut.head, cut.torso};
    // The pick is written back into the damage, so limbLoss sees it, and so do the part factors in
    // CBatman::takeHit.
    if (damage->factor > 0.0f && damage->source < 0) damage->source = order[crtRand() % 6];
    const kit::SLimb limbs[6] = {
        {cut.larm, 1.0f, {cut.l4arm, -1}, {-1, -1, -1, -1, -1}},
        {cut.l4arm, 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {cut.rarm, 1.0f, {cut.r4arm, -1}, {-1, -1, -1, -1, -1}},
        {cut.r4arm, 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {cut.head, 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {cut.torso, 0.02f, {-1, -1}, {cut.rarm, cut.r4arm, cut.larm, cut.l4arm, cut.head}},
    };
    kit::limbLoss(body, damage, limbs, 6, cut.head);
}

// Step 5: the hit points fall; a hit reaction with its cry, or the death with its cry.
void loseHitPoints(CEnemy* body, SDamageInfo* damage, SfxHandle& hurtSound) {
    body->hitPoints -= damage->amount;
    // Any hit that leaves hit points, even one of 0.0, asks for one of the reaction states 4 to 6.
    // A hurt cry still playing is not restarted.
    if (body->hitPoints > 0.0f) {
        kit::wantState(body, randomInt(4, 6));
        if (!gSound.isSfxPlaying(hurtSound)) hurtSound = body->playSfx("batman-hurt?.wav");
        return;
    }
    // The value is held at zero: 20 hit points less a blow of 25 give 0, not -5.
    body->hitPoints = 0.0f;
    const int state = kit::currentState(body);
    // States 7 and 8 are the dying and dead ones; a body already in them must not begin its death
    // again when hit.
    if (state != 7 && state != 8) kit::wantState(body, 7);
    kit::stopSound(hurtSound);
    hurtSound = body->playSfx("batman-die.wav");
}

// The move vector cleared, the motion advanced with its signals, the step and turn rate of the frame.
void advanceBody(CEnemy* body, float dt) {
    // Cleared first, so that the z read back after advanceMotion is the step of this frame and not
    // what an earlier frame left.
    body->modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(body, dt, [body](int signal) { body->handleMotionEvent(signal); });
    body->moveStep = body->modelInstance.rootMotion.z;
    body->setTurnRate(dt * body->speed);
}

} // namespace

// --- CBatCreature ---

CBatCreature::CBatCreature() {
    modelInstance.setModelName("batcreat.dfm");
    radius = 1.5f;
    floorProbe = 0.6f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    for (int& part : parts)
        part = -1;
}

// Ends the cries with the body, as the handles are lost with it.
CBatCreature::~CBatCreature() {
    kit::stopSound(alertSound);
    kit::stopSound(hurtSound);
    kit::stopSound(attackSound);
}

void CBatCreature::setup() {
    CEnemy::setup();
    // Comes after the base setup and before any use of bones or parts by aiStep and takeHit.
    lookUp(this, bones, parts, kCreatureParts);
    alertSound = hurtSound = attackSound = 0;
    alerted = 0;
}

void CBatCreature::archive() {
    CEnemy::archive();
    archiveBody(this);
}

int CBatCreature::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = boneToWorld(bones[bbHead], CVector(0, 0, 0));
    return 1;
}

void CBatCreature::process(float dt) {
    if (!updateCommon(dt)) return;
    advanceBody(this, dt);
    // Read after the motion has advanced, so aiStep acts on the state this frame is really in.
    const int state = kit::currentState(this);
    const int walkMode = kit::scriptedWalk(this, dt);
    // A mode of 0 or more means that a script leads: modes 1 and 2 walk, the others stand, and
    // aiStep is skipped.
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        aiStep(state, dt);
    kit::countAttackDelay(this, dt);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

void CBatCreature::aiStep(int state, float dt) {
    switch (state) {
    case 0: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            if (patrol(dt)) kit::wantState(this, 1);
            break;
        }
        // This is the full distance with height, unlike the ground distance that walkAtVictim
        // uses.
        const float d = distance3(target->position, position);
        if (d < kClawReach && facing(this, target)) {
            kit::wantState(this, 3);
            attackCry(this, attackSound, hurtSound);
        }
        if (d < guardDistance) {
            attackDelay = 0.0f;
            // Under 10.0 it walks. From there up to guardDistance it has a one in ten chance to
            // leap, if it faces a victim less than 2.0 above or below, and walks otherwise.
            if (d < kLeapDistance)
                kit::wantState(this, 1);
            else if (randomChance(0.1f) && facing(this, target) &&
                     std::fabs(target->position.y - position.y) < 2.0f)
                kit::wantState(this, 2);
            else
                kit::wantState(this, 1);
            // The alert belongs to the first sighting since setup. The flag is set even when
            // another cry keeps the alert silent.
            if (!alerted) {
                alerted = 1;
                if (!anyPlaying(alertSound, hurtSound, attackSound)) alertSound = playSfx("batman-alert.wav");
            }
        }
        break;
    }
    case 1:
        walkAtVictim(this, state, true, attackSound, hurtSound, dt);
        break;
    case 3:
        claw(this, bones);
        break;
    case 8:
        kit::poolOnce(this, bloodKind);
        break;
    default:
        break;
    }
}

int CBatCreature::takeHit(SDamageInfo* damage) {
    commonHit(this, damage,
              {parts[eLArm], parts[eL4Arm], parts[eRArm], parts[eR4Arm], parts[eHead], parts[eTorso]},
              attackSound, alertSound);
    loseHitPoints(this, damage, hurtSound);
    return CEnemy::takeHit(damage);
}

// --- CBatman ---

CBatman::CBatman() {
    modelInstance.setModelName("batman.dfm");
    radius = 2.0f;
    floorProbe = 0.6f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    for (int& part : parts)
        part = -1;
}

CBatman::~CBatman() {
    kit::stopSound(alertSound);
    kit::stopSound(hurtSound);
    kit::stopSound(attackSound);
}

void CBatman::setup() {
    CEnemy::setup();
    lookUp(this, bones, parts, kBatmanParts);
    alertSound = hurtSound = attackSound = 0;
}

void CBatman::archive() {
    CEnemy::archive();
    archiveBody(this);
    // Fields are tied to the version that brought them: a version 1 save has no fallEvent and a
    // version 2 save no mist fields, so these keep their defaults.
    const int v = loadedVersion;
    if (v >= 2) propString(fallEvent, sizeof fallEvent, "fallEvent");
    if (v >= 3) {
        propInt(&mistState, "mistState");
        propFloat(&vanishTimer, "vanishTimer");
        propVector(&newPos, "newPos");
    }
}

// Gives one to three points: the head, then the spine points whose parts are still on. The
// caller's array needs room for three.
int CBatman::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    int count = 0;
    out[count++] = boneToWorld(bones[bbHead], CVector(0, 0, 0));
    if (isPartOn(parts[eAss])) out[count++] = boneToWorld(bones[bbSpine], CVector(0, 0, 0));
    if (isPartOn(parts[eTorso])) out[count++] = boneToWorld(bones[bbSpine2], CVector(0, 0, 0));
    return count;
}

CollisionType CBatman::getCollisionInfo(SCollisionInfo* info) {
    // In all three mist stages, 1 to 3, nothing can collide with him.
    if (mistState != 0) return eCollisionNone;
    return CEnemy::getCollisionInfo(info);
}

int CBatman::render() {
    return mist::render(this, mistState, vanishTimer, false);
}

void CBatman::pickWalkState() {
    kit::wantState(this, randomChance(0.5f) ? 1 : 2);
}

void CBatman::process(float dt) {
    if (!updateCommon(dt)) return;
    advanceBody(this, dt);
    const int state = kit::currentState(this);
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        aiStep(state, dt);
    kit::countAttackDelay(this, dt);
    // Uses the state from the start of the frame, so gravity first acts on the frame after he has
    // left state 9.
    if (state != 9)
        kit::moveWithGravity(this, dt, nullptr);
    else
        modelInstance.rootMotion = CVector(0, 0, 0); // hanging: no gravity, no move
    // Mist belongs to state 13. When neither the state at the start of the frame nor the present
    // one is 13, as after a hit reaction, he is made solid, or he would stay without collision.
    if (state != 13 && kit::currentState(this) != 13) mistState = 0;
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

void CBatman::aiStep(int state, float dt) {
    switch (state) {
    case 0: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            if (patrol(dt)) kit::wantState(this, 1);
            break;
        }
        // Looks through the enemies of the set, himself included, so that only one bat man at a
        // time begins to dissolve.
        bool someoneInMist = false;
        for (int i = 0; i < gSet->enemies.count; ++i) {
            auto* other =
                static_cast<CBatman*>(asActorOfType(gSet->enemies.actors[i], CBatman::actorType.hash));
            someoneInMist |= other && other->mistState != 0;
        }
        // Besides the one in four chance, the victim must be a CHero; another victim is met on
        // foot.
        if (randomChance(0.25f) && isActorOfClassName(target, "CHero") == 1 && !someoneInMist) {
            kit::wantState(this, 13);
            mistState = 1;
            // The point is fixed now. A hero who walks on while the mist lasts is not followed.
            newPos = target->position;
            vanishTimer = 0.0f;
            playSfx("batman-disappear.wav");
            break;
        }
        if (distance3(target->position, position) < kClawReach && facing(this, target))
            kit::wantState(this, 3);
        pickWalkState();
        break;
    }
    case 1:
    case 2:
        walkAtVictim(this, state, false, attackSound, hurtSound, dt);
        break;
    case 3:
        claw(this, bones);
        break;
    case 8:
        kit::poolOnce(this, bloodKind);
        break;
    case 9:
        lookForHero(dt);
        // Hanging ends on either cause, a victim in sight or the fall event; state 11 is the drop.
        if (victim.get() || gEventList.testCondition(fallEvent)) {
            kit::wantState(this, 11);
            if (!anyPlaying(alertSound, hurtSound, attackSound)) alertSound = playSfx("batman-alert.wav");
        }
        break;
    case 11:
        // Landing starts within 1.0 above the floor, so state 12 can begin before he has come to
        // rest.
        if (position.y < floorHeight + 1.0f) kit::wantState(this, 12);
        break;
    case 13: {
        // State 13 without a mist stage has nothing to advance, so he goes back to standing.
        if (mistState == 0) {
            kit::wantState(this, 0);
            break;
        }
        // The step works on mistState, vanishTimer and newPos, which are also archived, so a save
        // made in mid-mist can go on.
        const mist::EMistStep step = mist::step(this, mistState, vanishTimer, newPos, dt);
        if (step == mist::eMistAppeared) playSfx("batman-disappear.wav");
        if (step == mist::eMistSolid) pickWalkState();
        break;
    }
    default:
        break;
    }
}

int CBatman::takeHit(SDamageInfo* damage) {
    commonHit(this, damage,
              {parts[eLArm], parts[eL4Arm], parts[eRArm], parts[eR4Arm], parts[eHead], parts[eTorso]},
              attackSound, alertSound);
    // Read after commonHit, which may have picked a part for a hit that named none.
    const int part = damage->source;
    // The head takes 2.5 times, "ass01" and "torso01" the plain amount, the rest or no part half.
    // A blow of 10 does 25, 10 or 5.
    if (part >= 0 && part == parts[eHead])
        damage->amount *= 2.5f;
    else if (part < 0 || (part != parts[eAss] && part != parts[eTorso]))
        damage->amount *= 0.5f;
    // The stake comes on top of the plain torso factor: a blow of 10 becomes 200.
    if (damage->kind == 104 && part >= 0 && part == parts[eTorso]) {
        damage->amount *= 20.0f;
        if (gConsole) gConsole->printf("Shot thru the heart\n");
        // Half of these hits also burst him, thrown up and forward in his own space; the hit
        // points are taken either way.
        if (randomChance(0.5f)) {
            const CVector direction = localToWorldDir(CVector(0, 20.0f, 20.0f));
            explodeIntoParts(&direction, -1.0f, 1);
        }
    }
    loseHitPoints(this, damage, hurtSound);
    return CEnemy::takeHit(damage);
}
