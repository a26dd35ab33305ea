#include "core/seams/model_collision_seams.h"

namespace {
float noExactRay(CDeformableModelInstance*, const CVector&, const CVector&, SExactMeshHit*) {
    return 2.0f;
}
int noDominantBone(CDeformableModelInstance*, int, int) {
    return -1;
}
int hasCollision(CKeyFramedModelInstance*) {
    return 1;
}
float noModelRay(CKeyFramedModelInstance*, const CVector&, const CVector&, CVector*) {
    return 2.0f;
}
int noModelFloor(CKeyFramedModelInstance*, const CVector&, float, float*, const CVector&) {
    return 0;
}
void noModelSweep(CKeyFramedModelInstance*, SCylinderSweep*, const CVector&) {}

const SModelCollisionSeam kDefault = {noExactRay, noDominantBone, hasCollision,
                                      noModelRay, noModelFloor,   noModelSweep};
} // namespace

SModelCollisionSeam gModelCollision = kDefault;

const SModelCollisionSeam& defaultModelCollisionSeam() {
    return kDefault;
}
