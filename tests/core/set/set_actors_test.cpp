// The set's queries with actors: each collision type, ties with the grid and between actors, the ignore
// list, the saved states, the laser parameters, the fatal errors, cylinders, throws, water and characters.
#include "core/actor/actor_world_box.h"
#include "core/actor/damage_info.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/trigger.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"
#include "core/path/path_map.h"
#include "tests/core/set/set_fakes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A wall of the grid at z = 10 facing -z, 20 wide and high around the origin.
CGeometrySoup wallAtZ10() {
    CGeometrySoup s;
    s.addQuadFacing({-10, -10, 10}, {10, -10, 10}, {10, 10, 10}, {-10, 10, 10}, {0, 0, 0});
    s.addFloor({-10, -2, -10}, {10, -2, -10}, {10, -2, 12}, 0);
    s.addFloor({-10, -2, -10}, {10, -2, 12}, {-10, -2, 12}, 0);
    return s;
}

SGeometryGrid aroundOrigin() {
    return SGeometryGrid{{-16, -16, -16}, {8, 8, 8}, {4, 4, 4}, {}};
}

} // namespace

TEST_F(SetQueries, TraceRayAgainstActorsAndTheGrid) {
    loadGrid(wallAtZ10(), aroundOrigin());
    // A box whose far face lies exactly on the grid's wall: equal fractions, the grid stands.
    FakeActor onWall(eCollisionBox, {0, 0, 9});
    onWall.box = CBoundingBox3D{{-1, -1, -1}, {1, 1, 1}}; // spans z 8 .. 10
    FakeActor first(eCollisionBox, {0, 0, 5}), second(eCollisionBox, {0, 0, 5});
    first.box = second.box = CBoundingBox3D{{-1, -1, 0}, {1, 1, 1}}; // near face at z 5
    first.ground = 3, second.ground = 4;

    float t = gSet->traceRay({0, 0, 0}, {0, 0, 20});
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(gSet->ray.hitActor, nullptr);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 0, -1));
    EXPECT_EQ(gSet->ray.groundType, 2);
    EXPECT_EQ(gSet->ray.hitPoint, CVector(0, 0, 10));

    addActor(&onWall);
    // The box's near face at z 8 is hit first.
    t = gSet->traceRay({0, 0, 0}, {0, 0, 20});
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_EQ(gSet->ray.hitActor, &onWall);
    // From inside the box, the exit would be at the wall: the grid answers (actors must be strictly earlier).
    t = gSet->traceRay({0, 0, 8}, {0, 0, 12});
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(gSet->ray.hitActor, nullptr);

    addActor(&first);
    addActor(&second);
    t = gSet->traceRay({0, 0, 0}, {0, 0, 20});
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_EQ(gSet->ray.hitActor, &first);
    EXPECT_EQ(gSet->ray.groundType, 3);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 0, -1));
    EXPECT_EQ(gSet->ray.hitTriangle, -1);
    EXPECT_EQ(gSet->ray.hitPart, -1);
    EXPECT_FLOAT_EQ(gSet->ray.gridFraction, 0.5f);
    // A segment starting on the first box's face does not hit it (nor the second) at 0: the next box does.
    t = gSet->traceRay({0, 0, 5}, {0, 0, 15});
    EXPECT_EQ(gSet->ray.hitActor, &onWall);
    EXPECT_FLOAT_EQ(t, 0.3f);

    // The ignore list, characters, everything.
    gSet->ignore(&first);
    gSet->traceRay({0, 0, 0}, {0, 0, 20});
    EXPECT_EQ(gSet->ray.hitActor, &second);
    gSet->resetRaytraceState();
    SActorType* character = fakeActorType("CCharacter");
    first.classRecord = character;
    gSet->ignoreCharacters();
    gSet->traceRay({0, 0, 0}, {0, 0, 20});
    EXPECT_EQ(gSet->ray.hitActor, &second);
    gSet->ignoreAllActors();
    gSet->ignore(&second); // nothing while every actor is ignored
    EXPECT_EQ(gSet->ray.ignoreCount, -1);
    EXPECT_FLOAT_EQ(gSet->traceRay({0, 0, 0}, {0, 0, 20}), 0.5f);
    EXPECT_EQ(gSet->ray.hitActor, nullptr);
    EXPECT_EQ(gSet->isSegmentBlocked({0, 0, 0}, {0, 0, 6}), 0);
    gSet->resetRaytraceState();
    EXPECT_EQ(gSet->isSegmentBlocked({0, 0, 0}, {0, 0, 6}), 1);
    EXPECT_EQ(gSet->ray.hitActor, &first);
    // Through empty space.
    const CVector before = gSet->ray.hitPoint;
    EXPECT_EQ(gSet->traceRay({0, 0, 0}, {0, 0, -5}), 1.01f);
    EXPECT_EQ(gSet->ray.hitPoint, before);
    EXPECT_EQ(gSet->ray.hitActor, nullptr);
    // Collision type none and collisionOff.
    first.type = second.type = eCollisionNone;
    onWall.collisionOff = 1;
    gSet->buildCollisionActorList();
    EXPECT_EQ(gSet->collisionActors.count, 2);
    EXPECT_FLOAT_EQ(gSet->traceRay({0, 0, 0}, {0, 0, 20}), 0.5f);
    delete character;
}

