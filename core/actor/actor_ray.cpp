// The actor's world box by collision type and the exact ray test against one actor.
#include "core/actor/actor.h"
#include "core/actor/actor_local.h"
#include "core/actor/actor_world_box.h"
#include "core/base/fatal.h"
#include "core/model/model_collision.h"
#include "core/set/set.h"

#include <cmath>

namespace {

// A zero vector stays zero instead of being divided by its length; a NaN length gives zero too.
CVector normalised(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0, 0, 0);
}

} // namespace

// Rotates the eight corners and shifts the resulting box once at the end. The box grows with the
// turn: a half width of 4 in x and z, turned 45 degrees about y, reaches about 5.66.
CBoundingBox3D turnedBox(const CVantorActor& actor, const CBoundingBox3D& local) {
    CBoundingBox3D box;
    box.setEmpty();
    for (int i = 0; i < 8; ++i)
        box.addPoint(actor.localToWorldDir(local.getCorner(i)));
    box.min += actor.position;
    box.max += actor.position;
    return box;
}

// True means surely apart; false means undecided, so the caller must still test the exact box.
bool turnedBoxIsApart(const CVantorActor& actor, const CBoundingBox3D& local, const CBoundingBox3D& query) {
    // Per axis the turned corners lie within the turned centre +- the absolute matrix times the half size.
    // The padding, far wider than the rounding of the corner sums, keeps the bound around the exact box;
    // a NaN anywhere compares false and leaves the answer to the exact box. x and z first: they part most.
    const float* m = actor.matrix.m;
    const float cx = (local.min.x + local.max.x) * 0.5f, cy = (local.min.y + local.max.y) * 0.5f,
                cz = (local.min.z + local.max.z) * 0.5f;
    const float hx = std::fabs(local.max.x - local.min.x) * 0.5f,
                hy = std::fabs(local.max.y - local.min.y) * 0.5f,
                hz = std::fabs(local.max.z - local.min.z) * 0.5f;
    const auto apart = [&](const float* row, float at, float low, float high) {
        const float mid = row[0] * cx + row[1] * cy + row[2] * cz;
        const float reach = std::fabs(row[0]) * hx + std::fabs(row[1]) * hy + std::fabs(row[2]) * hz;
        // Rounding error follows the size of the summed terms, not of mid, which may cancel to
        // nearly zero. The tiny constant keeps the padding positive when everything else is zero.
        const float size = std::fabs(row[0] * cx) + std::fabs(row[1] * cy) + std::fabs(row[2] * cz);
        const float pad = 1e-5f * (size + reach + std::fabs(at)) + 1e-30f;
        return high < at + mid - reach - pad || at + mid + reach + pad < low;
    };
    return apart(m, actor.position.x, query.min.x, query.max.x) ||
           apart(m + 6, actor.position.z, query.min.z, query.max.z) ||
           apart(m + 3, actor.position.y, query.min.y, query.max.y);
}

