/*
 * Answers ray, floor, ceiling and cylinder queries by asking the world grid first, then handing
 * its result to the actor pass as the limit an actor has to beat. Settings and last results share
 * the one live `ray` state, so a caller sets its ignores and ray type, queries, reads the results
 * before the next query, and resets. Push and pop bracket a nested query that must leave an outer
 * one's settings and results as they were.
 */
#include "core/base/fatal.h"
#include "core/path/path_map.h"
#include "core/path/triangle.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/set/set_actor_pass.h"
#include "core/set/water.h"

#include <cmath>
#include <cstring>

namespace {

CVantorSet theSet;
SRaytraceState stack[kRaytraceStackSize];
int stackCount = 0;

} // namespace

CVantorSet* gSet = &theSet;

int raytraceStackDepth() {
    return stackCount;
}

CVantorSet::CVantorSet() : defaultGroundType(2) {
    // About 0.577: three equal components of this size make a vector of length 1.
    const float k = 1.0f / std::sqrt(3.0f);
    sunDirection = CVector(-k, -k, -k);
    std::memset(&ray, 0, sizeof ray);
    ray.hitTriangle = ray.hitPart = -1;
    ray.gridGroundType = ray.groundType = 1;
    resetRaytraceState();
}

// Restores settings only; the last query's results stay readable.
void CVantorSet::resetRaytraceState() {
    ray.rayType = 0;
    ray.ignoreCount = 0;
    ray.skipCharacters = 0;
    ray.boxCollisionOnly = 0;
}

void CVantorSet::ignore(CVantorActor* actor) {
    // At -1 every actor is ignored already, and adding one would write before the list and turn
    // the count into 0.
    if (!actor || ray.ignoreCount == -1) return;
    if (ray.ignoreCount >= kMaxIgnoredActors) FATAL("CVantorSet::ignore - ignore list is full");
    ray.ignoreList[ray.ignoreCount++] = actor;
}

// Overwrites the count, so actors listed one by one are forgotten; this holds until a reset or a
// pop sets the count again.
void CVantorSet::ignoreAllActors() {
    ray.ignoreCount = -1;
}

void CVantorSet::ignoreCharacters() {
    ray.skipCharacters = 1;
}

void CVantorSet::useBoxCollisionOnly() {
    ray.boxCollisionOnly = 1;
}

void CVantorSet::setRayType(int type) {
    ray.rayType = type;
    if (type == eRayLaser) FATAL("CVantorSet::setRayType - use setRayTypeLaser");
}

void CVantorSet::setRayTypeLaser(int p0, int p1, int p2, int p3) {
    ray.rayType = eRayLaser;
    ray.laserParams[0] = p0, ray.laserParams[1] = p1, ray.laserParams[2] = p2, ray.laserParams[3] = p3;
}

namespace {
// Copies the fields of a ray state in the stack's order; list entries beyond the count stay as they are.
void copyState(SRaytraceState& to, const SRaytraceState& from) {
    to.rayType = from.rayType;
    std::memcpy(to.laserParams, from.laserParams, sizeof to.laserParams);
    to.ignoreCount = from.ignoreCount;
    // A count of -1 copies no entries; the count alone carries the ignore-all setting.
    for (int i = 0; i < from.ignoreCount && i < kMaxIgnoredActors; ++i)
        to.ignoreList[i] = from.ignoreList[i];
    to.skipCharacters = from.skipCharacters;
    to.rayStart = from.rayStart;
    to.rayEnd = from.rayEnd;
    to.lastFraction = from.lastFraction;
    to.gridFraction = from.gridFraction;
    to.gridNormal = from.gridNormal;
    to.gridGroundType = from.gridGroundType;
    to.boxCollisionOnly = from.boxCollisionOnly;
    to.hitNormal = from.hitNormal;
    to.groundType = from.groundType;
    to.hitPoint = from.hitPoint;
    to.hitActor = from.hitActor;
    to.hitTriangle = from.hitTriangle;
    to.hitPart = from.hitPart;
}
} // namespace