TEST_F(SetQueries, ExactModelsCylindersAndCustomShapes) {
    // An exact mesh hit is only looked for where the box is hit; its triangle code and dominant bone come
    // back.
    CDeformableModelInstance mesh;
    FakeActor exact(eCollisionBox, {0, 0, 5});
    exact.deformable = &mesh;
    addActor(&exact);
    gModelCollision.deformableExactRayTrace = [](CDeformableModelInstance*, const CVector& s,
                                                 const CVector& d, SExactMeshHit* hit) {
        hit->normal = CVector(1, 0, 0);
        hit->triangleCode = 77, hit->lod = 1, hit->triangle = 12;
        return (0.5f - s.z) / d.z; // a plane at local z 0.5
    };
    gModelCollision.deformableTriangleDominantBone = [](CDeformableModelInstance*, int lod, int triangle) {
        return lod * 100 + triangle;
    };
    gSet->setRayType(eRayExact);
    EXPECT_FLOAT_EQ(gSet->traceRay({0, 1, 0}, {0, 1, 10}), 0.55f);
    EXPECT_EQ(gSet->ray.hitTriangle, 77);
    EXPECT_EQ(gSet->ray.hitPart, 112);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(1, 0, 0));
    EXPECT_EQ(exact.lastInfo.rayType, eRayExact);
    gSet->useBoxCollisionOnly();
    EXPECT_FLOAT_EQ(gSet->traceRay({0, 1, 0}, {0, 1, 10}), 0.4f);
    EXPECT_EQ(gSet->ray.hitTriangle, -1);
    gSet->resetRaytraceState();
    exact.type = eCollisionNone;

    // A cylinder: from the side, from above onto its top.
    FakeActor pole(eCollisionCylinder, {10, 0, 0});
    pole.cylinderBottom = 1, pole.cylinderTop = 5, pole.cylinderRadius = 2;
    addActor(&pole);
    EXPECT_FLOAT_EQ(gSet->traceRay({0, 3, 0}, {20, 3, 0}), 0.4f);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(-1, 0, 0));
    EXPECT_FLOAT_EQ(gSet->traceRay({10, 9, 0}, {10, 1, 0}), 0.5f);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 1, 0));
    EXPECT_EQ(gSet->traceRay({0, 3, 3}, {20, 3, 3}), 1.01f);

    // A custom shape with a level top at local y 1, the actor standing at y 2 and turned.
    FakeActor custom(eCollisionCustom, {-10, 2, 0});
    custom.orient = CVector(0, 0.7f, 0);
    custom.updateOrientation();
    addActor(&custom);
    EXPECT_FLOAT_EQ(gSet->traceRay({-10, 9, 0}, {-10, -1, 0}), 0.6f);
    EXPECT_EQ(gSet->ray.hitActor, &custom);
}

TEST_F(SetQueries, ActorWorldBoxesAndCylinderRayCases) {
    FakeActor turned(eCollisionBox, {10, 0, 0});
    turned.box = CBoundingBox3D{{-1, 0, -1}, {1, 2, 1}};
    turned.orient = CVector(0, 0.78539816f, 0);
    turned.updateOrientation();
    SCollisionInfo info;
    const CBoundingBox3D box = turned.getWorldBox(&info, eCollisionBox);
    EXPECT_NEAR(box.min.x, 10 - std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box.max.z, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box.max.y, 2.0f, 1e-6f);
    info.cylinderBottom = -1, info.cylinderTop = 3, info.cylinderRadius = 0.5f;
    const CBoundingBox3D cylinder = turned.getWorldBox(&info, eCollisionCylinder);
    EXPECT_EQ(cylinder.min, CVector(9.5f, -1, -0.5f));
    EXPECT_EQ(cylinder.max, CVector(10.5f, 3, 0.5f));
    EXPECT_EQ(turned.getWorldBox(&info, 7).min, CVector(1e8f, 1e8f, 1e8f));

    FakeActor pole(eCollisionCylinder, {0, 0, 0});
    SActorRayHit hit;
    info.cylinderBottom = 0, info.cylinderTop = 4, info.cylinderRadius = 1;
    EXPECT_EQ(pole.rayIntersect({0.2f, 1, 0}, {0, 0, 3}, &hit, &info, eCollisionCylinder, nullptr), 0.0f);
    EXPECT_EQ(hit.normal, CVector(0, 0, -1));
    EXPECT_EQ(pole.rayIntersect({-4, 1, 0}, {2.5f, 0, 0}, &hit, &info, eCollisionCylinder, nullptr), 2.0f);
    EXPECT_EQ(pole.rayIntersect({1.5f, 6, 0}, {0, -4, 0}, &hit, &info, eCollisionCylinder, nullptr), 2.0f);
    EXPECT_FLOAT_EQ(pole.rayIntersect({0.5f, 6, 0}, {0, -4, 0}, &hit, &info, eCollisionCylinder, nullptr),
                    0.5f);
    EXPECT_EQ(hit.normal, CVector(0, 1, 0));
    EXPECT_FLOAT_EQ(pole.rayIntersect({0, -2, 0}, {0, 4, 0}, &hit, &info, eCollisionCylinder, nullptr), 0.5f);
    EXPECT_EQ(hit.normal, CVector(0, -1, 0));
    EXPECT_EQ(pole.rayIntersect({0, 1, 0}, {1, 0, 0}, &hit, &info, eCollisionNone, nullptr), 2.0f);
}