// Tries the side wall first, then the cap facing the start. From (-10, 1, 0) along (20, 0, 0),
// with radius 4 and height 0 to 8, the closest approach a is 10, the wall is met at e = 10 - 4 =
// 6, and the result is 6 / 20 = 0.3 with normal (-1, 0, 0).
float intersectCylinderSegment(const CVector& s, const CVector& d, float bottom, float top, float radius,
                               CVector* normal) {
    const float r2 = radius * radius;
    if (s.x * s.x + s.z * s.z >= r2) {
        const float g = std::sqrt(d.x * d.x + d.z * d.z);
        if (g > 0.0f) {
            const float ux = d.x / g, uz = d.z / g;
            const float a = -(s.x * ux + s.z * uz);
            // A start moving away, or a vertical segment with g zero, falls through to the caps; a
            // start exactly on the radius can still hit one there.
            if (a > 0.0f) {
                const float nx = s.x + ux * a, nz = s.z + uz * a;
                const float near2 = nx * nx + nz * nz;
                // Merely touching the wall counts as a miss.
                if (near2 >= r2) return 2.0f;
                const float e = a - std::sqrt(r2 - near2);
                if (e > g) return 2.0f;
                const float t = e / g;
                const float y = s.y + d.y * t;
                // Entering the circle above or below the cylinder is no wall hit, but the segment
                // may still come in through a cap.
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
        // The end must pass beyond the cap plane, which also keeps the divisor from being zero.
        // With bottom 0, a start at y = -2 and d.y = 8 give t = 0.25.
        if (!(d.y > 0.0f) || !(bottom - s.y < d.y)) return 2.0f;
        const float t = (bottom - s.y) / d.y;
        const float x = s.x + d.x * t, z = s.z + d.z * t;
        if (x * x + z * z > r2) return 2.0f;
        *normal = CVector(0, -1, 0);
        return t;
    }
    if (s.y > top) {
        // Both sides are negative here: with top 8, a start at y = 12 and d.y = -16, -4 > -16
        // holds and t is 0.25.
        if (!(d.y < 0.0f) || !(top - s.y > d.y)) return 2.0f;
        const float t = (top - s.y) / d.y;
        const float x = s.x + d.x * t, z = s.z + d.z * t;
        if (x * x + z * z > r2) return 2.0f;
        *normal = CVector(0, 1, 0);
        return t;
    }
    // The start was level with the cylinder, and the segment either missed the wall or left the
    // height range before reaching it.
    return 2.0f;
}

// Gives the same answer as testing getWorldBox, but builds the eight corners only when the cheap
// bound can't separate the boxes.
bool worldBoxOverlaps(CVantorActor* actor, const SCollisionInfo* info, int collisionType,
                      const CBoundingBox3D& query) {
    if (collisionType != eCollisionBox && collisionType != eCollisionCustom)
        return actor->getWorldBox(info, collisionType).overlaps(query);
    const CBoundingBox3D local = actor->getLocalBox();
    return !turnedBoxIsApart(*actor, local, query) && turnedBox(*actor, local).overlaps(query);
}

// Reads info for the cylinder type alone. At position (10, 0, 5) with radius 2 and height 0 to 8,
// the box runs from (8, 0, 3) to (12, 8, 7).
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

// Narrows down in three steps: world box, simple shape in actor space, then the model's mesh if
// there is one. Callers must go by the returned fraction, since a miss can leave hit untouched or
// partly written.
float CVantorActor::rayIntersect(const CVector& start, const CVector& delta, SActorRayHit* hit,
                                 SCollisionInfo* info, int collisionType, const CBoundingBox3D* segmentBox) {
    if (collisionType == eCollisionNone) return 2.0f;
    // Checked before the box cull, so a wrong type is reported wherever the actor stands.
    if (collisionType < 0 || collisionType > 3) FATAL("CVantorActor::rayIntersect - Invalid collision type!");
    CBoundingBox3D own;
    // The components of delta may be negative, so the ends are sorted per axis: start 5 with delta
    // -3 gives 2 to 5.
    if (!segmentBox) {
        const CVector end = start + delta;
        own.min = CVector(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
        own.max = CVector(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
        segmentBox = &own;
    }
    if (!worldBoxOverlaps(this, info, collisionType, *segmentBox)) return 2.0f;
    // A rotation and a shift keep proportions, so a fraction found in actor space holds unchanged
    // for the world segment.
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
    // Written as a negated range so that NaN is rejected along with the 2.0 of a miss.
    if (!(t >= 0.0f && t <= 1.0f)) return 2.0f;
    hit->triangleCode = hit->lod = hit->triangle = hit->part = -1;
    // The simple shape acts as a gate: mesh parts outside it can't be hit by a ray that misses it,
    // and a ray that hits it but misses the mesh is a miss. A deformable model takes precedence
    // over a key-framed one.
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
            // Replaces the simple shape's normal directly; the four ints stay at -1 on this path.
            const float exact =
                gModelCollision.keyFramedRayIntersect(info->keyFramedModelInstancePtr, s, d, &normal);
            if (!(exact >= 0.0f && exact <= 1.0f)) return 2.0f;
            t = exact;
        }
    }
    // Whichever test supplied it, the normal is in actor space until here.
    hit->normal = localToWorldDir(normal);
    return t;
}
