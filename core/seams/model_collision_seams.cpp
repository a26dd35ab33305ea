#include "core/seams/model_collision_seams.h"

#include "core/model/keyframed_manager.h"

namespace {
float noExactRay(CDeformableModelInstance*, const CVector&, const CVector&, SExactMeshHit*) {
    return 2.0f;
}
int noDominantBone(CDeformableModelInstance*, int, int) {
    return -1;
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

const SModelCollisionSeam kDefault = {noExactRay,   noDominantBone, keyFramedCollision,
                                      keyFramedRay, keyFramedFloor, keyFramedSweep};
} // namespace

SModelCollisionSeam gModelCollision = kDefault;

const SModelCollisionSeam& defaultModelCollisionSeam() {
    return kDefault;
}