TEST_F(SetQueries, FloorsOfActors) {
    CGeometrySoup s = wallAtZ10(); // the floor at -2 carries ground type 0
    loadGrid(s, aroundOrigin());
    gSet->defaultGroundType = 13;
    EXPECT_EQ(gSet->getFloorHeight({0, 0, 0}, 0), -2.0f);
    EXPECT_EQ(gSet->ray.groundType, 13);
    EXPECT_EQ(gSet->getFloorHeight({0, 0, 0}, 1.5f), -2.0f);
    EXPECT_EQ(gSet->ray.groundType, 13);
    // Bottomless outside the floor.
    gSet->ray.hitNormal = CVector(5, 5, 5);
    EXPECT_EQ(gSet->getFloorHeight({0, 0, -13}, 0), -10.0f);
    EXPECT_EQ(gSet->ray.groundType, 1);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 1, 0));

    // A crate turned on its side (pitch 90 degrees) still shows a top face up.
    FakeActor crate(eCollisionBox, {0, -2, 0});
    crate.box = CBoundingBox3D{{-1, -1, 0}, {1, 1, 1.5f}};
    crate.orient = CVector(-1.5707963f, 0, 0);
    crate.updateOrientation();
    FakeActor pole(eCollisionCylinder, {0, -2, 0});
    FakeActor ledge(eCollisionCustom, {3, -2, 0});
    ledge.customTop = 1.2f;
    FakeActor spike(eCollisionBox, {0, -2, 0});
    spike.box = CBoundingBox3D{{-1, 0, -1}, {1, 5, 1}};
    SActorType* spikeType = fakeActorType("CSpike");
    spike.classRecord = spikeType;
    addActor(&spike);
    addActor(&pole);
    addActor(&crate);
    addActor(&ledge);
    EXPECT_NEAR(gSet->getFloorHeight({0, 0, 0}, 0), -0.5f, 1e-5f);
    EXPECT_EQ(gSet->ray.hitActor, &crate);
    EXPECT_EQ(gSet->ray.groundType, 9);
    EXPECT_NEAR(gSet->ray.hitNormal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(gSet->getFloorHeight({3, 0, 0}, 0.5f), -0.8f, 1e-5f);
    EXPECT_EQ(gSet->ray.hitActor, &ledge);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 1, 0));
    gSet->ignoreAllActors();
    EXPECT_EQ(gSet->getFloorHeight({0, 0, 0}, 0), -2.0f);
    EXPECT_EQ(gSet->ray.hitActor, nullptr);
    gSet->resetRaytraceState();

    // A key-framed model answers through the model's own floor test, with the point relative to the actor.
    CKeyFramedModelInstance model;
    FakeActor lift(eCollisionBox, {-5, -2, 0});
    lift.keyFramed = &model;
    addActor(&lift);
    gModelCollision.keyFramedHasCollision = [](CKeyFramedModelInstance*) { return 1; };
    gModelCollision.keyFramedGetFloorHeight = [](CKeyFramedModelInstance*, const CVector& p, float, float* h,
                                                 const CVector&) {
        if (p.y < 0.75f) return 0;
        *h = 0.75f;
        return 1;
    };
    EXPECT_NEAR(gSet->getFloorHeight({-5, 0, 0}, 0), -1.25f, 1e-5f);
    EXPECT_EQ(gSet->ray.hitActor, &lift);
    // Boxes only: the lift's box top at 2 above its feet.
    gSet->useBoxCollisionOnly();
    EXPECT_NEAR(gSet->getFloorHeight({-5, 0.5f, 0}, 0), 0.0f, 1e-5f);
    delete spikeType;
}

