/*
 * Runs two scene creatures that have no attack of their own. Each frame both must pass
 * updateCommon, then play their motion with its signals thrown away and are posed; in between the
 * armour follows a scripted walk, while the beast only applies a pending turn. They differ most in
 * takeHit: an accepted hit bursts the armour, once, guarded by burst, while the beast zeroes the
 * damage and may take the striker as its victim.
 */
#include "core/enemies/armour_beast.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/set/set.h"

IMPLEMENT_ACTOR_TYPE(CArmour, CEnemy, 1)
IMPLEMENT_ACTOR_TYPE(CBeast, CEnemy, 1)

namespace kit = monster_kit;

namespace {
// The motions play on by dt x speed factor; their signals are ignored.
void playMotionsOnly(CEnemy* enemy, float dt) {
    enemy->pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(enemy, dt, [](int) {});
}
} // namespace

CArmour::CArmour() {
    modelInstance.setModelName("armour.dfm");
    floorProbe = 0.6f;
    radius = 2.0f;
    bloodKind = 2;
    turnRate = 3.14159265f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

void CArmour::setup() {
    CEnemy::setup();
    if (hasModel()) modelInstance.preCache();
    burst = 0;
}

void CArmour::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
    propString(fallApartEvent, sizeof fallApartEvent, "fallApartEvent");
}

// No aim points are offered, and the output array is left untouched.
int CArmour::getTargetPoints(CVector*) {
    return 0;
}

void CArmour::process(float dt) {
    if (!updateCommon(dt)) return;
    playMotionsOnly(this, dt);
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    kit::scriptedWalk(this, dt);
    kit::poseAndAnimate(this, dt);
    // burst is tested first, so after a burst by event or by hit the condition is no longer asked.
    if (!burst && gEventList.testCondition(fallApartEvent)) {
        burst = 1;
        playSfx("armour.wav");
        const CVector impulse(0, 0, 5.0f);
        explodeIntoParts(&impulse, -1.0f, 1);
    }
}

// The amount is not looked at, so even a hit of 0.0 bursts it. Later hits return 0 before they
// reach CEnemy.
int CArmour::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag || burst) return 0;
    burst = 1;
    explodeIntoParts(nullptr, -1.0f, 1);
    playSfx("armour.wav");
    return CEnemy::takeHit(damage);
}

CBeast::CBeast() {
    modelInstance.setModelName("beast.dfm");
    floorProbe = 10.0f;
    radius = 10.0f;
    activityHeight = 100.0f;
    activityRadius = 100.0f;
}

void CBeast::setup() {
    if (hasModel()) modelInstance.preCache();
    CEnemy::setup();
}

void CBeast::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
}

int CBeast::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = modelInstance.getBonePosition(0);
    return 1;
}

void CBeast::process(float dt) {
    if (!updateCommon(dt)) return;
    playMotionsOnly(this, dt);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

// The blow does no harm (no hit points lost, no burst or shatter by its kind), yet the beast turns on a
// character that struck it, as any enemy does on a hit.
int CBeast::takeHit(SDamageInfo* damage) {
    // Has to be read before the next line clears the amount, or no blow would count as struck.
    const bool struck = damage->amount > 0.0f && !invulnerableFlag;
    damage->amount = 0.0f;
    const int answer = CEnemy::takeHit(damage);
    // The carrier comes first: when a held object deals the blow, the attacker may be that object,
    // and the beast must turn on whoever holds it.
    CVantorActor* attacker =
        damage->attackerCarrier.get() ? damage->attackerCarrier.get() : damage->attacker.get();
    if (struck && asCharacter(attacker)) {
        victim = attacker;
        madFlag = 1;
        lookTimer = 15.0f;
    }
    return answer;
}

int CBeast::getDeathState() {
    return 0;
}

CollisionType CBeast::getCollisionInfo(SCollisionInfo* info) {
    // Only exact rays can touch the beast, and they get the model instance to test against; other
    // queries find nothing.
    if (info->rayType != eRayExact) return eCollisionNone;
    info->deformableModelInstancePtr = &modelInstance;
    return eCollisionBox;
}
