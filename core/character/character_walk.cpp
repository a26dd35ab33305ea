// Walking: one step a frame toward a point (straight when near and level, else by the goal's path map),
// following an actor within a distance band, the scripted walk with its time limit, wandering between way
// points and walking to a door to open it.
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/character_props.h"
#include "core/character/waypoint.h"
#include "core/math/random.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "engine/file/wildcard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kBasicEnemyHash = hashActorTypeName("CBasicEnemy");

float headingOf(const CVector& d) {
    return directionToAngles(d).y;
}

float groundLength(const CVector& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

float wrapAndClamp(float angle, float limit) {
    return std::clamp(wrapAngle(angle), -limit, limit);
}

void console(const char* format, const char* a, const char* b = "") {
    if (gConsole) gConsole->printf(format, a, b);
}

} // namespace

// Works in the character's own space: offset is where the destination should lie as seen from the
// character, so zero means standing on it. Returns 1 when arrived, 0 while walking and -1 without
// a path. The step and turn are only stored in pendingMove and pendingTurn.
int CCharacter::walkToPoint(const CVector& destination, CPathMap* pathMap, const CVector& offset,
                            float distanceTolerance, float angleTolerance) {
    const float offLen = groundLength(offset);
    const float offHeading = headingOf(offset);
    const CVector local = worldToLocal(destination);
    const float localDist = groundLength(local);
    const float localHeading = headingOf(local);
    const bool zeroOffset = offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f;
    const float angleError = zeroOffset ? 0.0f : std::fabs(wrapAngle(localHeading - offHeading));
    // Judged before this frame's step. The 0.01 margins let callers that pass zero tolerances
    // arrive at all, and the height test keeps a point on another floor from counting.
    const bool arrived = std::fabs(localDist - offLen) < distanceTolerance + 0.01f &&
                         angleError < angleTolerance + 0.01f && std::fabs(local.y) < 5.0f;
    modelInstance.rootMotion = CVector(0, 0, 0);
    // Straight walking starts farther out for an offset that is longer or lies to the side or
    // behind: length 2 with heading 0 gives 3.5, with heading pi 5.5.
    const float nearDistance = offLen * 1.5f + 0.5f + std::fabs(offHeading) * (1.0f / kPi) * 2.0f;

    if (spectralFlag || (localDist < nearDistance && std::fabs(local.y) <= 1.0f)) {
        float turn;
        // Four steps or more out, the character walks forward and steers; closer in, it steps
        // directly to its place, sideways or backwards if need be.
        if (localDist >= offLen + 4.0f * moveStep) {
            pendingMove.z += std::clamp(localDist - offLen, -moveStep, moveStep);
            const CVector aim = destination - localToWorldDir(offset);
            const CVector stepEnd = localToWorld(pendingMove);
            turn = wrapAndClamp(headingOf(aim - stepEnd) - orient.y, turnStep);
        } else {
            const CVector d = local - offset;
            CVector step(d.x, 0.0f, d.z);
            const float len = step.length();
            // Shortens the step but keeps its direction: (3, 0, 4) with a moveStep of 1 becomes
            // (0.6, 0, 0.8).
            if (len > moveStep) step = step * (moveStep / len);
            pendingMove += step;
            turn = wrapAndClamp(headingOf(local - pendingMove) - offHeading, turnStep);
        }
        pendingTurn = turn;
        if (spectralFlag) pendingMove.y = std::clamp(local.y - offset.y, -moveStep, moveStep);
        return arrived ? 1 : 0;
    }

    CPathMap* map = pathMap ? pathMap : getGoalPathMap(destination);
    CVector direction(0, 0, 0);
    // Only a found path counts: the map's straight-line fallback (2) would walk into the wall.
    if (map->findDirection(position, &direction, setIndex) != 1) {
        if (arrived) return 1;
        if (gConsole) gConsole->printf("CCharacter::walkToPoint - go somewhere failed\n");
        return -1;
    }
    // The step goes along the present facing while the turn catches up; closer than the offset
    // length it goes backwards.
    pendingMove.z += std::clamp(localDist - offLen, -moveStep, moveStep);
    pendingTurn += wrapAndClamp(direction.y - orient.y, turnStep);
    return arrived ? 1 : 0;
}