// Saves without resetting, so the current settings stay in force for the nested query until the
// caller changes them. Five states fit and a sixth push is fatal.
void CVantorSet::pushRaytraceState() {
    if (stackCount >= kRaytraceStackSize) FATAL("CVantorSet::pushRaytraceState - stack full");
    copyState(stack[stackCount++], ray);
}

// Brings back the results along with the settings, so a nested query's hit must be read before
// this call.
void CVantorSet::popRaytraceState() {
    if (stackCount <= 0) FATAL("CVantorSet::popRaytraceState - stack empty");
    copyState(ray, stack[--stackCount]);
}

void CVantorSet::buildCollisionActorList() {
    setActorPass().buildCollisionActorList(*this);
}

SCollisionInfo CVantorSet::rayQueryInfo() const {
    SCollisionInfo info;
    info.rayType = ray.rayType;
    std::memcpy(info.laserParams, ray.laserParams, sizeof info.laserParams);
    return info;
}

float CVantorSet::traceActors(float minimum, const CVector& start, const CVector& end, float maximum) {
    // Cleared before the early returns, so that a query that meets no actor does not report one
    // from an earlier query.
    ray.hitActor = nullptr;
    ray.hitTriangle = ray.hitPart = -1;
    if (ray.ignoreCount == -1) return maximum;
    // The grid already blocks the segment at its start, so no actor can be nearer.
    if (maximum <= 0.0f) return 0.0f;
    if (minimum < 0.0f) minimum = 0.0f;
    return setActorPass().traceActors(*this, minimum, start, end, maximum);
}

float CVantorSet::traceRay(const CVector& start, const CVector& end) {
    ray.rayStart = start;
    ray.rayEnd = end;
    ray.gridFraction = gWorldGrid.castSegment(start, end, &ray.gridNormal, &ray.gridGroundType);
    ray.hitNormal = ray.gridNormal;
    ray.groundType = ray.gridGroundType;
    // A negative fraction is a grid miss. 1.01 lies just past the end, so an actor anywhere on the
    // segment is still nearer, and a final result above 1 tells the caller that nothing was hit.
    if (ray.gridFraction < 0.0f) ray.gridFraction = 1.01f;
    ray.lastFraction = traceActors(-1.0f, start, end, ray.gridFraction);
    // On a miss the point of an earlier query stays here, so callers must check the fraction
    // first.
    if (ray.lastFraction <= 1.0f) ray.hitPoint = start + (end - start) * ray.lastFraction;
    return ray.lastFraction;
}

int CVantorSet::isSegmentBlocked(const CVector& start, const CVector& end) {
    if (gWorldGrid.isSegmentBlockedInGrid(start, end)) return 1;
    // With no actor in the way the 1.01 comes straight back and fails the test below.
    const float t = traceActors(-1.0f, start, end, 1.01f);
    return t >= 0.0f && t <= 1.0f;
}

int CVantorSet::isVoxelLineBlocked(const CVector& start, const CVector& end) {
    return gWorldGrid.isVoxelLineBlockedInGrid(start, end);
}

float CVantorSet::getCeilingHeight(const CVector& point) {
    // The segment runs from 1 below the point to 150 above it, hence the 151 in the result. A hit
    // at 0.5 gives point.y + 74.5; with nothing overhead r is 1.01 and the answer is point.y +
    // 151.51, not a special value.
    const CVector start(point.x, point.y - 1.0f, point.z), end(point.x, point.y + 150.0f, point.z);
    float f = gWorldGrid.castSegment(start, end, &ray.hitNormal, &ray.groundType);
    if (f < 0.0f) f = 1.01f;
    if (f < 1.0f && ray.groundType == 0) ray.groundType = defaultGroundType;
    const float r = traceActors(-1.0f, start, end, f);
    return start.y + r * 151.0f;
}

