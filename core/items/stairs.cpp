/*
 * Answers the set's ray, cylinder and floor queries from a list of triangles in the stairs' own
 * space. setup builds the list from rise, run, width and count, and each query walks its first 2 *
 * count entries. The triangles are not refreshed by themselves: after a change to those fields
 * buildTriangles has to run again before the next query.
 */
#include "core/items/stairs.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/set/set.h"

#include <algorithm>

IMPLEMENT_ACTOR_TYPE(CStairs, CVantorActor, 2)

namespace {
// Lies just above 1 so that a crossing at exactly 1 still counts as nearer than none.
constexpr float kNoHit = 1.01f;
}

void CStairs::setup() {
    CVantorActor::setup();
    buildTriangles();
}

void CStairs::buildTriangles() {
    // Keeps the loop within the fixed triangle array, whoever set count.
    count = std::clamp(count, 0, kMaxStairSteps);
    const float x = 0.5f * width;
    for (int i = 1; i <= count; ++i) {
        // With rise and run 1, step 3 has its top edge at y 3, z 3, and its strip slopes down to y
        // 2.5, z 2.7.
        const float y = static_cast<float>(i) * rise, z = static_cast<float>(i) * run;
        const CVector a{-x, y, z}, b{x, y, z};
        const CVector c{x, y - stepDrop, z - stepInset}, d{-x, y - stepDrop, z - stepInset};
        // The strip is split along the diagonal from a to c, with both halves wound the same way
        // so that their normals agree.
        triangles[2 * (i - 1)].setTriangle(a, b, c);
        triangles[2 * (i - 1) + 1].setTriangle(a, c, d);
    }
}

CBoundingBox3D CStairs::getLocalBox() {
    const float n = static_cast<float>(count);
    return {{-0.5f * width, 0.0f, 0.0f}, {0.5f * width, n * rise, n * run}};
}

CollisionType CStairs::getCollisionInfo(SCollisionInfo* info) {
    // A query that passes no info is treated like kind 0.
    return !info || info->rayType == 0 ? eCollisionCustom : eCollisionNone;
}

float CStairs::customRayIntersect(const CVector& localStart, const CVector& localDelta, CVector* outNormal) {
    float best = kNoHit;
    for (int i = 0; i < 2 * count; ++i) {
        const float t = triangles[i].intersectSegment(localStart, localDelta);
        // Keeps the nearest crossing; on a tie the earlier triangle stays.
        if (t < 0.0f || t > 1.0f || t >= best) continue;
        best = t;
        // The stored normal is reversed for the caller. On a miss outNormal is left untouched.
        if (outNormal) *outNormal = triangles[i].normal * -1.0f;
    }
    return best;
}

void CStairs::customIntersectCylinderXZ(SCylinderSweep* sweep) {
    for (int i = 0; i < 2 * count; ++i)
        triangles[i].sweepCylinder(sweep);
}

float CStairs::customGetFloorHeight(const CVector& localPoint, float radius, float height) {
    // Each triangle may raise the caller's height through the pointer; if none does, it is
    // returned unchanged.
    for (int i = 0; i < 2 * count; ++i)
        triangles[i].raiseFloorHeight(localPoint, radius, &height);
    return height;
}

void CStairs::archive() {
    CVantorActor::archive();
    propFloat(&rise, "rise");
    propFloat(&run, "run");
    propFloat(&width, "width");
    propInt(&count, "count");
    propInt(&groundType, "groundType");
    if (propertyMode() == ePropLoad && (count < 0 || count > kMaxStairSteps)) {
        // Reported before the clamp, so the message shows the count as it was read.
        gConsole->printf("CStairs::archive - %s: %d steps limited to 0..%d\n", name, count, kMaxStairSteps);
        count = std::clamp(count, 0, kMaxStairSteps);
    }
}