// state carries over between calls: 0 near enough, 1 walking or turning, 2 walking beyond
// farDistance, 3 failed. A negative nearDistance asks for turning only.
void CCharacter::followActor(CVantorActor* target, float nearDistance, float farDistance, int* state) {
    if (!target) {
        console("%s tried to follow NULL actor!\n", name);
        *state = 3;
        return;
    }
    const CVector d = target->position - position;
    if (nearDistance >= 0.0f) {
        if (!spectralFlag && (std::fabs(d.y) > 20.0f || std::fabs(d.x) > 40.0f || std::fabs(d.z) > 40.0f)) {
            console("%s confused while following %s\n", name, target->name);
            *state = 3;
            return;
        }
        const float dist = groundLength(d);
        if (farDistance < 0.0f) farDistance = kWalkFar;
        // Shifts the limits by a tenth of nearDistance so the state does not flicker at an edge.
        // With nearDistance 2, a standing character sets off at 2.2 and a walking one stops below
        // 1.8; with farDistance 10, state 2 begins beyond 10.2 and ends at 9.8.
        const float h = nearDistance * 0.1f;
        if (*state == 0) {
            nearDistance += h;
        } else if (*state == 1) {
            farDistance += h;
            nearDistance -= h;
        } else if (*state == 2) {
            farDistance -= h;
        }
        // Without this floor a nearDistance of 0 could not reach state 0, since dist is at least
        // 0.
        if (nearDistance < 0.01f) nearDistance = 0.01f;
        if (dist >= nearDistance) {
            // The distance band decides when to stop, so even a result of 1 counts as walking
            // here.
            if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 0), 0.0f, 0.0f) == -1) {
                console("%s confused after pathmap call while following %s\n", name, target->name);
                *state = 3;
            } else {
                *state = dist > farDistance ? 2 : 1;
            }
        } else {
            *state = 0;
        }
        return;
    }
    // Facing only: turn in place toward the target, starting beyond 10 degrees and stopping inside 2.
    const float hd = headingOf(worldToLocalDir(CVector(d.x, 0.0f, d.z)));
    pendingTurn = hd;
    if (*state == 0) {
        if (std::fabs(hd) <= 0.1745f)
            pendingTurn = 0.0f;
        else
            *state = 1;
    } else if (std::fabs(hd) < 0.0349f) {
        *state = 0;
        pendingTurn = 0.0f;
    } else {
        *state = 1;
    }
    if (*state != 0) pendingTurn = wrapAndClamp(pendingTurn, turnStep);
    modelInstance.rootMotion = CVector(0, 0, 0);
}

// Starts a scripted walk for processWalkTo() to carry out, or cancels it when destination is null.
// A pending scriptDoor is left alone and is served before the destination.
void CCharacter::walkTo(CVantorActor* destination, float stopDistance, float farDistance) {
    if (!destination) {
        if (walkState != 0 && scriptDest.get() && hasModel() && modelInstance.getMotionList() &&
            modelInstance.getMotionList()->findState("STAND", 0) >= 0)
            modelInstance.setDesiredStateByName("STAND", 0);
        walkState = 0;
        setWalkTimeout(-1.0f);
        scriptDest = ActorRef();
    } else {
        walkState = 1;
        if (asCharacter(destination)) {
            setWalkTimeout(-1.0f);
        } else {
            // Half a second for each unit of distance: 30 gives 15 seconds. The doubling follows
            // the clamp, so that type gets 10 to 120 seconds.
            float limit = std::clamp((destination->position - position).length() * 0.5f, 5.0f, 60.0f);
            if (isActorOfTypeHash(this, kBasicEnemyHash)) limit *= 2.0f;
            setWalkTimeout(limit);
        }
        scriptDest = destination;
    }
    walkStopDistance = stopDistance;
    walkFarDistance = farDistance;
}

void CCharacter::turnToFace(CVantorActor* target) {
    walkState = 1;
    // The negative distance sends followActor() to its turning branch.
    walkStopDistance = -1.0f;
    scriptDest = target;
    walkFarDistance = kWalkFar;
    setWalkTimeout(-1.0f);
}

void CCharacter::setWalkTimeout(float seconds) {
    walkTimeout = seconds;
}

// Without a live destination this answers 1 even if a door is waiting. The destination is kept on
// arrival, so a target that moves off can turn the answer back to 0.
int CCharacter::hasReachedDest() {
    if (scriptDest.get() && (walkState != 0 || scriptDoor.get())) return 0;
    return 1;
}

void CCharacter::setDoorToOpen(CVantorActor* door) {
    scriptDoor = door;
}

void CCharacter::openDoorNow() {
    if (!scriptDoor.get()) return;
    characterProps().openDoor(scriptDoor.get());
    // Cleared so the event is sent once and isDoorDone() answers 1.
    scriptDoor = ActorRef();
}

int CCharacter::isDoorDone() {
    return scriptDoor.get() ? 0 : 1;
}