float CVantorSet::getFloorHeight(const CVector& point, float radius) {
    int groundType = 1;
    CVector normal(0, 1, 0);
    float h = radius <= 0.0f ? gWorldGrid.floorHeight(point, &groundType, &normal)
                             : gWorldGrid.floorHeightAround(point, radius, &groundType, &normal);
    ray.hitNormal = normal;
    // Settled before the actor pass runs, so an actor that raises the floor can replace it with
    // its own type.
    ray.groundType = groundType == 0 ? defaultGroundType : groundType;
    ray.hitActor = nullptr;
    ray.hitTriangle = ray.hitPart = -1;
    if (ray.ignoreCount == -1) return h;
    return setActorPass().raiseFloorHeight(*this, point, radius, h);
}

float CVantorSet::sweepCylinder(float x, float z, float dx, float dz, float radius, float bottom, float top) {
    SCylinderSweep r;
    initCylinderSweep(&r, x, z, dx, dz, radius, bottom, top);
    r.normal = CVector(0, 0, 0);
    // A cylinder that does not move skips the grid but still goes to the actor pass.
    if (dx != 0.0f || dz != 0.0f) gWorldGrid.sweepCylinderInGrid(&r);
    ray.groundType = 1;
    ray.hitTriangle = ray.hitPart = -1;
    ray.hitActor = nullptr;
    if (ray.ignoreCount != -1) setActorPass().sweepCylinder(*this, &r, x, z, dx, dz, radius, bottom, top);
    if (r.fraction <= 1.0f) {
        // The sweep's normal may have any length, so it is scaled to 1 here; a zero one stays zero
        // to avoid a division by zero.
        const float length = r.normal.length();
        ray.hitNormal = length > 0.0f ? r.normal * (1.0f / length) : CVector(0, 0, 0);
    }
    return r.fraction;
}

int CVantorSet::sweepCylinderAgainstBox(SCylinderSweep* sweep, const CBoundingBox3D& localBox,
                                        const CVector& position, const CMatrix& matrix) {
    // Two triangles for each of the box's six faces.
    CVantorTriangle faces[12];
    boxTriangles(localBox, matrix, position, faces);
    return sweepFaces(sweep, faces);
}

// Returns the flight time to the first hit, or -1 when 100 steps of 0.1 meet nothing. Each step
// goes through traceRay, so the ignore settings apply and the hit's details are left in `ray`. A
// hit halfway through the third step gives 0.2 + 0.05 = 0.25.
float CVantorSet::traceBallistic(const CVector& start, const CVector& launch) {
    CVector p = start, v = launch;
    float t = 0.0f;
    for (int step = 0; step < 100; ++step) {
        // Gravity is 32 here: over 0.1 it drops the point by 0.5 * 32 * 0.01 = 0.16 and takes 3.2
        // off the speed, so the two constants must change together with the step.
        const CVector end(p.x + v.x * 0.1f, p.y + v.y * 0.1f - 0.16f, p.z + v.z * 0.1f);
        const float f = traceRay(p, end);
        if (f >= 0.0f && f <= 1.0f) return t + 0.1f * f;
        p = end;
        v.y -= 3.2f;
        t += 0.1f;
    }
    return -1.0f;
}

int CVantorSet::isUnderWater(const CVector& point) {
    const float level = gWater.level;
    // A level of exactly 0 skips the set-wide water and leaves the answer to the water actors; a
    // point right at the level is not under it.
    if (level != 0.0f && point.y < level) return 1;
    return setActorPass().isInWaterActor(*this, point);
}

void CVantorSet::hitCharactersAlongSegment(const CVector& start, const CVector& end,
                                           const SDamageInfo* damage) {
    setActorPass().hitCharactersAlongSegment(*this, start, end, damage);
}

void CVantorSet::resetActorVolumes() {
    gWorldGrid.resetVolumes();
    resetAllPathMaps();
}
