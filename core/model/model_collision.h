// The collision queries the actors and the set make of the model classes, through one table whose defaults
// are the models' own and which tests replace (a test hook): the exact ray test of a posed deformable model
// and the dominant bone of its triangle, and the key-framed models' ray, floor and cylinder tests on the
// bound model's first frame.
#pragma once

#include "core/math/vector.h"

class CDeformableModelInstance;
class CKeyFramedModelInstance;
struct SCylinderSweep;

// What an exact mesh test reports besides its fraction.
struct SExactMeshHit {
    CVector normal;   // model space
    int triangleCode; // the code of the triangle hit
    int lod;          // level of detail tested
    int triangle;     // index of the triangle in that level
};

struct SModelCollisionServices {
    // CDeformableModelInstance::exactRayTrace: fraction along delta (outside 0..1 for a miss); the
    // triangle code is the model part hit (what a stake in a character's mesh is fixed to).
    float (*deformableExactRayTrace)(CDeformableModelInstance* instance, const CVector& start,
                                     const CVector& delta, SExactMeshHit* hit);
    // CDeformableModel::findTriangleDominantBone over the instance's bound model.
    int (*deformableTriangleDominantBone)(CDeformableModelInstance* instance, int lod, int triangle);
    // Whether the key-framed instance's bound model has a collision triangle list.
    int (*keyFramedHasCollision)(CKeyFramedModelInstance* instance);
    // CKeyFramedModel::rayIntersect on frame 0: fraction (above 1 for a miss), model-space normal.
    float (*keyFramedRayIntersect)(CKeyFramedModelInstance* instance, const CVector& start,
                                   const CVector& delta, CVector* normal);
    // CKeyFramedModel::getFloorHeight on frame 0 (point and height relative to the actor); 1 when raised.
    int (*keyFramedGetFloorHeight)(CKeyFramedModelInstance* instance, const CVector& point, float radius,
                                   float* height, const CVector& angles);
    // CKeyFramedModel::intersectCylinderXZ on frame 0 with an actor-relative sweep record.
    void (*keyFramedIntersectCylinderXZ)(CKeyFramedModelInstance* instance, SCylinderSweep* sweep,
                                         const CVector& angles);
};

// The table in force (the defaults unless a test replaced them). Main thread only.
extern SModelCollisionServices gModelCollision;
// The default table: the real queries of the skinned model and of the bound key-framed model.
const SModelCollisionServices& defaultModelCollisionServices();
