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

CBoundingBox3D CVantorActor::getWorldBox(const SCollisionInfo* info, int collisionType) {
    CBoundingBox3D box;
    if (collisionType == eCollisionBox || collisionType == eCollisionCustom) {
        const CBoundingBox3D local = getLocalBox();
        box.setEmpty();
        for (int i = 0; i < 8; ++i)
            box.addPoint(localToWorldDir(local.getCorner(i)));
        box.min += position;
        box.max += position;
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
    const CBoundingBox3D world = getWorldBox(info, collisionType);
    CBoundingBox3D own;
    if (!segmentBox) {
        const CVector end = start + delta;
        own.min = CVector(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
        own.max = CVector(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
        segmentBox = &own;
    }
    if (!segmentBox->overlaps(world)) return 2.0f;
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