TEST_F(SetQueries, SweepsAgainstActors) {
    FakeActor other(eCollisionCylinder, {5, 0, 0});
    other.cylinderBottom = 0, other.cylinderTop = 4, other.cylinderRadius = 1;
    addActor(&other);
    // Apart: contact when the axes are 2 apart.
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(0, 0, 10, 0, 1, 0, 4), 0.3f);
    EXPECT_EQ(gSet->ray.hitActor, &other);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(-1, 0, 0));
    EXPECT_EQ(gSet->ray.groundType, 1);
    // Vertically apart: nothing.
    EXPECT_EQ(gSet->sweepCylinder(0, 0, 10, 0, 1, 4, 8), 1.01f);
    // Already overlapping, not moving: at most -0.001, normal from the other's axis toward ours.
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(3.0005f, 0, 0, 0, 1, 0, 4), -0.001f);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(-1, 0, 0));
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(5, 1.5f, 0, 0, 1, 0, 4), -0.5f);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 0, 1));
    other.type = eCollisionNone;

    FakeActor crate(eCollisionBox, {0, 0, 5});
    crate.box = CBoundingBox3D{{-2, 0, -1}, {2, 3, 1}};
    addActor(&crate);
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(0, 0, 0, 10, 1, 1, 2), 0.3f);
    EXPECT_EQ(gSet->ray.hitActor, &crate);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 0, -1));
    crate.type = eCollisionNone;

    FakeActor custom(eCollisionCustom, {10, 0, 0});
    custom.box = CBoundingBox3D{{-3, 0, -3}, {3, 3, 3}};
    addActor(&custom);
    // Its wall at local x 2 (world 12) is met when the axis reaches 11.
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(0, 0, 20, 0, 1, 1, 2), 0.55f);
    EXPECT_EQ(gSet->ray.hitActor, &custom);
    custom.type = eCollisionNone;

    CKeyFramedModelInstance model;
    FakeActor door(eCollisionBox, {0, 0, -6});
    door.keyFramed = &model;
    addActor(&door);
    gModelCollision.keyFramedHasCollision = [](CKeyFramedModelInstance*) { return 1; };
    gModelCollision.keyFramedIntersectCylinderXZ = [](CKeyFramedModelInstance*, SCylinderSweep* r,
                                                      const CVector&) {
        // A wall at relative z 2 facing +z, met by a move toward -z: the axis starts at relative z 6.
        const float f = (r->z - r->radius - 2.0f) / -r->dz;
        if (f >= 0 && f < r->fraction) r->fraction = f, r->normal = CVector(0, 0, 3);
    };
    gSet->useBoxCollisionOnly(); // a key-framed model is swept whatever the flag says
    EXPECT_FLOAT_EQ(gSet->sweepCylinder(0, 0, 0, -10, 1, 1, 2), 0.3f);
    EXPECT_EQ(gSet->ray.hitActor, &door);
    EXPECT_EQ(gSet->ray.hitNormal, CVector(0, 0, 1));
}

TEST_F(SetQueries, SavedStatesAndLaserParameters) {
    FakeActor a(eCollisionBox), b(eCollisionBox);
    addActor(&a);
    SRaytraceState& r = gSet->ray;
    gSet->setRayTypeLaser(7, 8, 9, 10);
    gSet->ignore(&a);
    gSet->ignore(&b);
    gSet->ignoreCharacters();
    gSet->useBoxCollisionOnly();
    r.rayStart = CVector(1, 2, 3), r.rayEnd = CVector(4, 5, 6), r.lastFraction = 0.25f, r.gridFraction = 0.5f;
    r.gridNormal = CVector(0, 1, 0), r.gridGroundType = 5, r.hitNormal = CVector(1, 0, 0), r.groundType = 6;
    r.hitPoint = CVector(7, 8, 9), r.hitActor = &b, r.hitTriangle = 11, r.hitPart = 12;
    const SRaytraceState saved = r;
    gSet->pushRaytraceState();
    EXPECT_EQ(raytraceStackDepth(), 1);
    gSet->resetRaytraceState();
    gSet->ignore(&b); // overwrites entry 0
    gSet->traceRay({0, 1, -5}, {0, 1, 5});
    r.ignoreList[1] = nullptr;
    r.laserParams[2] = 0, r.gridGroundType = 0, r.hitTriangle = 0, r.hitPart = 0;
    gSet->popRaytraceState();
    EXPECT_EQ(raytraceStackDepth(), 0);
    EXPECT_EQ(std::memcmp(&r, &saved, sizeof r), 0);

    // Entries past the saved count are neither saved nor restored.
    gSet->resetRaytraceState();
    gSet->ignore(&a);
    r.ignoreList[1] = &b;
    gSet->pushRaytraceState();
    r.ignoreList[1] = nullptr;
    gSet->popRaytraceState();
    EXPECT_EQ(r.ignoreList[1], nullptr);

    // The reset keeps the laser parameters: a later exact query still carries them.
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    gSet->traceRay({0, 1, -5}, {0, 1, 5});
    EXPECT_EQ(a.lastInfo.rayType, eRayExact);
    EXPECT_EQ(a.lastInfo.laserParams[0], 7);
    EXPECT_EQ(a.lastInfo.laserParams[3], 10);
    // The floor query asks with ray type 0 and no laser parameters.
    gSet->getFloorHeight({0, 3, 0}, 0);
    EXPECT_EQ(a.lastInfo.rayType, 0);
    EXPECT_EQ(a.lastInfo.laserParams[0], 0);
}

