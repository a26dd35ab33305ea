// Damage and death of characters: hurt and kill, the hit tests weapons and monsters call, the shared
// reactions of takeHit by kind and effect, and the death state read from the body's motion state.
#include "core/actor/actor_hooks.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/set/effects.h"
#include "core/sound/sound.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

bool isZero(const CVector& v) {
    // An exact test, meant to tell a direction that was left at zero from one that was filled in.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A held weapon's melee pass on a character: skipped when a hero's weapon meets one that ignores shots;
// else each of the two points that hits with damage sprays blood and is dealt.
int meleeHitCharacter(CVantorActor* weapon, CVantorActor* carrier, CVantorActor* target, int strike,
                      const CVector& grip, const CVector& nearTip, const CVector& forward) {
    CCharacter* character = asCharacter(target);
    // 0 tells the caller that the target is no character. Once it is one, the result is 1 even if
    // neither point hits.
    if (!character) return 0;
    if (carrier && character->ignoresShots() && isActorOfTypeHash(carrier, CHero::actorType.hash)) return 1;
    SDamageInfo filled;
    weapon->getDamageInfo(strike, &filled, target);
    // A miss zeroes the record's amount, so each point is tested with the record as it was filled.
    for (const CVector* point : {&grip, &nearTip}) {
        SDamageInfo record = filled;
        // hitTestPoint already runs takeHit on a hit, so the character has reacted before the
        // blood and damageDealt below. Both points can hit, and each then counts separately.
        if (!character->hitTestPoint(*point, 1.0f, &record) || !(record.amount > 0.0f)) continue;
        effects().sprayBlood(*point, &forward, static_cast<int>(record.amount * 0.5f + 1.0f),
                             character->bloodKind);
        weapon->damageDealt(strike, &record, target);
    }
    return 1;
}

// Initialising this constant installs the function in the hook table at program start; the comma
// expression only supplies the value.
[[maybe_unused]] const bool gMeleeHitLent = (gActorHooks.meleeHitCharacter = &meleeHitCharacter, true);

} // namespace

// Someone already dying or dead takes no further hit and the positive death state is returned,
// otherwise the result of takeHit. A 1 can therefore mean either dying or hit.
int CCharacter::hurt(int kind, float amount) {
    const int state = getDeathState();
    if (state > 0) return state;
    SDamageInfo damage;
    damage.kind = kind;
    damage.amount = amount;
    return takeHit(&damage);
}

void CCharacter::kill(int kind, const CVector* direction, float force) {
    if (getDeathState() > 0) return;
    stopLoopSound();
    SDamageInfo damage;
    damage.amount = 9999.0f;
    damage.kind = kind;
    // Without a direction, or with a negative force, the record keeps its own defaults.
    if (direction) damage.direction = *direction;
    if (force >= 0.0f) damage.force = force;
    takeHit(&damage);
    // takeHit can return early or find hit points left, so the hands are emptied here whatever it
    // did.
    releaseBothHands();
}

int CCharacter::ignoresShots() {
    return 0;
}

int CCharacter::isFoe(CVantorActor*) {
    return 0;
}

int CCharacter::hitTestPoint(const CVector& point, float margin, SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    if (isPointInside(worldToLocal(point), margin)) {
        takeHit(damage);
        return 1;
    }
    // A miss clears the caller's record, so a record meant for several tests must be copied first,
    // as meleeHitCharacter does.
    damage->amount = 0.0f;
    return 0;
}

int CCharacter::hitTestSegment(const CVector& a, const CVector& b, SDamageInfo* damage, CVector* outPoint) {
    if (invulnerableFlag) return 0;
    const CVector localA = worldToLocal(a);
    const CVector localB = worldToLocal(b);
    CVector hit{0, 0, 0};
    if (!intersectSegment(localA, localB, &hit)) {
        damage->amount = 0.0f;
        return 0;
    }
    const CVector worldHit = localToWorld(hit);
    if (outPoint) *outPoint = worldHit;
    // The blood comes before takeHit, which is handed the same record and could change its amount.
    // An amount of 10 sprays 5.
    if (damage->amount > 0.0f) {
        CVector along = b - a;
        const float length = along.length();
        // Scaled to length 10 whatever the segment's length; a segment of no length gives a zero
        // vector instead of a division by zero.
        along = length > 0.0f ? along * (10.0f / length) : CVector(0, 0, 0);
        effects().sprayBlood(worldHit, &along, static_cast<int>(damage->amount * 0.4f) + 1, bloodKind);
    }
    damage->hitPoint = (localA + localB) * 0.5f;
    takeHit(damage);
    return 1;
}

// Nothing in this body lowers hitPoints; the health bar and the hand release below use the value
// they find.
int CCharacter::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) {
        gEventList.runScript("ShotInvulnerable");
        return 0;
    }
    if (!(damage->amount > 0.0f)) return 0;
    // A zero direction is passed on as null, so the explosions can tell that none was given.
    const CVector* direction = isZero(damage->direction) ? nullptr : &damage->direction;
    switch (damage->kind) {
    case 3:
        explode(direction, damage->force);
        break;
    case 4:
    case 7:
        explodeIntoParts(direction, damage->force, 0);
        break;
    case 5:
        shatter();
        break;
    case 6:
    case 106:
        electrocuteTimer = 2.0f;
        break;
    case 104:
        addStake();
        break;
    default:
        break;
    }
    // hitPoint is held in the character's local space, hence the conversion here and for the
    // blood.
    if (damage->effect == 5) igniteAtPoint(localToWorld(damage->hitPoint), 0.0f, 0, 1.0f, 0);
    if (damage->bloodFactor > 0.0f)
        effects().sprayBlood(localToWorld(damage->hitPoint), &damage->direction,
                             static_cast<int>(damage->bloodFactor * damage->amount) + 1, bloodKind);
    // Both sides are cast to the common base so that the pointers can be compared; the local hero
    // gets no bar.
    if (healthBarMode == 1 && static_cast<CVantorActor*>(this) != static_cast<CVantorActor*>(localHero()))
        gGameState->showHealthBar(descriptiveName, hitPoints / maxHitPoints, 5.0f);
    if (hitPoints <= 0.0f) releaseBothHands();
    return 1;
}

// Returns 0 for alive, 1 for dying, 2 for dead and -2 for playing possum. Callers test for more
// than 0, so possum counts as alive. Without a model or motions the answer is 0, unless wasCreated
// already says 2.
int CCharacter::getDeathState() {
    if (wasCreated == 2) return 2;
    if (!hasModel() || !modelInstance.getMotionList()) return 0;
    const char* state = modelInstance.getCurrentStateName();
    if (!state) return 0;
    // Only the first three letters count here, so any state starting with DIE is dying. DEAD is
    // compared whole, which keeps DEAD_POSSUM apart from it.
    if (strncasecmp(state, "DIE", 3) == 0) return 1;
    if (strcasecmp(state, "DEAD") == 0) return 2;
    if (strcasecmp(state, "DEAD_POSSUM") == 0) return -2;
    return 0;
}