int CCharacter::processWalkTo(float dt) {
    if (!scriptDest.get() && !scriptDoor.get()) return 0;
    if (walkTimeout >= 0.0f) {
        walkTimeout -= dt;
        if (walkTimeout <= 0.0f) {
            walkState = 0;
            scriptDest = ActorRef();
            walkTimeout = 0.0f;
            // Out of time, the door is opened from wherever the character stands.
            openDoorNow();
            return 1;
        }
    }
    if (!scriptDoor.get()) {
        CVantorActor* goal = scriptDest.get();
        auto* wayPoint = static_cast<CWayPoint*>(asActorOfType(goal, CWayPoint::actorType.hash));
        // Follows the way point graph one hop at a time; a turn in place or a spectral character
        // heads for the destination itself.
        if (walkStopDistance >= 0.0f && !spectralFlag && wayPoint) {
            goal = nextWayPointToward(wayPoint);
            if (!goal) {
                console("%s can't figure out next waypoint trying to reach %s\n", name, scriptDest->name);
                return 1;
            }
        }
        followActor(goal, walkStopDistance, walkFarDistance, &walkState);
        return 1;
    }
    CVantorActor* doorActor = scriptDoor.get();
    // Starts as the door's own position because the do-nothing props leave stand untouched.
    CVector stand = doorActor->position;
    characterProps().getDoorStandPoint(doorActor, doorStandOffset, position, &stand);
    const int result = walkToPoint(stand, doorActor->getPathMap(), CVector(0, 0, 0), 0.0f, 0.0f);
    if (result == -1) {
        walkState = 3;
    } else if (result == 0) {
        walkState = 1;
    } else {
        CVector handle = doorActor->position;
        characterProps().getDoorHandle(doorActor, &handle);
        const CVector face = worldToLocal(handle);
        const float heading = headingOf(face);
        if (heading < kPi / 5) {
            walkState = 0;
            openDoorNow();
        } else {
            walkState = 1;
        }
        // Replaces the turn walkToPoint() chose, so that at the stand point the character comes
        // round to the handle.
        pendingTurn = wrapAndClamp(heading, turnStep);
    }
    return 1;
}

CWayPoint* CCharacter::nextWayPointToward(CWayPoint* goal) {
    return findGraphWayPointNear(position, goal, spectralFlag);
}

CWayPoint* CCharacter::pickRandomWayPoint(const char* pattern) {
    std::vector<CWayPoint*> candidates;
    for (int i = 0; i < gSet->wayPoints.count; ++i) {
        auto* wayPoint =
            static_cast<CWayPoint*>(asActorOfType(gSet->wayPoints.actors[i], CWayPoint::actorType.hash));
        if (wayPoint && wildcardMatch(pattern, wayPoint->name, 0) &&
            (wayPoint->position - position).length() >= 20.0f)
            candidates.push_back(wayPoint);
    }
    // A candidate without a route is removed so it is not drawn twice, and ten draws bound the
    // searching.
    for (int draw = 0; draw < 10 && !candidates.empty(); ++draw) {
        const int index = randomInt(0, static_cast<int>(candidates.size()) - 1);
        if (CWayPoint* next = nextWayPointToward(candidates[static_cast<size_t>(index)])) return next;
        candidates.erase(candidates.begin() + index);
    }
    return nullptr;
}

// Returns 1 only while walking; 0 covers no pattern, waiting, arrival and a missing path.
int CCharacter::wanderWayPoints(float dt, const char* pattern) {
    if (!pattern || !pattern[0]) {
        wanderGoal = ActorRef();
        wanderNext = ActorRef();
        wanderTimer = 0.0f;
        return 0;
    }
    wanderTimer -= dt;
    if (wanderTimer <= 0.0f) {
        CVantorActor* goal = wanderGoal.get();
        if (!goal || (goal->position - position).length() < 4.0f || !wanderNext.get()) {
            CWayPoint* picked = pickRandomWayPoint(pattern);
            wanderGoal = picked;
            wanderNext = picked;
        } else {
            auto* goalPoint = static_cast<CWayPoint*>(asActorOfType(goal, CWayPoint::actorType.hash));
            wanderNext = goalPoint ? nextWayPointToward(goalPoint) : nullptr;
        }
        // With a way point in hand the route is checked again within 2 seconds; a failed pick
        // waits longer before the next search.
        wanderTimer = wanderNext.get() ? randomFloat(1.0f, 2.0f) : randomFloat(4.0f, 10.0f);
    }
    CVantorActor* next = wanderNext.get();
    if (!next) return 0;
    const int result = walkToPoint(next->position, next->getPathMap(), CVector(0, 0, 0), 0.0f, 0.0f);
    if (result == 0) return 1;
    // Dropping wanderNext makes the next run-out of the timer pick a new goal.
    if (result == -1) wanderNext = ActorRef();
    return 0;
}