TEST_F(SetQueries, FatalErrors) {
    FakeActor a(eCollisionBox);
    EXPECT_EXIT(
        {
            for (int i = 0; i < 6; ++i)
                gSet->pushRaytraceState();
        },
        ::testing::ExitedWithCode(1), "CVantorSet::pushRaytraceState - stack full");
    EXPECT_EXIT(gSet->popRaytraceState(), ::testing::ExitedWithCode(1),
                "CVantorSet::popRaytraceState - stack empty");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 11; ++i)
                gSet->ignore(&a);
        },
        ::testing::ExitedWithCode(1), "CVantorSet::ignore - ignore list is full");
    EXPECT_EXIT(gSet->setRayType(3), ::testing::ExitedWithCode(1),
                "CVantorSet::setRayType - use setRayTypeLaser");
    FakeActor odd(static_cast<CollisionType>(5));
    addActor(&odd);
    EXPECT_EXIT(gSet->traceRay({0, 1, -5}, {0, 1, 5}), ::testing::ExitedWithCode(1),
                "CVantorActor::rayIntersect - Invalid collision type!");
    EXPECT_EXIT(gSet->getFloorHeight({0, 1, 0}, 0), ::testing::ExitedWithCode(1), "Invalid collision type!");
    EXPECT_EXIT(gSet->sweepCylinder(0, 0, 1, 0, 1, 0, 2), ::testing::ExitedWithCode(1),
                "Invalid collision type!");
    odd.type = eCollisionBox;
    CKeyFramedModelInstance model;
    model.setModelName("gate.kfm");
    odd.keyFramed = &model;
    gModelCollision.keyFramedHasCollision = [](CKeyFramedModelInstance*) { return 0; };
    EXPECT_EXIT(gSet->getFloorHeight({0, 1, 0}, 0), ::testing::ExitedWithCode(1),
                "info.keyFramedModelInstancePtr != NULL, but gate.kfm doesn't have exact collision");
    EXPECT_EXIT(gSet->sweepCylinder(0, 0, 1, 0, 1, 0, 2), ::testing::ExitedWithCode(1),
                "gate.kfm doesn't have exact collision");
}

TEST_F(SetQueries, ThrowsWaterCharactersAndVolumes) {
    CGeometrySoup floor;
    floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    loadGrid(floor, SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 3, 8}, {}});
    // Dropped from 2: the fourth step's chord runs from 0.56 to -0.56 and meets the floor halfway.
    EXPECT_NEAR(gSet->traceBallistic({0, 2, 0}, {0, 0, 0}), 0.3f + 0.1f * 0.5f, 1e-5f);
    EXPECT_NEAR(gSet->ray.hitPoint.y, 0.0f, 1e-5f);
    EXPECT_EQ(gSet->traceBallistic({0, 2, 0}, {0, 400, 0}), -1.0f);
    EXPECT_EQ(gSet->traceBallistic({40, 2, 0}, {0, 0, 0}), -1.0f); // beside the floor

    FakeActor pool(eCollisionNone, {10, 0, 10});
    pool.box = CBoundingBox3D{{-2, 0, -2}, {2, 1, 2}};
    SActorType* waterType = fakeActorType("CWaterActor");
    pool.classRecord = waterType;
    FakeActor dry(eCollisionNone, {-10, 0, -10});
    addActor(&dry);
    addActor(&pool);
    EXPECT_EQ(gSet->isUnderWater({10, 0.5f, 10}), 1);
    EXPECT_EQ(gSet->isUnderWater({12, -10, 8}), 1); // up to 10 below the patch, faces inclusive
    EXPECT_EQ(gSet->isUnderWater({10, -10.1f, 10}), 0);
    EXPECT_EQ(gSet->isUnderWater({-10, 0.5f, -10}), 0);

    // Each character is offered the segment with its own copy of the record.
    struct COffered : CCharacter {
        std::vector<CVantorActor*>* offered = nullptr;
        SActorType* getActorType() const override { return &CCharacter::actorType; }
        int hitTestSegment(const CVector&, const CVector& end, SDamageInfo* damage, CVector*) override {
            if (end == CVector(1, 2, 3)) offered->push_back(this);
            damage->amount = 0.0f;
            return 0;
        }
    };
    std::vector<CVantorActor*> offered;
    COffered first, second;
    first.offered = second.offered = &offered;
    gSet->characters.actors[0] = &first;
    gSet->characters.actors[1] = &second;
    gSet->characters.count = 2;
    gSet->ignoreAllActors(); // no ignore list applies
    SDamageInfo damage;
    damage.amount = 7.0f;
    gSet->hitCharactersAlongSegment({0, 0, 0}, {1, 2, 3}, &damage);
    EXPECT_EQ(offered, (std::vector<CVantorActor*>{&first, &second}));
    EXPECT_EQ(damage.amount, 7.0f); // the caller's record is untouched

    // A door's volume: stamped, cleared again, path maps reset each time.
    FakeActor door(eCollisionBox, {0, 0, 0});
    door.box = CBoundingBox3D{{-2, 0, -0.5f}, {2, 6, 0.5f}};
    CPathMap watcher; // a reset forgets its last result
    auto resetBy = [&](auto&& change) {
        watcher.lastResult = 7;
        change();
        return watcher.lastResult == 0;
    };
    EXPECT_EQ(gSet->isVoxelLineBlocked({0, 3, -4}, {0, 3, 4}), 0);
    EXPECT_TRUE(resetBy([&] { gSet->blockActorVolume(&door); }));
    EXPECT_EQ(gSet->isVoxelLineBlocked({0, 3, -4}, {0, 3, 4}), 1);
    EXPECT_TRUE(resetBy([&] { gSet->unblockActorVolume(&door); }));
    EXPECT_EQ(gSet->isVoxelLineBlocked({0, 3, -4}, {0, 3, 4}), 0);
    gSet->blockActorVolume(&door);
    EXPECT_TRUE(resetBy([&] { gSet->resetActorVolumes(); }));
    EXPECT_EQ(gSet->isVoxelLineBlocked({0, 3, -4}, {0, 3, 4}), 0);
    delete waterType;
}

