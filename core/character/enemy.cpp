/*
 * Chooses whom an enemy fights and handles the hits, grabs, patrol and saved properties that go
 * with it. lookForHero() obeys scriptVictim first, then the hold on all enemies, and otherwise
 * scans the set's characters whenever lookTimer runs out. setVictim() and takeHit() steer that
 * search through the shared victim, madFlag and lookTimer. The hit tests and stopGrabbing() act on
 * whatever victim holds at the time, so a change of victim redirects them too.
 */
#include "core/character/enemy.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/path/path_map.h"
#include "core/set/effects.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CEnemy, CCharacter, 10)

namespace {

// The enemies are held back: the developer's freeze, the game's attack switch or the "Capture" event.
bool enemiesHeldBack() {
    return gGameState->enemiesFrozen || !gGameState->allowEnemyAttackFlag ||
           gEventList.isEventTrue("Capture");
}

int sprayBloodIfHurt(const SDamageInfo* damage, const CVector& point) {
    if (!(damage->amount > 0.0f)) return 0;
    // Only 0.3 of the damage goes to the spray, with the fraction cut off: 25 gives 7, and 3 gives
    // 0 though the hit still counts.
    effects().sprayBlood(point, nullptr, static_cast<int>(damage->amount * 1.2f * 0.25f), 0);
    return 1;
}

} // namespace

void propBodyMotionState(CDeformableModelInstance* body, const char* description) {
    // Such a body is saved under "stand"; the name is wiped again afterwards, so saving leaves the
    // body as it was.
    const bool unnamed = propertyMode() == ePropSave && !body->getMotionList() && !body->savedMotionName[0];
    if (unnamed) std::strcpy(body->savedMotionName, "stand");
    propMotionState(body, description);
    if (unnamed) body->savedMotionName[0] = '\0';
}

CEnemy* asEnemy(CVantorActor* actor) {
    return static_cast<CEnemy*>(asActorOfType(actor, CEnemy::actorType.hash));
}

int isVictimOfAnEnemy(CVantorActor* character) {
    if (!character) return 0;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count; ++i) {
        CEnemy* enemy = asEnemy(list.actors[i]);
        if (!enemy || enemy->victim != character) continue;
        if (enemy->getDeathState() < 1 && !enemy->isDormant() &&
            (enemy->position - character->position).length() <= 30.0f)
            return 1;
    }
    return 0;
}

CEnemy::CEnemy() : speed(randomFloat(0.9f, 1.1f)) {
    turnRate = 1.5707964f;
}

void CEnemy::setup() {
    CCharacter::setup();
}

// In the enemy's own space, a sixth of the height below the top: a box from 0 to 1.8 gives 1.5.
CVector CEnemy::getEyePoint() {
    const CBoundingBox3D box = getLocalBox();
    const float height = box.max.y - box.min.y;
    return CVector((box.min.x + box.max.x) * 0.5f, box.max.y - height / 6.0f, (box.min.z + box.max.z) * 0.5f);
}

int CEnemy::getTargetPoints(CVector* out) {
    const CBoundingBox3D box = getLocalBox();
    // Four fifths up the box: from 0 to 2 it gives 1 + 0.6 = 1.6.
    out[0] = CVector((box.min.x + box.max.x) * 0.5f,
                     (box.min.y + box.max.y) * 0.5f + (box.max.y - box.min.y) * 0.3f,
                     (box.min.z + box.max.z) * 0.5f);
    return 1;
}

// Tests one line, from the eye to the nearest point of the other's box. Neither facing nor
// distance counts here; lookForHero() limits the distance before it asks.
int CEnemy::canSeeActor(CVantorActor* other) {
    if (!other) return 0;
    const CVector eye = localToWorld(getEyePoint());
    const CBoundingBox3D box = other->getLocalBox();
    const CVector local = other->worldToLocal(eye);
    const CVector nearest(std::clamp(local.x, box.min.x, box.max.x),
                          std::clamp(local.y, box.min.y, box.max.y),
                          std::clamp(local.z, box.min.z, box.max.z));
    return gSet->isVoxelLineBlocked(eye, other->localToWorld(nearest)) == 0;
}

void CEnemy::lookForHero(float dt) {
    // A marker in scriptVictim means no victim at all, while an empty reference lets the search
    // below run.
    if (scriptVictim.isMarker() || scriptVictim.get()) {
        victim = scriptVictim.isMarker() ? ActorRef() : scriptVictim;
        madFlag = 0;
        lookTimer = 0.0f;
        return;
    }
    if (enemiesHeldBack()) {
        madFlag = 0;
        lookTimer = 0.0f;
        victim = ActorRef();
        return;
    }
    lookTimer -= dt;
    // Between scans only a lost or dead victim matters: zeroing the timer makes the next call
    // scan.
    if (lookTimer > 0.0f) {
        CCharacter* current = asCharacter(victim.get());
        if (!victim.get()) {
            lookTimer = 0.0f;
        } else if (current && current->getDeathState() != 0) {
            victim = ActorRef();
            lookTimer = 0.0f;
            madFlag = 0;
        }
        return;
    }
    madFlag = 0;
    lookTimer = randomFloat(0.5f, 1.5f);

    struct SCandidate {
        float distance;
        CCharacter* character;
    };
    std::vector<SCandidate> candidates;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count; ++i) {
        CCharacter* other = asCharacter(list.actors[i]);
        if (!other || other == this) continue;
        if (!other->isFoe(this) || other->getDeathState() != 0 || other->isDormant() ||
            other->talkTimer > 0.0f)
            continue;
        const CVector d = other->position - position;
        if (std::fabs(d.y) > victimHeight) continue;
        // Unless the enemy is spectral, height counts three times: 4 across and 1 up gives a
        // distance of 5.
        const float dy = spectralFlag ? d.y : d.y * 3.0f;
        const float distance = std::sqrt(d.x * d.x + dy * dy + d.z * d.z);
        if (distance > sightDistance) continue;
        candidates.push_back({distance, other});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.distance < b.distance; });

    CVantorActor* previous = victim.get();
    victim = ActorRef();
    // Nearest first: one in sight wins at once, one reached only by path needs sensePaths or to be
    // the previous victim.
    for (const SCandidate& candidate : candidates) {
        CCharacter* other = candidate.character;
        if (canSeeActor(other)) {
            victim = other;
            if (gConsole) gConsole->printf("%s can see hero\n", name);
            return;
        }
        if (sensePaths || other == previous) {
            CPathMap* map = other->getPathMap();
            CVector heading;
            if (map && map->findDirection(position, &heading, 0) == 1) {
                victim = other;
                return;
            }
        }
        // Kept for now without sight or path; a farther candidate may still take its place.
        if (other == previous) victim = other;
    }
}

