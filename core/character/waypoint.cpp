/*
 * Way points form a graph whose edges are loaded by archive, then checked and measured by setup.
 * findGraphWayPointNear spreads path lengths from a start over that graph and picks the reachable
 * point with the shortest one; it visits only what buildWayPointList has put in the current set's
 * list, so that must run first. Patrol routes do not use the edges at all: findNextPatrolPoint
 * steps through numbered actor names. Patrol points also carry a particle system that sends out
 * bursts while it is active.
 */
#include "core/character/waypoint.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_hook.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CWayPoint, CTrigger, 2)
IMPLEMENT_ACTOR_TYPE(CPatrolPoint, CWayPoint, 1)

namespace {

// Debug lines: the palette's last entry, through two vertex-table slots clear of the models' vertices.
constexpr int32_t kDebugLineColour = 255;
constexpr int kLineSlot = 19900;

void drawWorldLine(const CVector& a, const CVector& b) {
    int32_t at[3];
    a.toFixed(at);
    transformWorldPoint(&gRenderVertices[kLineSlot], at);
    b.toFixed(at);
    transformWorldPoint(&gRenderVertices[kLineSlot + 1], at);
    gRenderer->drawLine(kLineSlot, kLineSlot + 1);
}

float distanceBetween(const CVector& a, const CVector& b) {
    CVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

CVector boxCentre(CVantorActor* actor) {
    CBoundingBox3D box = actor->getLocalBox();
    CVector local = (box.min + box.max) * 0.5f;
    return actor->localToWorld(local);
}

// Lets render see whether the far end lists the same edge too.
int findIn(const SWayPointEdge* edges, int count, const CVantorActor* actor) {
    for (int i = 0; i < count; ++i)
        if (edges[i].neighbour.get() == actor) return 1;
    return 0;
}

} // namespace

CWayPoint::CWayPoint() {
    triggerSize = CVector{0.5f, 1.0f, 0.5f};
}

void CWayPoint::setup() {
    CTrigger::setup();
    if (createEvent[0] && strcasecmp(createEvent, "none") != 0 && strcasecmp(createEvent, "true") != 0)
        FATAL("Can't have creation event for waypoint.");
    // Good edges move down over dropped ones in place. kept never passes i, so no unread entry is
    // overwritten: A, bad, C becomes A, C with a count of 2.
    int kept = 0;
    for (int i = 0; i < adjCount; ++i) {
        CVantorActor* n = adj[i].neighbour.get();
        if (!n || n == this || !asActorOfType(n, CWayPoint::actorType.hash) || n->setIndex != setIndex) {
            if (gConsole)
                gConsole->printf("%s: neighbour %d is not a way point of this set, skipped\n", name, i);
            continue;
        }
        adj[kept].neighbour = ActorRef(n);
        // Straight-line length, taken once from the positions at set-up. archive loads every edge
        // with length 0, so the graph search depends on this step.
        adj[kept].distance = distanceBetween(position, n->position);
        ++kept;
    }
    // Empties the slots past the kept ones, so that no reference to a dropped or moved neighbour
    // stays behind.
    for (int i = kept; i < adjCount; ++i)
        adj[i] = SWayPointEdge{};
    adjCount = kept;
}

int CWayPoint::render() {
    if (gRenderer->isShadowMode() || !gGameHook || !gGameHook->DebugWayPointDisplay) return 0;
    gRenderer->setLineColor(kDebugLineColour);
    CVector from = boxCentre(this);
    for (int i = 0; i < adjCount; ++i) {
        auto* n = static_cast<CWayPoint*>(asActorOfType(adj[i].neighbour.get(), CWayPoint::actorType.hash));
        if (!n) continue;
        // An edge listed at both ends is drawn by the one stored first in memory.
        if (n < this && findIn(n->adj, n->adjCount, this)) continue;
        drawWorldLine(from, boxCentre(n));
    }
    return 0;
}

void CWayPoint::archive() {
    CTrigger::archive();
    // Data before version 2 has a single link here. It is read to get past it and then dropped, so
    // no edge comes from it.
    if (loadedVersion < 2) {
        ActorRef ignored;
        propActorRef(&ignored, "nextWayPoint");
        return;
    }
    // Goes through a local so that a loaded count reaches adjCount only after it has been limited.
    int count = adjCount;
    propInt(&count, "adjCount");
    if (propertyMode() != ePropLoad) {
        for (int i = 0; i < adjCount; ++i)
            propActorRef(&adj[i].neighbour, nullptr);
        return;
    }
    if (count < 0) count = 0;
    if (count > kMaxWayPointNeighbours && gConsole)
        gConsole->printf("%s: %d neighbours, only the first %d kept\n", name, count, kMaxWayPointNeighbours);
    adjCount = 0;
    // Runs over the full stored count, not the kept one, so that surplus references are read past
    // as well. With 75 stored, 60 are kept and 15 discarded, and reading goes on at the right
    // place.
    for (int i = 0; i < count; ++i) {
        ActorRef ref;
        propActorRef(&ref, nullptr);
        if (adjCount < kMaxWayPointNeighbours) adj[adjCount++] = SWayPointEdge{ref, 0.0f};
    }
}

CPatrolPoint::CPatrolPoint() {
    patrol = 1;
    particles.attach(this); // idle until a script starts it
}

void CPatrolPoint::process(float dt) {
    // Runs before the early return, so the system advances on frames without a burst too. The
    // trigger's own process is not called from here, so stimulus and the event lists play no part
    // for patrol points.
    particles.process(dt);
    emitTimer -= dt;
    if (emitTimer > 0.0f || !particles.isActive()) return;
    // Set rather than added to, so a long frame makes one burst: 0.5 s gives 20 particles, not
    // 100. The timer keeps falling while the system is idle, so after a pause the first burst
    // comes at once.
    emitTimer = 0.1f;
    constexpr float kTwoPi = 6.28318530718f;
    for (int i = 0; i < 20; ++i) {
        float a = randomFloat(0, kTwoPi);
        float b = randomFloat(0, kTwoPi);
        float c = randomFloat(0, kTwoPi);
        // Three random turns applied to an upright vector of length 1 to 2 place each particle in
        // a shell around the point.
        CQuaternion q = quatMultiply(quatMultiply(quatFromAngleX(a), quatFromAngleY(b)), quatFromAngleZ(c));
        const CXForm xf = quatToXForm(q);
        float r = randomFloat(1, 2);
        const CVector offset = xformRotate(xf, CVector{0, r, 0});
        // Motion follows the offset, so particles fly outward: an offset of length 1.5 with a
        // factor of 0.8 moves at 1.2.
        const CVector motion = offset * randomFloat(0.5f, 1.0f);
        randomFloat(0, 0); // three draws kept for the random sequence, not used
        randomFloat(0, 0.2f);
        randomFloat(0.3f, 0.6f);
        // Drawn in statements of their own because C++ does not fix the order in which call
        // arguments are evaluated, and the random sequence depends on the order of draws.
        const float red = randomFloat(0, 0.2f);
        const float green = randomFloat(0.3f, 0.6f);
        particles.emit(1.5f, 1.0f, 0.0f, 0.7f, 0.0f, red, green, 0.0f, &offset, &motion, nullptr, 0);
    }
}

int CPatrolPoint::renderSecondPass() {
    particles.render();
    return 0;
}

void CPatrolPoint::archive() {
    CWayPoint::archive();
}

int wayPointReachable(const CVector& from, const CVector& to, int nearFlag, int skipPath) {
    CVector d = from - to;
    const float up = nearFlag ? 8.0f : 10.0f;
    const float across = nearFlag ? 25.0f : 30.0f;
    // Each axis is tested alone, so the zone is a box and not a sphere: 28 off in both x and z
    // passes the limit of 30, though the distance is about 39.6.
    if (std::fabs(d.y) > up || std::fabs(d.x) > across || std::fabs(d.z) > across) return 0;
    if (skipPath) return 1;
    CVector heading;
    // The map belongs to the goal and is asked for a way from the other end. Only the answer 1
    // counts, and the heading is not used.
    return getGoalPathMap(to)->findDirection(from, &heading, 0) == 1;
}

void buildWayPointList(CVantorSet& set) {
    SSetActorList& list = set.wayPoints;
    list.count = 0;
    // Limits the count to the array size, which the target list shares, so the copy cannot
    // overrun.
    const int n = std::clamp(set.setActors.count, 0, kMaxSetActors);
    for (int i = 0; i < n; ++i)
        if (asActorOfType(set.setActors.actors[i], CWayPoint::actorType.hash))
            list.actors[list.count++] = set.setActors.actors[i];
}

CWayPoint* findGraphWayPointNear(const CVector& point, CWayPoint* start, int skipPath) {
    if (!start) return nullptr;
    if (wayPointReachable(point, start->position, 0, skipPath)) return start;
    if (start->adjCount == 0 || !gSet) return nullptr;

    // Each search stamps the listed way points with a new number. A neighbour without the current
    // stamp still holds a distance from an older search and is ignored.
    static int searchSerial = 0;
    ++searchSerial;
    SSetActorList& list = gSet->wayPoints;
    const int n = list.count < 0 ? 0 : (list.count > kMaxSetActors ? kMaxSetActors : list.count);
    for (int i = 0; i < n; ++i) {
        auto* w = static_cast<CWayPoint*>(asActorOfType(list.actors[i], CWayPoint::actorType.hash));
        if (!w) continue;
        w->pathDistance = kWayPointFar;
        w->searchMark = searchSerial;
    }
    if (start->searchMark != searchSerial) return nullptr; // the start is not a way point of this set

    // The work list, a ring that never holds a way point twice, so n + 1 entries always suffice.
    static CWayPoint* work[kMaxSetActors + 1];
    int head = 0, size = 0;
    start->pathDistance = 0.0f;
    work[0] = start;
    size = 1;
    while (size > 0) {
        CWayPoint* w = work[head];
        head = (head + 1) % (kMaxSetActors + 1);
        --size;
        for (int e = 0; e < w->adjCount; ++e) {
            auto* nb =
                static_cast<CWayPoint*>(asActorOfType(w->adj[e].neighbour.get(), CWayPoint::actorType.hash));
            if (!nb || nb->searchMark != searchSerial) continue;
            // A shorter way found later replaces the first one. With edges S-A 10, S-B 3 and B-A
            // 4, A first gets 10, then 7 through B, and rejoins the work list so that its
            // neighbours are updated too. Equal lengths are refused below, which keeps zero-length
            // loops from running forever.
            float d = w->pathDistance + w->adj[e].distance;
            if (d >= nb->pathDistance) continue;
            nb->pathDistance = d;
            bool inList = false;
            for (int k = 0, at = head; k < size; ++k, at = (at + 1) % (kMaxSetActors + 1))
                if (work[at] == nb) {
                    inList = true;
                    break;
                }
            if (!inList && size < kMaxSetActors + 1) {
                work[(head + size) % (kMaxSetActors + 1)] = nb;
                ++size;
            }
        }
    }

    CWayPoint* best = nullptr;
    // Lies below kWayPointFar, so way points the search never reached fail the same test as those
    // that are farther away.
    float bestDistance = 1.0e29f;
    for (int i = 0; i < n; ++i) {
        auto* w = static_cast<CWayPoint*>(asActorOfType(list.actors[i], CWayPoint::actorType.hash));
        if (!w || w->pathDistance >= bestDistance) continue;
        // Tested last because it may need a path map. On equal graph distance the earlier way
        // point in the list stays.
        if (!wayPointReachable(point, w->position, 0, skipPath)) continue;
        best = w;
        bestDistance = w->pathDistance;
    }
    return best;
}

CPatrolPoint* findNextPatrolPoint(const char* name, int* direction) {
    if (!name || !direction) return nullptr;
    // Splits the name at its first digit: "guard12" gives "guard" and 12, and direction 1 tries
    // "guard13" first. Leading zeros are lost, so "guard07" leads to "guard8".
    size_t prefixLength = 0;
    while (name[prefixLength] && !std::isdigit(static_cast<unsigned char>(name[prefixLength])))
        ++prefixLength;
    // 60 letters, two digits and the closing zero take 63 bytes, which fits the candidate buffer.
    if (prefixLength == 0 || !name[prefixLength] || prefixLength > 60) return nullptr;
    int number = std::atoi(name + prefixLength);
    bool tried[100] = {};
    int triedCount = 0;
    // Every number once in each direction at most: a route walked back and forth passes each twice.
    for (int attempt = 0; attempt < 202 && number >= 0 && number <= 99 && triedCount < 100; ++attempt) {
        int dir = *direction;
        // Only the sign moves the number; the size of the direction decides what happens at either
        // end.
        number += (dir > 0) - (dir < 0);
        if (number < 0) {
            // Walking back and forth, the step past 0 turns to 1 and the step past 99 turns to 98,
            // since the end itself was just passed. The new direction is written back for the
            // caller's next call. Circling jumps from 0 to 99 or from 99 to 0.
            if (dir == -2) {
                *direction = 2;
                number = 1;
            } else if (dir == -1) {
                number = 99;
            }
        } else if (number >= 100) {
            if (dir == 2) {
                *direction = -2;
                number = 98;
            } else if (dir == 1) {
                number = 0;
            }
        }
        // Reached with directions beyond 2 in size, which have no rule for the ends.
        if (number < 0 || number > 99) break;
        if (!tried[number]) {
            tried[number] = true;
            ++triedCount;
        }
        char candidate[80];
        std::snprintf(candidate, sizeof candidate, "%.*s%d", static_cast<int>(prefixLength), name, number);
        // Gaps in the numbering are stepped over, and so is an actor of that name which is not a
        // patrol point.
        if (auto* p = static_cast<CPatrolPoint*>(
                asActorOfType(gMissionActors->findActor(candidate), CPatrolPoint::actorType.hash)))
            return p;
        if (dir == 0) break; // the number never moves: one try is all there is
    }
    return nullptr;
}
