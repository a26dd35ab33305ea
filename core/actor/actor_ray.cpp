// The actor's world box by collision type and the exact ray test against one actor.
#include "core/actor/actor.h"
#include "core/actor/actor_local.h"
#include "core/base/fatal.h"
#include "core/seams/model_collision_seams.h"
#include "core/set/set.h"

#include <cmath>

namespace {

CVector normalised(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0, 0, 0);
}

// The eight corners of the local box turned by the actor's matrix, moved to its position.
CBoundingBox3D turnedBox(const CVantorActor& actor, const CBoundingBox3D& local) {
    CBoundingBox3D box;
    box.setEmpty();
    for (int i = 0; i < 8; ++i)
        box.addPoint(actor.localToWorldDir(local.getCorner(i)));
    box.min += actor.position;
    box.max += actor.position;
    return box;
}

// Whether turnedBox(actor, local) surely misses query.
bool turnedBoxIsApart(const CVantorActor& actor, const CBoundingBox3D& local, const CBoundingBox3D& query) {
    // Per axis the turned corners lie within the turned centre +- the absolute matrix times the half size.
    // The padding, far wider than the rounding of the corner sums, keeps the bound around the exact box;
    // a NaN anywhere compares false and leaves the answer to the exact box.
    const float* m = actor.matrix.m;
    const float centre[3] = {(local.min.x + local.max.x) * 0.5f, (local.min.y + local.max.y) * 0.5f,
                             (local.min.z + local.max.z) * 0.5f};
    const float half[3] = {std::fabs(local.max.x - local.min.x) * 0.5f,
                           std::fabs(local.max.y - local.min.y) * 0.5f,
                           std::fabs(local.max.z - local.min.z) * 0.5f};
    const float at[3] = {actor.position.x, actor.position.y, actor.position.z};
    const float low[3] = {query.min.x, query.min.y, query.min.z};
    const float high[3] = {query.max.x, query.max.y, query.max.z};
    for (int a = 0; a < 3; ++a) {
        const float* row = m + 3 * a;
        float mid = 0.0f, reach = 0.0f, size = 0.0f;
        for (int j = 0; j < 3; ++j) {
            mid += row[j] * centre[j];
            reach += std::fabs(row[j]) * half[j];
            size += std::fabs(row[j] * centre[j]);
        }
        const float pad = 1e-5f * (size + reach + std::fabs(at[a])) + 1e-30f;
        if (high[a] < at[a] + mid - reach - pad || at[a] + mid + reach + pad < low[a]) return true;
    }
    return false;
}

} // namespace

float intersectCylinderSegment(const CVector& s, const CVector& d, float bottom, float top, float radius,
                               CVector* normal) {
    const float r2 = radius * radius;
    if (s.x * s.x + s.z * s.z >= r2) {
        const float g = std::sqrt(d.x * d.x + d.z * d.z);
        if (g > 0.0f) {
            const float ux = d.x / g, uz = d.z / g;
            const float a = -(s.x * ux + s.z * uz);
            if (a > 0.0f) {
                const float nx = s.x + ux * a, nz = s.z + uz * a;
                const float near2 = nx * nx + nz * nz;
                if (near2 >= r2) return 2.0f;
                const float e = a - std::sqrt(r2 - near2);
                if (e > g) return 2.0f;
                const float t = e / g;
                const float y = s.y + d.y * t;
                if (bottom <= y && y <= top) {
                    *normal = normalised(CVector(s.x + d.x * t, 0.0f, s.z + d.z * t));
                    return t;
                }
            }
        }
    } else if (bottom <= s.y && s.y <= top) {
        *normal = normalised(-d);
        return 0.0f;
    }
    if (s.y < bottom) {
        if (!(d.y > 0.0f) || !(bottom - s.y < d.y)) return 2.0f;
        const float t = (bottom - s.y) / d.y;
        const float x = s.x + d.x * t, z = s.z + d.z * t;
        if (x * x + z * z > r2) return 2.0f;
        *normal = CVector(0, -1, 0);
        return t;
    }
    if (s.y > top) {
        if (!(d.y < 0.0f) || !(top - s.y > d.y)) return 2.0f;
        const float t = (top - s.y) / d.y;
        const float x = s.x + d.x * t, z = s.z + d.z * t;
        if (x * x + z * z > r2) return 2.0f;
        *normal = CVector(0, 1, 0);
        return t;
    }
    return 2.0f;
}