TEST_F(SetQueries, BoxFacesFaceOutward) {
    // A box 2 x 2 x 2 raised to y 5..7 and turned: met from all four sides by sweeps, stood on from above,
    // and no floor from below (its bottom face faces down).
    FakeActor crate(eCollisionBox, {0, 5, 0});
    crate.box = CBoundingBox3D{{-1, 0, -1}, {1, 2, 1}};
    crate.orient = CVector(0, 1.5707963f, 0); // a quarter turn keeps the faces on the axes
    crate.updateOrientation();
    addActor(&crate);
    const struct {
        float x, z, dx, dz;
    } sides[] = {{-5, 0, 8, 0}, {5, 0, -8, 0}, {0, -5, 0, 8}, {0, 5, 0, -8}};
    for (const auto& s : sides) {
        // The cylinder of radius 1 touches a face 1 from the centre when its axis is 2 from it: 3 of 8 units.
        EXPECT_NEAR(gSet->sweepCylinder(s.x, s.z, s.dx, s.dz, 1, 5.5f, 6.5f), 3.0f / 8.0f, 1e-5f);
        EXPECT_EQ(gSet->getHitActor(), &crate);
        EXPECT_NEAR(gSet->getHitNormal().x, -s.dx / 8, 1e-5f);
        EXPECT_NEAR(gSet->getHitNormal().z, -s.dz / 8, 1e-5f);
    }
    EXPECT_NEAR(gSet->getFloorHeight({0, 7.5f, 0}, 0), 7.0f, 1e-5f);
    EXPECT_EQ(gSet->getHitActor(), &crate);
    EXPECT_NEAR(gSet->getFloorHeight({0, 4.5f, 0}, 0.5f), -5.5f, 1e-5f);
    EXPECT_EQ(gSet->getHitActor(), nullptr);
}

// The quick overlap test answers as the eight turned corners do, also for boxes that just touch the query
// or miss it by the least float step, far from the origin, turned at odd angles and given inside out.
TEST_F(SetQueries, QuickBoxOverlapAgreesWithTheTurnedCorners) {
    const CBoundingBox3D boxes[] = {
        {{-1, 0, -1}, {1, 2, 1}}, {{-0.01f, -3, 2}, {0.01f, 7, 2.5f}}, {{1, 1, 1}, {-1, -1, -1}}};
    const CVector orients[] = {{0, 0, 0}, {0, 1.5707963f, 0}, {0.3f, 1.1f, -0.7f}, {-1.5707963f, 0, 0}};
    const CVector places[] = {{0, 0, 0}, {1000.5f, -3, 250.25f}, {-0.001f, 1e-4f, 7}};
    SCollisionInfo info{};
    int touching = 0;
    for (const CBoundingBox3D& box : boxes)
        for (const CVector& orient : orients)
            for (const CVector& at : places) {
                FakeActor actor(eCollisionBox, at);
                actor.box = box;
                actor.orient = orient;
                actor.updateOrientation();
                const CBoundingBox3D world = actor.getWorldBox(&info, eCollisionBox);
                for (int axis = 0; axis < 3; ++axis)
                    for (int side = 0; side < 2; ++side)
                        for (int step = 0; step < 2; ++step) {
                            // A unit query beside the box along one axis, touching it or one step off.
                            CBoundingBox3D query = world;
                            float& near = side ? (&query.min.x)[axis] : (&query.max.x)[axis];
                            float& far = side ? (&query.max.x)[axis] : (&query.min.x)[axis];
                            near = side ? (&world.max.x)[axis] : (&world.min.x)[axis];
                            if (step) near = std::nextafter(near, side ? 1e9f : -1e9f);
                            far = near + (side ? 1.0f : -1.0f);
                            const bool exact = world.overlaps(query);
                            touching += exact;
                            EXPECT_EQ(worldBoxOverlaps(&actor, &info, eCollisionBox, query), exact)
                                << "axis " << axis << " side " << side << " step " << step;
                            EXPECT_EQ(worldBoxOverlaps(&actor, &info, eCollisionCustom, query), exact);
                        }
            }
    EXPECT_EQ(touching, 3 * 4 * 3 * 6); // every touching query overlaps, no query a step off does
}

