/*
 * Routes collision queries on a model instance to its bound model through a table of function
 * pointers, with the key-framed entries fixed to frame 0 and the exact ray's details gathered from
 * a global hit record.
 */
#include "core/model/model_collision.h"

#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"

namespace {
float exactRay(CDeformableModelInstance* instance, const CVector& start, const CVector& delta,
               SExactMeshHit* hit) {
    // The trace leaves its details in the global gModelRayHit, so they are copied out below before
    // another trace runs.
    const float fraction = instance->exactRayTrace(start, delta);
    // Above 1 is a miss and hit keeps its old contents, so test the fraction before reading hit.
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
// The key-framed entries are the real model's frame-0 queries.
int keyFramedCollision(CKeyFramedModelInstance* instance) {
    return instance->getModelPtr()->collisionTriList != nullptr;
}
float keyFramedRay(CKeyFramedModelInstance* instance, const CVector& start, const CVector& delta,
                   CVector* normal) {
    return instance->getModelPtr()->rayIntersect(0, start, delta, normal);
}
int keyFramedFloor(CKeyFramedModelInstance* instance, const CVector& point, float radius, float* height,
                   const CVector& angles) {
    return instance->getModelPtr()->getFloorHeight(0, point, radius, height, angles);
}
void keyFramedSweep(CKeyFramedModelInstance* instance, SCylinderSweep* sweep, const CVector& angles) {
    instance->getModelPtr()->intersectCylinderXZ(0, sweep, angles);
}

// Filled by position: the order must match the fields of SModelCollisionServices.
const SModelCollisionServices kDefault = {exactRay,     dominantBone,   keyFramedCollision,
                                          keyFramedRay, keyFramedFloor, keyFramedSweep};
} // namespace

// A copy, so replacing entries here leaves kDefault intact for restoring them.
SModelCollisionServices gModelCollision = kDefault;

const SModelCollisionServices& defaultModelCollisionServices() {
    return kDefault;
}