bool CVantorActor::worldBoxOverlaps(const SCollisionInfo* info, int collisionType, const CBoundingBox3D& query) {
    if (collisionType != eCollisionBox && collisionType != eCollisionCustom)
        return getWorldBox(info, collisionType).overlaps(query);
    const CBoundingBox3D local = getLocalBox();
    return !turnedBoxIsApart(*this, local, query) && turnedBox(*this, local).overlaps(query);
}

CBoundingBox3D CVantorActor::getWorldBox(const SCollisionInfo* info, int collisionType) {
    CBoundingBox3D box;
    if (collisionType == eCollisionBox || collisionType == eCollisionCustom) {
        box = turnedBox(*this, getLocalBox());
    } else if (collisionType == eCollisionCylinder) {
        const float r = info->cylinderRadius;
        box.min = CVector(position.x - r, position.y + info->cylinderBottom, position.z - r);
        box.max = CVector(position.x + r, position.y + info->cylinderTop, position.z + r);
    } else {
        box.min = box.max = CVector(1e8f, 1e8f, 1e8f);
    }
    return box;
}

float CVantorActor::rayIntersect(const CVector& start, const CVector& delta, SActorRayHit* hit,
                                 SCollisionInfo* info, int collisionType, const CBoundingBox3D* segmentBox) {
    if (collisionType == eCollisionNone) return 2.0f;
    // Checked before the box cull, so a wrong type is reported wherever the actor stands.
    if (collisionType < 0 || collisionType > 3) FATAL("CVantorActor::rayIntersect - Invalid collision type!");
    CBoundingBox3D own;
    if (!segmentBox) {
        const CVector end = start + delta;
        own.min = CVector(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
        own.max = CVector(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
        segmentBox = &own;
    }
    if (!worldBoxOverlaps(info, collisionType, *segmentBox)) return 2.0f;
    const CVector s = worldToLocal(start), d = worldToLocalDir(delta);
    CVector normal(0, 0, 0);
    float t;
    if (collisionType == eCollisionBox)
        t = getLocalBox().intersectRay(s, d, &normal);
    else if (collisionType == eCollisionCylinder)
        t = intersectCylinderSegment(s, d, info->cylinderBottom, info->cylinderTop, info->cylinderRadius,
                                     &normal);
    else
        t = customRayIntersect(s, d, &normal);
    if (!(t >= 0.0f && t <= 1.0f)) return 2.0f;
    hit->triangleCode = hit->lod = hit->triangle = hit->part = -1;
    if (!gSet->ray.boxCollisionOnly) {
        if (info->deformableModelInstancePtr) {
            SExactMeshHit mesh{};
            const float exact =
                gModelCollision.deformableExactRayTrace(info->deformableModelInstancePtr, s, d, &mesh);
            if (!(exact >= 0.0f && exact <= 1.0f)) return 2.0f;
            t = exact;
            hit->triangleCode = mesh.triangleCode;
            hit->lod = mesh.lod;
            hit->triangle = mesh.triangle;
            hit->part = gModelCollision.deformableTriangleDominantBone(info->deformableModelInstancePtr,
                                                                       mesh.lod, mesh.triangle);
            normal = mesh.normal;
        } else if (info->keyFramedModelInstancePtr) {
            const float exact =
                gModelCollision.keyFramedRayIntersect(info->keyFramedModelInstancePtr, s, d, &normal);
            if (!(exact >= 0.0f && exact <= 1.0f)) return 2.0f;
            t = exact;
        }
    }
    hit->normal = localToWorldDir(normal);
    return t;
}