// The set keeps the faces of boxes it met: a box moved, grown or turned since is met where it now stands.
TEST_F(SetQueries, AMovedGrownOrTurnedBoxIsMetWhereItNowStands) {
    FakeActor crate(eCollisionBox, {0, 5, 0});
    crate.box = CBoundingBox3D{{-1, 0, -1}, {1, 2, 3}};
    addActor(&crate);
    const auto top = [] { return gSet->getFloorHeight({0, 9.5f, 0}, 0); };
    const auto sweep = [] { return gSet->sweepCylinder(-5, 0, 8, 0, 1, 5.5f, 6.5f); };
    EXPECT_NEAR(top(), 7.0f, 1e-5f);
    EXPECT_NEAR(sweep(), 3.0f / 8.0f, 1e-5f);
    crate.position = CVector(1, 6, 0);
    EXPECT_NEAR(top(), 8.0f, 1e-5f);
    EXPECT_NEAR(sweep(), 4.0f / 8.0f, 1e-5f);
    crate.box.max.y = 3;
    EXPECT_NEAR(top(), 9.0f, 1e-5f);
    crate.orient = CVector(-1.5707963f, 0, 0); // local +z up: the top at 6 + 3
    crate.updateOrientation();
    EXPECT_NEAR(top(), 9.0f, 1e-5f);
    crate.box.max.z = 1.5f;
    EXPECT_NEAR(top(), 7.5f, 1e-5f);
    crate.position = CVector(4, 6, 1.5f); // x 3..5, z -1.5..1.5: the cylinder's axis stops at x 2
    EXPECT_NEAR(sweep(), 7.0f / 8.0f, 1e-5f);
    EXPECT_EQ(gSet->getHitActor(), &crate);
}

namespace {

// A fake whose turn in the set's process runs the test's step.
class ScriptedActor : public FakeActor {
  public:
    using FakeActor::FakeActor;
    std::function<void()> turn;
    void process(float) override {
        if (turn) turn();
    }
};

} // namespace

