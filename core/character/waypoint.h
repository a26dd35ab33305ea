// Way points: invisible trigger boxes that level designers link into a graph, searched for the point a
// character heads for when it cannot walk straight to its goal; patrol points: way points whose names
// number the stops of patrol routes.
#pragma once

#include "core/character/trigger.h"

constexpr int kMaxWayPointNeighbours = 60;
constexpr float kWayPointFar = 1.0e30f;

struct SWayPointEdge {
    ActorRef neighbour;
    float distance = 0.0f;
};

class CWayPoint : public CTrigger {
    DECLARE_ACTOR_TYPE(CWayPoint)
    int adjCount = 0;
    SWayPointEdge adj[kMaxWayPointNeighbours];
    float pathDistance = kWayPointFar;
    int patrol = 0;
    int searchMark = 0; // which search last reset pathDistance

    CWayPoint();
    // Trigger set-up; drops neighbours that are not way points of this set; edge distances. A creation
    // event other than empty, "none" or "true" is fatal.
    void setup() override;
    // Debug lines to the neighbours while the way-point display is on, each edge once.
    int render() override;
    void archive() override;
};

class CPatrolPoint : public CWayPoint {
    DECLARE_ACTOR_TYPE(CPatrolPoint)
    CSimpleParticleSystem particles;
    float emitTimer = 0.0f;

    CPatrolPoint();
    // Advances the particle system; every 0.1 s while it is active emits 20 particles.
    void process(float dt) override;
    int render() override { return 0; }
    int renderSecondPass() override;
    void archive() override;
};

class CVantorSet;
// The set's wayPoints list from its setActors: emptied, then every way point (patrol points are way
// points) in setActors order. The part of the set's actor class lists that belongs to way points.
void buildWayPointList(CVantorSet& set);

// Whether a character at from can get to to: within 25 across and 8 up or down with nearFlag (30 and 10
// without), then with skipPath yes, else when the goal's path map finds a path.
int wayPointReachable(const CVector& from, const CVector& to, int nearFlag, int skipPath);
// The way point to head for from point: the start when reachable, else the reachable way point of the
// set nearest to the start along the graph; null for none.
CWayPoint* findGraphWayPointNear(const CVector& point, CWayPoint* start, int skipPath);
// The next patrol point of the route after name in direction (+-1 circles, +-2 walks back and forth;
// turning at an end changes direction); null when the name has no number or no patrol point answers.
CPatrolPoint* findNextPatrolPoint(const char* name, int* direction);
