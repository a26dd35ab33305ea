// CVantorSet (gSet), the loaded set. Here: its actor lists, its ray state with the stack of saved states,
// and the collision and ray queries that test the world grid first and the set's actors second.
#pragma once

#include "core/actor/collision_type.h"
#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

class CVantorActor;
class CDeformableModelInstance;
class CKeyFramedModelInstance;
struct SCylinderSweep;
struct SDamageInfo;

enum GroundType {
    eGroundDefault = 0,
    eGroundNone = 1,
    eGroundConcrete = 2,
    eGroundDirt = 3,
    eGroundGrass = 4,
    eGroundMetal = 5,
    eGroundWater = 6,
    eGroundWood = 7,
    eGroundMarble = 8,
    eGroundMud = 9,
    eGroundCarpet = 10,
    eGroundGlass = 12,
    eGroundGravel = 13,
    eGroundLeaves = 14,
};

enum RayType {
    eRayDefault = 0,           // movement and floor queries; characters answer as cylinders
    eRayExact = 1,             // characters answer with their posed mesh
    eRayThroughCharacters = 2, // characters answer eCollisionNone
    eRayLaser = 3,             // set only by setRayTypeLaser
};

// One actor query and its answer.
struct SCollisionInfo {
    int32_t rayType;
    int32_t laserParams[4];
    float cylinderBottom; // relative to the actor's height
    float cylinderTop;
    float cylinderRadius;
    CDeformableModelInstance* deformableModelInstancePtr;
    CKeyFramedModelInstance* keyFramedModelInstancePtr;

    SCollisionInfo() : rayType(0), deformableModelInstancePtr(nullptr), keyFramedModelInstancePtr(nullptr) {}
};

constexpr int kMaxIgnoredActors = 10;
constexpr int kRaytraceStackSize = 5;
constexpr int kMaxSetActors = 2000;

// The set's ray settings and last results; saved on a stack of five.
struct SRaytraceState {
    int32_t rayType;
    int32_t laserParams[4];
    int32_t ignoreCount; // -1: every actor is ignored
    int32_t skipCharacters;
    CVantorActor* ignoreList[kMaxIgnoredActors];
    CVector rayStart, rayEnd;
    float lastFraction;
    float gridFraction;
    CVector gridNormal;
    int32_t gridGroundType;
    int32_t boxCollisionOnly;
    CVector hitNormal;
    int32_t groundType;
    CVector hitPoint;
    CVantorActor* hitActor;
    int32_t hitTriangle;
    int32_t hitPart;
};

struct SSetActorList {
    int32_t count = 0;
    CVantorActor* actors[kMaxSetActors] = {};
};

class CVantorSet {
  public:
    SSetActorList setActors;       // every actor of the mission in this set (the mission fills it)
    SSetActorList characters;      // the set's characters
    SSetActorList collisionActors; // rebuilt by buildCollisionActorList
    int32_t defaultGroundType;     // reported for grid surfaces whose triangle carries none
    SRaytraceState ray;            // the live ray state: settings and the last query's results

    CVantorSet();
    CVantorSet(const CVantorSet&) = delete;
    CVantorSet& operator=(const CVantorSet&) = delete;

    // Settings (they stay in force for every later query until reset).
    void resetRaytraceState();
    void ignore(CVantorActor* actor);
    void ignoreAllActors();
    void ignoreCharacters();
    void useBoxCollisionOnly();
    void setRayType(int type);
    void setRayTypeLaser(int p0, int p1, int p2, int p3);
    void pushRaytraceState();
    void popRaytraceState();
    void buildCollisionActorList();

    // Queries. Results beyond the return value stay in `ray` for the caller to read at once.
    float traceRay(const CVector& start, const CVector& end);
    float getFloorHeight(const CVector& point, float radius);
    float getCeilingHeight(const CVector& point);
    float sweepCylinder(float x, float z, float dx, float dz, float radius, float bottom, float top);
    int sweepCylinderAgainstBox(SCylinderSweep* sweep, const CBoundingBox3D& localBox,
                                const CVector& position, const CMatrix& matrix);
    int isSegmentBlocked(const CVector& start, const CVector& end);
    int isVoxelLineBlocked(const CVector& start, const CVector& end);
    float traceBallistic(const CVector& start, const CVector& launch);
    int isUnderWater(const CVector& point);
    void hitCharactersAlongSegment(const CVector& start, const CVector& end, const SDamageInfo* damage);
    void blockActorVolume(CVantorActor* actor);
    void unblockActorVolume(CVantorActor* actor);
    void resetActorVolumes();

    // Convenience reads of the last results.
    CVantorActor* getHitActor() const { return ray.hitActor; }
    const CVector& getHitNormal() const { return ray.hitNormal; }
    const CVector& getHitPoint() const { return ray.hitPoint; }
    int getGroundType() const { return ray.groundType; }

  private:
    int isIgnored(CVantorActor* actor);
    // A query record carrying the set's ray type and laser parameters.
    SCollisionInfo rayQueryInfo() const;
    // eCollisionNone for an ignored actor; else the actor's answer with both model pointers cleared first.
    CollisionType askActor(CVantorActor* actor, SCollisionInfo* info);
    float traceActors(float minimum, const CVector& start, const CVector& end, float maximum);
};

// The one set of the program.
extern CVantorSet* gSet;
// How many states the saved-state stack holds (shared by the whole program).
int raytraceStackDepth();
