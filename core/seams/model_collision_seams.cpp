/*
 * Fills the table of model collision functions. Deformable instances go to their own ray trace and
 * bone lookup, while key-framed ones get fixed answers. Callers can replace entries in
 * gModelCollision, which starts as a copy of kDefault, and take the unchanged set from
 * defaultModelCollisionSeam.
 */
#include "core/seams/model_collision_seams.h"

#include "core/model/deformable_instance.h"

namespace {
float exactRay(CDeformableModelInstance* instance, const CVector& start, const CVector& delta,
               SExactMeshHit* hit) {
    const float fraction = instance->exactRayTrace(start, delta);
    // Above 1 the ray ended before any hit, so the caller's hit record stays untouched.
    if (fraction > 1.0f) return fraction;
    hit->normal = gModelRayHit.normal;
    hit->triangleCode = gModelRayHit.part;
    hit->lod = gModelRayHit.lod;
    hit->triangle = gModelRayHit.triangle;
    return fraction;
}
int dominantBone(CDeformableModelInstance* instance, int lod, int triangle) {
    return instance->getModelPtr()->findTriangleDominantBone(lod, triangle);
}
int hasCollision(CKeyFramedModelInstance*) {
    return 1;
}
// 2.0 lies past the ray's end at 1.0, the same kind of answer exactRay gives for a miss.
float noModelRay(CKeyFramedModelInstance*, const CVector&, const CVector&, CVector*) {
    return 2.0f;
}
int noModelFloor(CKeyFramedModelInstance*, const CVector&, float, float*, const CVector&) {
    return 0;
}
void noModelSweep(CKeyFramedModelInstance*, SCylinderSweep*, const CVector&) {}

const SModelCollisionSeam kDefault = {exactRay,   dominantBone, hasCollision,
                                      noModelRay, noModelFloor, noModelSweep};
} // namespace

SModelCollisionSeam gModelCollision = kDefault;

const SModelCollisionSeam& defaultModelCollisionSeam() {
    return kDefault;
}
