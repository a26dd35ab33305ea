// Fake actors for the set's collision queries: each collision type, a water patch, and a
// fixture that loads a grid into gWorldGrid and puts the set back afterwards.
#pragma once

#include "core/actor/actor.h"
#include "core/model/model_collision.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"

#include <gtest/gtest.h>

#include <cstring>

// A class record that no registry holds, so a fake can answer as any class by name.
inline SActorType* fakeActorType(const char* name) {
    auto* record = new SActorType{};
    // The copy stops one byte short of the buffer, so the zero left there by the braces above ends
    // even an overlong name.
    std::strncpy(record->name, name, sizeof record->name - 1);
    record->parent = &CVantorActor::actorType;
    // The hash is taken from the full name, not from the possibly shortened copy.
    record->hash = hashActorTypeName(name);
    return record;
}

class FakeActor : public CVantorActor {
  public:
    CollisionType type = eCollisionBox;
    CBoundingBox3D box{{-1, 0, -1}, {1, 2, 1}};
    float cylinderBottom = 0, cylinderTop = 4, cylinderRadius = 1;
    // Differs from the set default of 2 that TearDown puts back, so a test can tell whose ground
    // type was answered.
    int ground = 9;
    CKeyFramedModelInstance* keyFramed = nullptr;
    CDeformableModelInstance* deformable = nullptr;
    SActorType* classRecord = &CVantorActor::actorType;
    SCollisionInfo lastInfo;
    int asked = 0;
    // Custom shape: a level top at customTop (actor space) and a wall plane at local x = customWallX.
    float customTop = 1.0f, customWallX = 2.0f;

    explicit FakeActor(CollisionType t, const CVector& at = {0, 0, 0}) : type(t) {
        position = at;
        updateOrientation();
    }
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        // Copied before the fields are filled in, so a test sees what the caller passed.
        lastInfo = *info;
        ++asked;
        info->cylinderBottom = cylinderBottom;
        info->cylinderTop = cylinderTop;
        info->cylinderRadius = cylinderRadius;
        // With no instance set, the caller's pointer stays as it was.
        if (keyFramed) info->keyFramedModelInstancePtr = keyFramed;
        if (deformable) info->deformableModelInstancePtr = deformable;
        return type;
    }
    CBoundingBox3D getLocalBox() override { return box; }
    int getGroundType() override { return ground; }
    SActorType* getActorType() const override { return classRecord; }
    // Returns the hit as a fraction of d; the top has no edges in x or z. From y 5 with d.y -8 and
    // the top at 1, the result is -4 / -8 = 0.5. A miss gives 2, past the ray's end at 1. The
    // first test also keeps d.y = 0 out of the division.
    float customRayIntersect(const CVector& s, const CVector& d, CVector* normal) override {
        if (d.y >= 0.0f || s.y < customTop) return 2.0f;
        *normal = CVector(0, 1, 0);
        return (customTop - s.y) / d.y;
    }
    // Only raises the height passed in, and only for a point at or above the top: with the top at
    // 1 and height 0, p.y 1.5 gives 1 and p.y 0.5 gives 0.
    float customGetFloorHeight(const CVector& p, float, float height) override {
        return p.y >= customTop && customTop > height ? customTop : height;
    }
    // Stops the cylinder's leading edge at the wall, for movement toward +x only. With the wall at
    // 2, radius 0.5, x 0 and dx 3, the fraction is 1.5 / 3 = 0.5. A nearer hit already recorded is
    // kept, and an edge already past the wall gives a negative fraction, which is ignored.
    void customIntersectCylinderXZ(SCylinderSweep* r) override {
        if (r->dx <= 0.0f) return;
        const float f = (customWallX - r->radius - r->x) / r->dx;
        if (f >= 0.0f && f < r->fraction) {
            r->fraction = f;
            r->normal = CVector(-1, 0, 0);
        }
    }
};

class SetQueries : public ::testing::Test {
  protected:
    void loadGrid(const CGeometrySoup& soup, const SGeometryGrid& g) {
        // A failed assertion here leaves only this helper; the test body runs on.
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g)), "");
    }
    // The set stores the bare pointer, so the actor must outlive the queries made on it.
    void addActor(CVantorActor* actor) {
        gSet->setActors.actors[gSet->setActors.count++] = actor;
        gSet->buildCollisionActorList();
    }
    // The grid, the set and the collision services are globals, so anything left in them would
    // reach the next test.
    void TearDown() override {
        gWorldGrid.clear();
        gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        std::memset(gSet->ray.laserParams, 0, sizeof gSet->ray.laserParams);
        gSet->defaultGroundType = 2;
        gModelCollision = defaultModelCollisionServices();
    }
};