// Within the set's process the queries pass over actors far from them by the boxes earlier queries of the
// frame found. A crate that comes into a walker's path during the frame, by another actor's turn or its
// own, must still stop the walker's later sweep and carry its floor lookup, as the same queries do after
// the frame. The first walker's queries find the crate away from the path; then the crate and the mover
// take their turns; then the second walker queries.
TEST_F(SetQueries, AnActorThatComesIntoAPathDuringTheFrameIsMetByTheFramesLaterQueries) {
    struct SCase {
        const char* name;
        CVector at;
        CBoundingBox3D box;
        CollisionType answer;
        std::function<void(ScriptedActor&)> crateTurn, moverTurn; // what the two turns do to the crate
    };
    const CBoundingBox3D small{{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}}, long_{{-0.5f, 0, -0.5f}, {0.5f, 2, 6}};
    const CVector away(20, 0, 20), beside(3, 0, 4), inPath(3, 0, 0);
    using Step = std::function<void(ScriptedActor&)>;
    const Step moveIn = [](ScriptedActor& c) { c.position = CVector(3, 0, 0); };
    const Step turnIn = [](ScriptedActor& c) {
        c.orient = CVector(0, 3.14159265f, 0);
        c.updateOrientation();
    };
    const Step growIn = [](ScriptedActor& c) { c.box.min.z = -6; };
    const Step solid = [](ScriptedActor& c) { c.type = eCollisionBox; };
    const SCase cases[] = {
        {"moved by another's turn", away, small, eCollisionBox, nullptr, moveIn},
        {"turned by another's turn", beside, long_, eCollisionBox, nullptr, turnIn},
        {"grown in its own turn", beside, small, eCollisionBox, growIn, nullptr},
        {"solid from its own turn", inPath, small, eCollisionNone, solid, nullptr},
        {"solid from another's turn", inPath, small, eCollisionNone, nullptr, solid},
        {"a cylinder moved by another's turn", away, small, eCollisionCylinder, nullptr, moveIn},
    };
    const float savedFrameTime = gGameState->frameTime;
    gGameState->frameTime = 1.0f / 30.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedActor first(eCollisionNone), crate(c.answer, c.at), mover(eCollisionNone),
            second(eCollisionNone);
        crate.box = c.box;
        crate.cylinderRadius = 0.5f;
        crate.turn = [&] {
            if (c.crateTurn) c.crateTurn(crate);
        };
        mover.turn = [&] {
            if (c.moverTurn) c.moverTurn(crate);
        };
        const auto sweep = [] { return gSet->sweepCylinder(-5, 0, 8, 0, 1, 0.5f, 1.5f); };
        const auto floor = [] { return gSet->getFloorHeight({3, 5, 0}, 0.25f); };
        float firstSweep = 0, secondSweep = 0, secondFloor = 0;
        CVantorActor* secondHit = nullptr;
        first.turn = [&] {
            firstSweep = sweep();
            floor();
        };
        second.turn = [&] {
            secondSweep = sweep();
            secondHit = gSet->getHitActor();
            secondFloor = floor();
        };
        for (CVantorActor* actor : {&first, &crate, &mover, &second})
            gSet->setActors.actors[gSet->setActors.count++] = actor;
        gSet->process();
        EXPECT_FLOAT_EQ(firstSweep, 1.01f); // the path was clear
        EXPECT_LT(secondSweep, 1.0f);
        EXPECT_EQ(secondHit, &crate);
        EXPECT_EQ(secondSweep, sweep());
        const float after = floor();
        EXPECT_EQ(secondFloor, after);
        if (c.answer != eCollisionCylinder) EXPECT_FLOAT_EQ(after, 2.0f); // on the crate's top
        gSet->setActors.count = gSet->collisionActors.count = 0;
    }
    gGameState->frameTime = savedFrameTime;
}

namespace {

// The class lists sort the set's actors by the registry's is-a, in list order: enemies are characters
// and targets, way points are triggers but not targets, and only a shot trigger that asks to be aimed
// at is a target.
TEST(SetActorClassLists, SortsTheSetsActorsByClass) {
    SActorType* enemyType = fakeActorType("CEnemy");
    enemyType->parent = &CCharacter::actorType;
    FakeActor scenery(eCollisionBox), hidden(eCollisionBox), character(eCollisionBox), enemy(eCollisionBox);
    hidden.drawFirstPass = 0;
    hidden.drawSecondPass = 0;
    scenery.drawFirstPass = 0;
    scenery.drawSecondPass = 1;
    character.classRecord = &CCharacter::actorType;
    enemy.classRecord = enemyType;
    CVantorActor* wayPoint = createActor("CWayPoint");
    CTrigger shot, shotNotAimed, button;
    shot.whoTriggers = shotNotAimed.whoTriggers = 4;
    shotNotAimed.autoAimAtMe = 0;
    button.whoTriggers = 3;
    for (CVantorActor* a : {static_cast<CVantorActor*>(&scenery), static_cast<CVantorActor*>(&hidden),
                            static_cast<CVantorActor*>(&enemy), static_cast<CVantorActor*>(&shot),
                            static_cast<CVantorActor*>(&character), wayPoint,
                            static_cast<CVantorActor*>(&shotNotAimed), static_cast<CVantorActor*>(&button)})
        gSet->setActors.actors[gSet->setActors.count++] = a;
    gSet->targets.count = 7; // stale lists are emptied first
    gSet->buildActorClassLists();

    auto listed = [](const SSetActorList& list) {
        return std::vector<CVantorActor*>(list.actors, list.actors + list.count);
    };
    const std::vector<CVantorActor*> characters{&enemy, &character}, enemies{&enemy}, targets{&enemy, &shot},
        wayPoints{wayPoint};
    EXPECT_EQ(listed(gSet->characters), characters);
    EXPECT_EQ(listed(gSet->enemies), enemies);
    EXPECT_EQ(listed(gSet->targets), targets);
    EXPECT_EQ(listed(gSet->wayPoints), wayPoints);
    // Every actor drawn in either pass; the hidden one is not.
    EXPECT_EQ(gSet->renderedActors.count, 7);
    EXPECT_EQ(std::count(gSet->renderedActors.actors, gSet->renderedActors.actors + 7, &hidden), 0);

    for (SSetActorList* list : {&gSet->setActors, &gSet->renderedActors, &gSet->characters, &gSet->enemies,
                                &gSet->targets, &gSet->wayPoints})
        list->count = 0;
    destroyActor(wayPoint);
    delete enemyType;
}

} // namespace
