/*
 * Each frame, process asks stimulus whether the condition chosen by whoTriggers holds, turns the
 * answer into triggerState by the rule of triggerType, and runs one of the two event lists. Some
 * conditions are polled from positions, light or hit points. Others arrive between frames through
 * onShot, processActionButton or getParticleResponse, which leave a note in hitFlag for the next
 * stimulus call to consume. Collision answers also depend on whoTriggers, so adding a kind means
 * keeping setup, getCollisionInfo and stimulus in agreement. The archive code reads several older
 * property layouts as well as the current one.
 */
#include "core/character/trigger.h"

#include "core/actor/laser_params.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "engine/file/wildcard.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CTrigger, CVantorActor, 12)

namespace {

// Left squared to save a root, so callers compare it with testRadius * testRadius.
float distanceSquared(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

CTrigger::CTrigger() {
    processPriority = 150;
    hiliteActor = ActorRef(this);
}

void CTrigger::setup() {
    CVantorActor::setup();
    drawFirstPass = 0;
    // These are the same three kinds for which getCollisionInfo can answer with a box; the two
    // lists must match.
    collisionOff = !(whoTriggers == 4 || whoTriggers == 5 || whoTriggers == 7);
    hitFlag = 0;
    namedActor = nullptr;
    if (strcasecmp(onName, "none") == 0) onName[0] = 0;
    if (strcasecmp(offName, "none") == 0) offName[0] = 0;
    // Must follow the two "none" tests above, which turn that word into an empty name.
    dontProcess = (onName[0] == 0 && offName[0] == 0) ? 1 : 0;
}

int CTrigger::stimulus() {
    CVantorSet* set = gSet;
    switch (whoTriggers) {
    case 0:
        if (!isHeroNearPoint(position, testRadius)) return 0;
        for (int i = 0; i < heroCount && i < kMaxHero; ++i) {
            if (heroes[i] && containsActor(heroes[i])) {
                triggeringActor = heroes[i];
                return 1;
            }
        }
        return 0;
    case 1: {
        // The name is looked up only while the reference is empty, so a found actor costs no
        // search on later frames.
        if (!namedActor) namedActor = gMissionActors->findActor(actorTriggerName);
        CVantorActor* a = namedActor;
        if (!a || a->wasCreated != 1) return 0;
        if (distanceSquared(a->position, position) > testRadius * testRadius) return 0;
        if (!containsActor(a)) return 0;
        triggeringActor = a;
        return 1;
    }
    case 2: {
        if (!isHeroNearPoint(position, testRadius) || !set) return 0;
        // The origin lies at the base of the trigger, so half the height is its middle. The point
        // goes out in fixed point with 8 fractional bits: a height of 4.5 becomes 1152.
        const CVector centre = localToWorld({0.0f, triggerSize.y * 0.5f, 0.0f});
        const int32_t point[3] = {static_cast<int32_t>(centre.x * 256.0f),
                                  static_cast<int32_t>(centre.y * 256.0f),
                                  static_cast<int32_t>(centre.z * 256.0f)};
        const float light = static_cast<float>(set->sumLightAtPoint(point, nullptr));
        // The light sum is on a scale where 65536 is 1.0, so the default limits 0.25 and 1.0
        // become 16384 and 65536. Both ends count as inside.
        return light >= lightMin * 65536.0f && light <= lightMax * 65536.0f;
    }
    case 3:
    case 4:
    case 5: {
        // Reading the flag clears it, so a hit counts for one frame, and several hits between two
        // frames count as one.
        const int s = hitFlag;
        hitFlag = 0;
        return s != 0;
    }
    case 6: {
        if (!isHeroNearPoint(position, testRadius)) return 0;
        // The full diagonal, not half, because it is measured from the base of the trigger. A 5 by
        // 9 by 5 trigger gives about 11.4, while its farthest corner is about 9.7 away.
        const float radius = std::sqrt(triggerSize.x * triggerSize.x + triggerSize.y * triggerSize.y +
                                       triggerSize.z * triggerSize.z);
        return effects().testExplosionHit(position, radius, nullptr, nullptr) != 0;
    }
    case 7:
        // takeDamage stops at exactly 0, which this test includes.
        return hitPoints <= 0.0f;
    case 8:
        if (!isHeroNearPoint(position, testRadius) || !set) return 0;
        for (int i = 0; i < set->setActors.count && i < kMaxSetActors; ++i) {
            CVantorActor* a = set->setActors.actors[i];
            if (a && a->isMoving() && containsActor(a)) {
                triggeringActor = a;
                return 1;
            }
        }
        return 0;
    case 9:
        if (!isHeroNearPoint(position, testRadius) || !set) return 0;
        for (int i = 0; i < set->setActors.count && i < kMaxSetActors; ++i) {
            CVantorActor* a = set->setActors.actors[i];
            // The trigger may itself be in the set's list, and its own centre would lie inside its
            // own region.
            if (!a || a == this) continue;
            // The tests run from cheap distance to full containment, and the first actor in list
            // order that passes them wins.
            if (distanceSquared(a->position, position) > testRadius * testRadius) continue;
            if (!isActorOfClassName(a, actorTriggerTypes)) continue;
            if (!wildcardMatch(actorTriggerName, a->name, 0)) continue;
            if (!containsActor(a)) continue;
            triggeringActor = a;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void CTrigger::process(float dt) {
    // Cleared before stimulus so that the on list sees only an actor found this frame. A latched
    // trigger can thus run its on list with no triggering actor once that actor has left.
    triggeringActor = nullptr;
    if (whoTriggers == 7) damageCooldown = std::max(0.0f, damageCooldown - dt);
    const int s = stimulus();
    if (previousStimulusUnknown) {
        previousStimulus = s;
        previousStimulusUnknown = 0;
    }
    switch (triggerType) {
    case 0:
        triggerState = s;
        break;
    case 1:
        if (s) triggerState = 1;
        break;
    case 2:
        // For stimuli 0, 1, 1, 0 on successive frames this gives states 0, 1, 0, 0, and the
        // off-edge rule below gives 0, 0, 0, 1.
        triggerState = (s && !previousStimulus) ? 1 : 0;
        break;
    case 3:
        triggerState = (previousStimulus == 1 && !s) ? 1 : 0;
        break;
    default:
        break;
    }
    // Stored only after the switch, since both edge rules compare this frame with the last one.
    previousStimulus = s;
    if (triggerState == 1) {
        gEventList.runScript(onName);
    } else {
        gEventList.runScript(offName);
        triggeringActor = nullptr;
    }
}

CBoundingBox3D CTrigger::getLocalBox() {
    // Centred on the origin in x and z but standing on it in y, with 0.1 of slack below and above
    // so that a point exactly at floor level is inside. Size 5, 9, 5 spans -2.5 to 2.5 across and
    // -0.1 to 9.1 in height.
    return {{-triggerSize.x / 2, -0.1f, -triggerSize.z / 2},
            {triggerSize.x / 2, triggerSize.y + 0.1f, triggerSize.z / 2}};
}

CollisionType CTrigger::getCollisionInfo(SCollisionInfo* info) {
    if (info->rayType == 1 && (whoTriggers == 4 || whoTriggers == 7)) return eCollisionBox;
    if (info->rayType == 3 && whoTriggers == 5 && info->laserParams[0] == laserType) return eCollisionBox;
    return eCollisionNone;
}

int CTrigger::getTargetPoints(CVector* points) {
    if (whoTriggers != 4) return 0;
    const CBoundingBox3D box = getLocalBox();
    // The point is in the trigger's local space, like the box it comes from.
    points[0] = (box.min + box.max) * 0.5f;
    return 1;
}

float CTrigger::getActionDistance(CHero*, const CVector& point, CVantorActor** out) {
    // -1 means no action here, and *out is then left untouched. A point inside the box gives 0
    // whatever its distance from the middle.
    if (whoTriggers != 3) return -1.0f;
    const CVector p = worldToLocal(point);
    const CBoundingBox3D box = getLocalBox();
    if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y || p.z < box.min.z ||
        p.z > box.max.z)
        return -1.0f;
    *out = hiliteActor.get();
    return 0.0f;
}

int CTrigger::processActionButton() {
    if (whoTriggers == 3) hitFlag = 1;
    return 1;
}

void CTrigger::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    // Set after the base response so that it replaces whatever value that call left.
    beam->passThrough = 1.0f;
    if (whoTriggers == 5 && beam->rayParam == laserType) hitFlag = 1;
}

int CTrigger::containsActor(CVantorActor* actor) {
    if (!actor) return 0;
    const CBoundingBox3D box = actor->getLocalBox();
    CVector point = actor->localToWorld((box.min + box.max) * 0.5f);
    // A plate tests the actor's own height instead of its box centre, which for a tall actor could
    // lie above a thin plate. Characters must also be on the ground; other actors skip that check.
    // Only y changes, so x and z remain those of the box centre.
    if (pressurePlate) {
        if (isActorOfTypeHash(actor, CCharacter::actorType.hash) &&
            !static_cast<CCharacter*>(actor)->onGround)
            return 0;
        point.y = actor->position.y;
    }
    // Rejects far actors in world space before the conversion to local space. The distance runs
    // from the trigger's origin, not from the middle of its box.
    if (distanceSquared(point, position) > testRadius * testRadius) return 0;
    const CVector p = worldToLocal(point);
    const CBoundingBox3D region = getLocalBox();
    if (shape == 0)
        return p.x >= region.min.x && p.x <= region.max.x && p.y >= region.min.y && p.y <= region.max.y &&
               p.z >= region.min.z && p.z <= region.max.z;
    // The squared radius is a quarter of width times depth: 5 by 5 gives 6.25, a radius of 2.5.
    // Unequal sizes still make a round cylinder, so 4 by 9 gives a radius of 3.
    if (shape == 1)
        return p.y >= region.min.y && p.y <= region.max.y &&
               p.x * p.x + p.z * p.z <= triggerSize.x * triggerSize.z * 0.25f;
    FATAL("CTrigger::containsActor - invalid trigger shape %d for %s", shape, name);
}

void CTrigger::onShot() {
    if (whoTriggers == 4) hitFlag = 1;
}

int CTrigger::acceptsDamageFrom(CVantorActor* attacker) {
    if (!attacker || whoTriggers != 7) return 0;
    // An empty wildcard accepts every attacker.
    if (damageActorWildcard[0] == 0) return 1;
    return wildcardMatch(damageActorWildcard, attacker->name, 0);
}

void CTrigger::takeDamage(float amount) {
    // A hit during the cooldown is dropped, not saved up. The cooldown runs down in process.
    if (whoTriggers != 7 || damageCooldown > 0.0f) return;
    hitPoints = std::max(0.0f, hitPoints - amount);
    gConsole->printf("%s received %g damage, hitpoints %g\n", name, amount, hitPoints);
    damageCooldown = 1.0f;
}

// The same calls serve loading and saving, so their order and version tests are the data layout.
// New properties belong behind a higher version test, or older data would be read out of step.
void CTrigger::archive() {
    CVantorActor::archive();
    if (propertyMode() == ePropLoad) previousStimulusUnknown = gGameState->loadingGame ? 1 : 0;
    propInt(&triggerState, "triggerState");
    propVector(&triggerSize, "triggerSize");
    propInt(&triggerType, "triggerType");
    propString(onName, sizeof onName, "onName");
    propString(offName, sizeof offName, "offName");
    const int v = loadedVersion;
    if (v >= 7) {
        propInt(&whoTriggers, "whoTriggers");
        propString(actorTriggerName, sizeof actorTriggerName, "actorTriggerName");
        propString(actorTriggerTypes, sizeof actorTriggerTypes, "actorTriggerTypes");
        propFloat(&lightMin, "lightMin");
        propFloat(&lightMax, "lightMax");
        propInt(&laserType, "laserType");
        propFloat(&hitPoints, "hitPoints");
        propInt(&pressurePlate, "pressurePlate");
        if (v >= 8) {
            propFloat(&testRadius, "testRadius");
        } else if (propertyMode() == ePropLoad && (whoTriggers == 0 || whoTriggers == 1)) {
            CBoundingBox3D box = getLocalBox();
            CVector d = box.max - box.min;
            // Data older than version 8 holds no radius, so one is made from the box diagonal plus
            // a margin of 10. Size 5, 9, 5 has a box 9.2 high, a diagonal of about 11.6, and so a
            // radius of 22.
            testRadius = std::ceil(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + 10.0f);
        }
        if (v >= 9) propInt(&autoAimAtMe, "autoAimAtMe");
        if (v >= 10) propInt(&shape, "shape");
        if (v >= 11) propString(damageActorWildcard, sizeof damageActorWildcard, "damageActorWildcard");
        if (v >= 12) {
            // The trigger itself is written as none and read back as itself, so a trigger's block
            // loads before (or without) the mission knowing its name.
            ActorRef ref = (hiliteActor == this) ? ActorRef() : hiliteActor;
            propActorRef(&ref, "hiliteActor");
            if (propertyMode() == ePropLoad) hiliteActor = (ref == nullptr) ? ActorRef(this) : ref;
        }
        return;
    }
    // Older rows depend on the kind read before them.
    if (v >= 2) {
        propInt(&whoTriggers, "whoTriggers");
        propString(actorTriggerName, sizeof actorTriggerName, "actorTriggerName");
    }
    if (v >= 3) {
        propFloat(&lightMin, "lightMin");
        propFloat(&lightMax, "lightMax");
    }
    if (v >= 4 && whoTriggers == 5) propInt(&laserType, "laserType");
    if (v >= 5 && whoTriggers == 1)
        propString(actorTriggerTypes, sizeof actorTriggerTypes, "actorTriggerTypes");
    if (v >= 5 && whoTriggers == 7) propFloat(&hitPoints, "hitPoints");
    if (v >= 6) propInt(&pressurePlate, "pressurePlate");
}
