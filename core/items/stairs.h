// CStairs: invisible stairs that give the set's floor and movement queries a stepped surface matching the
// stairs painted in the backdrop; two triangles per step, a strip at each step's top front edge.
#pragma once

#include "core/actor/actor.h"
#include "core/path/triangle.h"

constexpr int kMaxStairSteps = 20;

class CStairs : public CVantorActor {
    DECLARE_ACTOR_TYPE(CStairs)
    float rise = 1.0f;
    float run = 1.0f;
    float width = 3.0f;
    float stepDrop = 0.5f;
    float stepInset = 0.3f;
    int count = 5; // steps, 0..20
    CVantorTriangle triangles[2 * kMaxStairSteps];
    int groundType = 0;

    // The base set-up, then the step triangles.
    void setup() override;
    CBoundingBox3D getLocalBox() override;
    // Custom for the floor and movement queries (kind 0); rays of every other kind pass.
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    // The nearest front crossing in 0..1 with the triangle's front normal; 1.01 for none.
    float customRayIntersect(const CVector& localStart, const CVector& localDelta,
                             CVector* outNormal) override;
    void customIntersectCylinderXZ(SCylinderSweep* sweep) override;
    float customGetFloorHeight(const CVector& localPoint, float radius, float height) override;
    void archive() override;

    void buildTriangles();
};
