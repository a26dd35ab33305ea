/*
 * Carries one bullet along a fixed segment. runShotTrace casts the set's ray again and again over
 * the same start and end, classify sorts the actor met, and the branch for that kind either ends
 * the walk or adds the actor to the ignore list so that the next ray gets past it. The ray state
 * belongs to the shared gSet, so the hit actor, point, normal and ground type are read before the
 * next trace or reset.
 */
#include "core/items/shot_trace.h"

#include "core/actor/damage_info.h"
#include "core/actor/weapon.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/trigger.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/items/crate.h"
#include "core/items/glass.h"
#include "core/math/random.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set.h"

namespace {

constexpr uint32_t kFlameCanHash = hashActorTypeName("CFlameCan");
constexpr float kPi = 3.14159265358979f;

enum class HitKind { kCharacter, kGlass, kTrigger, kCrate, kFlameCan, kOther };

// The order of the tests decides the outcome. A character whose death state is above 0 is not
// taken as a living one and falls through to the later tests. Glass and triggers are tested before
// the stake check, crates and flame cans after it, so a stake treats those two as plain surfaces.
HitKind classify(CVantorActor* actor, int stake) {
    if (!actor) return HitKind::kOther;
    if (CCharacter* c = asCharacter(actor); c && !(c->getDeathState() > 0)) return HitKind::kCharacter;
    if (asGlass(actor)) return HitKind::kGlass;
    if (isActorOfTypeHash(actor, CTrigger::actorType.hash)) return HitKind::kTrigger;
    if (stake) return HitKind::kOther;
    if (asCrate(actor)) return HitKind::kCrate;
    if (isActorOfTypeHash(actor, kFlameCanHash)) return HitKind::kFlameCan;
    return HitKind::kOther;
}

float hitDamage(CWeapon* weapon, const SShotTraceOptions& options, float fraction) {
    // With pellets the share shrinks along the ray: a draw of 180 for 12 pellets, hit at fraction
    // 0.25, gives 0.75 * 180 / 12 = 11.25. getShotDamage is called anew for each hit, so a weapon
    // with random damage draws each time.
    if (options.pellets <= 0) return weapon->getShotDamage();
    return (1.0f - fraction) * weapon->getShotDamage() / static_cast<float>(options.pellets);
}

} // namespace

int runShotTrace(CWeapon* weapon, const CVector& muzzle, const CVector& direction,
                 const SShotTraceOptions& options) {
    // The weapon's range, not the pellet's own length: a pellet off the axis starts a little further back.
    const float range = weapon->laserRange;
    // direction is about as long as range, so backOffset / range turns it into a step of
    // backOffset units: 1.5 / 15 is a tenth of it. A range of 0 would divide by zero, so the ray
    // then starts at the muzzle itself.
    const CVector start = range > 0.0f ? muzzle - direction * (options.backOffset / range) : muzzle;
    const CVector end = muzzle + direction;
    CVantorActor* carrier = weapon->getCarrier();
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    // The ray starts behind the muzzle, where the weapon and its carrier could otherwise be the
    // first things met.
    gSet->ignore(weapon);
    if (carrier) gSet->ignore(carrier);
    // Each actor passed through uses up one trace: after three of them the fourth trace can still
    // leave an impact, but a fourth actor passed ends the shot without one.
    for (int trace = 1; trace <= kShotTraces; ++trace) {
        const float fraction = gSet->traceRay(start, end);
        // A fraction outside 0..1 means nothing more was met: the shot leaves no mark but still
        // counts as fired.
        if (fraction < 0.0f || fraction > 1.0f) break;
        CVantorActor* hit = gSet->getHitActor();
        const CVector point = gSet->getHitPoint();
        const HitKind kind = classify(hit, options.stake);
        if (kind == HitKind::kCharacter) {
            CCharacter* character = asCharacter(hit);
            const bool refuses = options.refusal != ShotRefusal::kNever && character->ignoresShots();
            if (refuses) {
                // Only a refusal on the first trace gives the round back. On a later one the
                // bullet has already acted on something, so the shot stands and merely ends here.
                if (trace == 1 && options.refusal == ShotRefusal::kFirstTrace) {
                    ++weapon->ammoCount;
                    gSet->resetRaytraceState();
                    return 0;
                }
                break;
            }
            SDamageInfo record;
            record.source = gSet->ray.hitPart;
            record.amount = hitDamage(weapon, options, fraction);
            record.bloodFactor = 0.4f;
            const CVector along = end - start;
            const float length = along.length();
            // Scaled to a length of 10 whatever the range, so a segment of 20 is halved. A segment
            // of no length gives a zero vector instead of a division by zero.
            record.direction = length > 0.0f ? along * (10.0f / length) : CVector(0, 0, 0);
            record.hitPoint = character->worldToLocal(point);
            record.effect = weapon->ammoType;
            record.factor = gGameState->gratuitousDismemberment ? 1.0f : options.severFactor;
            record.kind = options.damageType;
            record.attacker = weapon;
            record.attackerCarrier = carrier;
            character->takeHit(&record);
            // The stake never passes through; a bullet does when the weapon says so.
            if (options.stake || !weapon->piercing) break;
            gSet->ignore(character);
        } else if (kind == HitKind::kGlass) {
            CGlass* pane = asGlass(hit);
            // An unbreakable pane stops the bullet here, before the last branch, so no impact is
            // spawned on it.
            if (!pane->isBreakable()) break;
            pane->shatter(point);
            // A broken pane (or mirror) may still answer rays: it is passed once, not met again.
            gSet->ignore(hit);
        } else if (kind == HitKind::kTrigger) {
            auto* trigger = static_cast<CTrigger*>(hit);
            trigger->onShot();
            // The trigger hears of every shot, but takes damage only from a weapon it accepts.
            if (trigger->acceptsDamageFrom(weapon)) trigger->takeDamage(hitDamage(weapon, options, fraction));
            gSet->ignore(hit);
        } else if (kind == HitKind::kCrate) {
            asCrate(hit)->explode();
            gSet->ignore(hit);
        } else if (kind == HitKind::kFlameCan) {
            // The can still collides after it is lit: without the ignore the next trace would meet it again.
            gFireWorld.igniteFlameCan(hit);
            gSet->ignore(hit);
        } else {
            // A null hit actor also ends up here. The normal and ground type must be fetched
            // before the reset below.
            if (options.stake)
                spawnStake(point, weapon->orient, gSet->getHitNormal(), gSet->getGroundType());
            else
                spawnBulletImpact(point, gSet->getHitNormal(), gSet->getGroundType(), hit);
            break;
        }
    }
    gSet->resetRaytraceState();
    return 1;
}

void throwShell(CWeapon* weapon, const CVector& velocity, const char* model) {
    const float pitch = randomFloat(-kPi / 8.0f, kPi / 8.0f);
    const float heading = randomFloat(-kPi / 8.0f, kPi / 8.0f);
    CMatrix turn;
    turn.fromEulerAngles(CVector(pitch, heading, 0.0f));
    // The scatter is applied in the weapon's own frame, before the change to world space, so it
    // stays the same relative to the gun whichever way it points.
    const CVector world = weapon->localToWorldDir(turn.transform(velocity));
    spawnShell(weapon->position, weapon->orient, world, loadKeyFramedModel(model));
}