// A marker leaves victim as it is until the next lookForHero() clears it.
void CEnemy::setVictim(ActorRef newVictim) {
    scriptVictim = newVictim;
    if (!newVictim.isMarker()) victim = newVictim;
    lookTimer = 0.0f;
}

int CEnemy::hitVictimAtPoint(const CVector& point, float margin, SDamageInfo* damage) {
    CCharacter* target = asCharacter(victim.get());
    if (!target) return 0;
    target->hitTestPoint(point, margin, damage);
    return sprayBloodIfHurt(damage, point);
}

int CEnemy::hitVictimAlongSegment(const CVector& a, const CVector& b, SDamageInfo* damage) {
    CCharacter* target = asCharacter(victim.get());
    if (!target) return 0;
    // Starts at the segment's end so the spray has a point even if the test sets none.
    CVector hit = b;
    target->hitTestSegment(a, b, damage, &hit);
    return sprayBloodIfHurt(damage, hit);
}

int CEnemy::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) {
        gEventList.runScript("ShotInvulnerable");
        return 0;
    }
    // Has to come before victim is set below, since it works on, and may clear, the present
    // victim.
    stopGrabbing();
    const int answer = CCharacter::takeHit(damage);
    if (damage->amount > 0.0f) {
        CVantorActor* attacker =
            damage->attackerCarrier.get() ? damage->attackerCarrier.get() : damage->attacker.get();
        if (asCharacter(attacker)) {
            victim = attacker;
            madFlag = 1;
            // Holds off the scan for 15 seconds, so the enemy keeps after the attacker even out of
            // sight.
            lookTimer = 15.0f;
        }
    }
    return answer;
}

void CEnemy::renderToBackground(int flag) {
    if (!poolMe) return;
    if (flag) drawnIntoBackground = 1;
    CCharacter::renderToBackground(flag);
}

int CEnemy::patrol(float dt) {
    // A null pattern makes wanderWayPoints() drop its goals, so a held back enemy picks afresh
    // once it is let go.
    return wanderWayPoints(dt, enemiesHeldBack() ? nullptr : patrolNamePattern);
}

// Returns 1 for any victim, but releases and forgets it only when this enemy is the one holding
// it.
int CEnemy::stopGrabbing() {
    CCharacter* held = asCharacter(victim.get());
    if (!victim.get()) return 0;
    if (gConsole) gConsole->printf("CEnemy::stopGrabbing %s\n", victim->name);
    if (held && held->getGrabber() == this) {
        held->stopGettingGrabbed();
        if (createStatus == kActorAlive && hasModel()) moveWithCollision(CVector(0, 0, -0.001f));
        victim = ActorRef();
    }
    return 1;
}

int CEnemy::releaseGrabbed(CVantorActor* actor) {
    if (actor && victim == actor) return stopGrabbing();
    return 0;
}

// Counts living enemies of this one's own type, itself included, and gives 0 without a local hero.
int CEnemy::countAttackersOfHero() {
    CVantorActor* hero = localHero();
    int count = 0;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count; ++i) {
        CEnemy* other = asEnemy(list.actors[i]);
        if (!other || other->getActorType() != getActorType()) continue;
        if (other->getDeathState() == 0 && hero && other->victim == hero) ++count;
    }
    return count;
}

// Each property is handled only from the version that brought it in, so older data still loads. Up
// to version 3 CCharacter::archive() is bypassed, which is why hitPoints is handled here.
void CEnemy::archive() {
    const int version = loadedVersion;
    if (version <= 3) {
        CVantorActor::archive();
        if (version >= 2) propFloat(&speed, "speed");
        if (version >= 3) {
            propFloat(&hitPoints, "hitPoints");
            propInt(&poolMe, "poolMe");
        }
        return;
    }
    CCharacter::archive();
    propFloat(&speed, "speed");
    propInt(&poolMe, "poolMe");
    if (version >= 5) propInt(&randomizeMe, "randomizeMe");
    if (version >= 6) propActorRef(&scriptVictim, "scriptVictim");
    if (version >= 7) propString(patrolNamePattern, sizeof patrolNamePattern, "patrolNamePattern");
    if (version >= 8) propFloat(&guardDistance, "guardDistance");
    if (version >= 9) propFloat(&victimHeight, "victimHeight");
    if (version >= 10) propActorRef(&victim, "victim");
}
