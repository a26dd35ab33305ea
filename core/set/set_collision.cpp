#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/actor/actor_world_box.h"
#include "core/actor/damage_info.h"
#include "core/base/fatal.h"
#include "core/character/character.h"
#include "core/model/keyframed_manager.h"
#include "core/model/model_collision.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "core/set/water.h"
#include "core/set/world_grid.h"

#include <cmath>
#include <cstring>

namespace {

CVantorSet theSet;
SRaytraceState stack[kRaytraceStackSize];
int stackCount = 0;

constexpr uint32_t kCharacterHash = hashActorTypeName("CCharacter");
constexpr uint32_t kSpikeHash = hashActorTypeName("CSpike");
constexpr uint32_t kWaterActorHash = hashActorTypeName("CWaterActor");

CBoundingBox3D segmentBox(const CVector& a, const CVector& b) {
    CBoundingBox3D box;
    box.min = CVector(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    box.max = CVector(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    return box;
}

// The 12 triangles of a box's six faces, fronts outward: corner i of getCorner takes the maximum x for
// bit 1, y for bit 2, z for bit 4. Faces -x, +x, -y, +y, -z, +z, each as a quad split (a b c) (a c d).
constexpr int kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

void boxTriangles(const CBoundingBox3D& box, const CMatrix& m, const CVector& position,
                  CVantorTriangle out[12]) {
    CVector corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = m.transform(box.getCorner(i)) + position;
    for (int f = 0; f < 6; ++f) {
        const int* q = kBoxFaces[f];
        out[f * 2].setTriangle(corner[q[0]], corner[q[1]], corner[q[2]]);
        out[f * 2 + 1].setTriangle(corner[q[0]], corner[q[2]], corner[q[3]]);
    }
}

// The turned boxes met last, kept by owner address in a fixed table: the world box and, once asked for, the
// twelve faces. An entry serves only when the local box, matrix and position it was made from match bit for
// bit, so a moved, turned, resized or freed owner simply makes its entry again: the table gives what
// turnedBox and boxTriangles would.
struct STurnedBoxEntry {
    CBoundingBox3D local;
    CMatrix matrix;
    CVector position;
    bool made = false, facesMade = false;
    CBoundingBox3D world;
    CVantorTriangle faces[12];
};
constexpr size_t kTurnedBoxSlots = 1024;
STurnedBoxEntry turnedBoxTable[kTurnedBoxSlots];

STurnedBoxEntry& turnedBoxEntry(const CVantorActor& actor, const CBoundingBox3D& local) {
    const auto address = reinterpret_cast<uintptr_t>(&actor);
    STurnedBoxEntry& slot = turnedBoxTable[((address >> 4) * 0x9E3779B1u >> 8) % kTurnedBoxSlots];
    if (!slot.made || std::memcmp(&slot.local, &local, sizeof local) != 0 ||
        std::memcmp(&slot.matrix, &actor.matrix, sizeof actor.matrix) != 0 ||
        std::memcmp(&slot.position, &actor.position, sizeof actor.position) != 0) {
        slot.local = local;
        slot.matrix = actor.matrix;
        slot.position = actor.position;
        slot.world = turnedBox(actor, local);
        slot.made = true;
        slot.facesMade = false;
    }
    return slot;
}

// The actor's twelve box faces as it stands (boxTriangles of its local box, matrix and position).
const CVantorTriangle* turnedBoxFaces(CVantorActor* actor) {
    const CBoundingBox3D local = actor->getLocalBox();
    STurnedBoxEntry& entry = turnedBoxEntry(*actor, local);
    if (!entry.facesMade) {
        boxTriangles(local, actor->matrix, actor->position, entry.faces);
        entry.facesMade = true;
    }
    return entry.faces;
}

// worldBoxOverlaps, the exact box of a near turned box taken from the table.
bool overlapsInSet(CVantorActor* actor, SCollisionInfo* info, int type, const CBoundingBox3D& query) {
    if (type != eCollisionBox && type != eCollisionCustom) return worldBoxOverlaps(actor, info, type, query);
    const CBoundingBox3D local = actor->getLocalBox();
    return !turnedBoxIsApart(*actor, local, query) && turnedBoxEntry(*actor, local).world.overlaps(query);
}

// Sweeps the cylinder against a box's twelve faces; whether one of them shortened the sweep.
int sweepFaces(SCylinderSweep* sweep, const CVantorTriangle* faces) {
    const float before = sweep->fraction;
    for (int f = 0; f < 12; ++f)
        faces[f].sweepCylinder(sweep);
    return sweep->fraction < before;
}

void checkCollisionType(int type) {
    if (type < 0 || type > 3) FATAL("Invalid collision type!");
}

void checkExactCollision(CKeyFramedModelInstance* instance) {
    if (!gModelCollision.keyFramedHasCollision(instance))
        FATAL("info.keyFramedModelInstancePtr != NULL, but %s doesn't have exact collision",
              instance->getModelName());
}

} // namespace

CVantorSet* gSet = &theSet;

int raytraceStackDepth() {
    return stackCount;
}

CVantorSet::CVantorSet() : defaultGroundType(2) {
    const float k = 1.0f / std::sqrt(3.0f);
    sunDirection = CVector(-k, -k, -k);
    std::memset(&ray, 0, sizeof ray);
    ray.hitTriangle = ray.hitPart = -1;
    ray.gridGroundType = ray.groundType = 1;
    resetRaytraceState();
}

void CVantorSet::resetRaytraceState() {
    ray.rayType = 0;
    ray.ignoreCount = 0;
    ray.skipCharacters = 0;
    ray.boxCollisionOnly = 0;
}

void CVantorSet::ignore(CVantorActor* actor) {
    if (!actor || ray.ignoreCount == -1) return;
    if (ray.ignoreCount >= kMaxIgnoredActors) FATAL("CVantorSet::ignore - ignore list is full");
    ray.ignoreList[ray.ignoreCount++] = actor;
}

void CVantorSet::ignoreAllActors() {
    ray.ignoreCount = -1;
}

void CVantorSet::ignoreCharacters() {
    ray.skipCharacters = 1;
}

void CVantorSet::useBoxCollisionOnly() {
    ray.boxCollisionOnly = 1;
}

void CVantorSet::setRayType(int type) {
    ray.rayType = type;
    if (type == eRayLaser) FATAL("CVantorSet::setRayType - use setRayTypeLaser");
}

void CVantorSet::setRayTypeLaser(int p0, int p1, int p2, int p3) {
    ray.rayType = eRayLaser;
    ray.laserParams[0] = p0, ray.laserParams[1] = p1, ray.laserParams[2] = p2, ray.laserParams[3] = p3;
}

namespace {
// Copies the fields of a ray state in the stack's order; list entries beyond the count stay as they are.
void copyState(SRaytraceState& to, const SRaytraceState& from) {
    to.rayType = from.rayType;
    std::memcpy(to.laserParams, from.laserParams, sizeof to.laserParams);
    to.ignoreCount = from.ignoreCount;
    for (int i = 0; i < from.ignoreCount && i < kMaxIgnoredActors; ++i)
        to.ignoreList[i] = from.ignoreList[i];
    to.skipCharacters = from.skipCharacters;
    to.rayStart = from.rayStart;
    to.rayEnd = from.rayEnd;
    to.lastFraction = from.lastFraction;
    to.gridFraction = from.gridFraction;
    to.gridNormal = from.gridNormal;
    to.gridGroundType = from.gridGroundType;
    to.boxCollisionOnly = from.boxCollisionOnly;
    to.hitNormal = from.hitNormal;
    to.groundType = from.groundType;
    to.hitPoint = from.hitPoint;
    to.hitActor = from.hitActor;
    to.hitTriangle = from.hitTriangle;
    to.hitPart = from.hitPart;
}
} // namespace

void CVantorSet::pushRaytraceState() {
    if (stackCount >= kRaytraceStackSize) FATAL("CVantorSet::pushRaytraceState - stack full");
    copyState(stack[stackCount++], ray);
}

void CVantorSet::popRaytraceState() {
    if (stackCount <= 0) FATAL("CVantorSet::popRaytraceState - stack empty");
    copyState(ray, stack[--stackCount]);
}

void CVantorSet::buildCollisionActorList() {
    collisionActors.count = 0;
    for (int i = 0; i < setActors.count; ++i) {
        CVantorActor* actor = setActors.actors[i];
        if (actor && !actor->collisionOff) collisionActors.actors[collisionActors.count++] = actor;
    }
}

int CVantorSet::isIgnored(CVantorActor* actor) {
    if (ray.skipCharacters && isActorOfTypeHash(actor, kCharacterHash)) return 1;
    for (int i = 0; i < ray.ignoreCount; ++i)
        if (ray.ignoreList[i] == actor) return 1;
    return 0;
}

SCollisionInfo CVantorSet::rayQueryInfo() const {
    SCollisionInfo info;
    info.rayType = ray.rayType;
    std::memcpy(info.laserParams, ray.laserParams, sizeof info.laserParams);
    return info;
}

CollisionType CVantorSet::askActor(CVantorActor* actor, SCollisionInfo* info) {
    if (isIgnored(actor)) return eCollisionNone;
    info->deformableModelInstancePtr = nullptr;
    info->keyFramedModelInstancePtr = nullptr;
    return actor->getCollisionInfo(info);
}

float CVantorSet::traceActors(float minimum, const CVector& start, const CVector& end, float maximum) {
    ray.hitActor = nullptr;
    ray.hitTriangle = ray.hitPart = -1;
    if (ray.ignoreCount == -1) return maximum;
    if (maximum <= 0.0f) return 0.0f;
    if (minimum < 0.0f) minimum = 0.0f;
    float best = maximum;
    float limit = maximum > 1.0f ? 1.0f : maximum;
    const CVector whole = end - start;
    CVector delta = whole * limit;
    CBoundingBox3D box = segmentBox(start, start + delta);
    SCollisionInfo info = rayQueryInfo();
    CVantorActor* hit = nullptr;
    for (int i = 0; i < collisionActors.count; ++i) {
        CVantorActor* actor = collisionActors.actors[i];
        const CollisionType type = askActor(actor, &info);
        if (type == eCollisionNone) continue;
        SActorRayHit record;
        const float h = actor->rayIntersect(start, delta, &record, &info, type, &box);
        if (!(h <= 1.0f)) continue;
        const float t = h * limit;
        if (t < best && t > minimum) {
            ray.hitNormal = record.normal;
            ray.hitActor = actor;
            ray.hitTriangle = record.triangleCode;
            ray.hitPart = record.part;
            best = limit = t;
            delta = whole * limit;
            box = segmentBox(start, start + delta);
            hit = actor;
        }
    }
    if (hit) ray.groundType = hit->getGroundType();
    return best;
}

float CVantorSet::traceRay(const CVector& start, const CVector& end) {
    ray.rayStart = start;
    ray.rayEnd = end;
    ray.gridFraction = gWorldGrid.castSegment(start, end, &ray.gridNormal, &ray.gridGroundType);
    ray.hitNormal = ray.gridNormal;
    ray.groundType = ray.gridGroundType;
    if (ray.gridFraction < 0.0f) ray.gridFraction = 1.01f;
    ray.lastFraction = traceActors(-1.0f, start, end, ray.gridFraction);
    if (ray.lastFraction <= 1.0f) ray.hitPoint = start + (end - start) * ray.lastFraction;
    return ray.lastFraction;
}

int CVantorSet::isSegmentBlocked(const CVector& start, const CVector& end) {
    if (gWorldGrid.isSegmentBlockedInGrid(start, end)) return 1;
    const float t = traceActors(-1.0f, start, end, 1.01f);
    return t >= 0.0f && t <= 1.0f;
}

int CVantorSet::isVoxelLineBlocked(const CVector& start, const CVector& end) {
    return gWorldGrid.isVoxelLineBlockedInGrid(start, end);
}

float CVantorSet::getCeilingHeight(const CVector& point) {
    const CVector start(point.x, point.y - 1.0f, point.z), end(point.x, point.y + 150.0f, point.z);
    float f = gWorldGrid.castSegment(start, end, &ray.hitNormal, &ray.groundType);
    if (f < 0.0f) f = 1.01f;
    if (f < 1.0f && ray.groundType == 0) ray.groundType = defaultGroundType;
    const float r = traceActors(-1.0f, start, end, f);
    return start.y + r * 151.0f;
}

float CVantorSet::getFloorHeight(const CVector& point, float radius) {
    int groundType = 1;
    CVector normal(0, 1, 0);
    float h = radius <= 0.0f ? gWorldGrid.floorHeight(point, &groundType, &normal)
                             : gWorldGrid.floorHeightAround(point, radius, &groundType, &normal);
    ray.hitNormal = normal;
    ray.groundType = groundType == 0 ? defaultGroundType : groundType;
    const CVector q(point.x, point.y + 2.0f, point.z);
    ray.hitActor = nullptr;
    ray.hitTriangle = ray.hitPart = -1;
    if (ray.ignoreCount == -1) return h;
    CBoundingBox3D query;
    query.min = CVector(q.x - radius, q.y - 10.0f, q.z - radius);
    query.max = CVector(q.x + radius, q.y, q.z + radius);
    SCollisionInfo info;
    info.rayType = 0;
    std::memset(info.laserParams, 0, sizeof info.laserParams);
    CVantorActor* stoodOn = nullptr;
    for (int i = 0; i < collisionActors.count; ++i) {
        CVantorActor* actor = collisionActors.actors[i];
        if (isActorOfTypeHash(actor, kSpikeHash)) continue;
        const CollisionType type = askActor(actor, &info);
        if (type == eCollisionNone) continue;
        checkCollisionType(type);
        if (!overlapsInSet(actor, &info, type, query)) continue;
        if (!ray.boxCollisionOnly && info.keyFramedModelInstancePtr) {
            checkExactCollision(info.keyFramedModelInstancePtr);
            float relative = h - actor->position.y;
            if (gModelCollision.keyFramedGetFloorHeight(info.keyFramedModelInstancePtr, q - actor->position,
                                                        radius, &relative, actor->orient)) {
                h = relative + actor->position.y;
                stoodOn = actor;
                ray.hitNormal = CVector(0, 1, 0);
            }
        } else if (type == eCollisionBox) {
            const CVantorTriangle* faces = turnedBoxFaces(actor);
            for (int f = 0; f < 12; ++f)
                if (faces[f].raiseFloorHeight(q, radius, &h)) {
                    stoodOn = actor;
                    ray.hitNormal = -faces[f].normal;
                }
        } else if (type == eCollisionCustom) {
            const float relative = h - actor->position.y;
            const float raised = actor->customGetFloorHeight(actor->worldToLocal(q), radius, relative);
            if (raised > relative) {
                h = raised + actor->position.y;
                stoodOn = actor;
                ray.hitNormal = CVector(0, 1, 0);
            }
        }
    }
    if (stoodOn) {
        ray.hitActor = stoodOn;
        ray.groundType = stoodOn->getGroundType();
    }
    return h;
}

float CVantorSet::sweepCylinder(float x, float z, float dx, float dz, float radius, float bottom, float top) {
    SCylinderSweep r;
    initCylinderSweep(&r, x, z, dx, dz, radius, bottom, top);
    r.normal = CVector(0, 0, 0);
    if (dx != 0.0f || dz != 0.0f) gWorldGrid.sweepCylinderInGrid(&r);
    ray.groundType = 1;
    ray.hitTriangle = ray.hitPart = -1;
    ray.hitActor = nullptr;
    if (ray.ignoreCount != -1) {
        CBoundingBox3D box;
        box.min = CVector(std::fmin(x, x + dx) - radius, bottom, std::fmin(z, z + dz) - radius);
        box.max = CVector(std::fmax(x, x + dx) + radius, top, std::fmax(z, z + dz) + radius);
        SCollisionInfo info = rayQueryInfo();
        for (int i = 0; i < collisionActors.count; ++i) {
            CVantorActor* actor = collisionActors.actors[i];
            const CollisionType type = askActor(actor, &info);
            if (type == eCollisionNone) continue;
            checkCollisionType(type);
            if (!overlapsInSet(actor, &info, type, box)) continue;
            const CVector& p = actor->position;
            if (info.keyFramedModelInstancePtr) {
                checkExactCollision(info.keyFramedModelInstancePtr);
                SCylinderSweep local;
                initCylinderSweep(&local, x - p.x, z - p.z, dx, dz, radius, bottom - p.y, top - p.y);
                local.fraction = r.fraction;
                local.normal = r.normal;
                gModelCollision.keyFramedIntersectCylinderXZ(info.keyFramedModelInstancePtr, &local,
                                                             actor->orient);
                if (local.fraction < r.fraction) {
                    r.fraction = local.fraction;
                    r.normal = local.normal;
                    ray.hitActor = actor;
                }
            } else if (type == eCollisionBox) {
                if (sweepFaces(&r, turnedBoxFaces(actor))) ray.hitActor = actor;
            } else if (type == eCollisionCylinder) {
                const float actorBottom = p.y + info.cylinderBottom, actorTop = p.y + info.cylinderTop;
                if (!(actorBottom < top && bottom < actorTop)) continue;
                const float ddx = p.x - x, ddz = p.z - z;
                const float reach = radius + info.cylinderRadius;
                const float d2 = ddx * ddx + ddz * ddz, reach2 = reach * reach;
                if (d2 >= reach2) {
                    const float along = ddx * r.dirX + ddz * r.dirZ;
                    if (!(along > 0.0f)) continue;
                    const float cx = x + r.dirX * along, cz = z + r.dirZ * along;
                    const float miss2 = (p.x - cx) * (p.x - cx) + (p.z - cz) * (p.z - cz);
                    if (!(miss2 < reach2)) continue;
                    const float back = std::sqrt(reach2 - miss2);
                    const float contactX = cx - r.dirX * back, contactZ = cz - r.dirZ * back;
                    const float f = std::fabs(dx) > std::fabs(dz) ? (contactX - x) / dx : (contactZ - z) / dz;
                    if (f >= 0.0f && f < r.fraction && f <= 1.0f) {
                        r.fraction = f;
                        r.normal = CVector(contactX - p.x, 0.0f, contactZ - p.z);
                        ray.hitActor = actor;
                    }
                } else {
                    float f = std::sqrt(d2) - reach;
                    if (f > -0.001f) f = -0.001f;
                    if (f < r.fraction) {
                        r.fraction = f;
                        r.normal = CVector(-ddx, 0.0f, -ddz);
                        ray.hitActor = actor;
                    }
                }
            } else { // eCollisionCustom
                const CVector ls = actor->worldToLocal(CVector(x, 0.0f, z));
                const CVector ld = actor->worldToLocalDir(CVector(dx, 0.0f, dz));
                SCylinderSweep local;
                initCylinderSweep(&local, ls.x, ls.z, ld.x, ld.z, radius, bottom - p.y, top - p.y);
                local.fraction = r.fraction;
                local.normal = r.normal;
                actor->customIntersectCylinderXZ(&local);
                if (local.fraction < r.fraction) {
                    r.fraction = local.fraction;
                    r.normal = actor->localToWorldDir(local.normal);
                    ray.hitActor = actor;
                }
            }
        }
    }
    if (r.fraction <= 1.0f) {
        const float length = r.normal.length();
        ray.hitNormal = length > 0.0f ? r.normal * (1.0f / length) : CVector(0, 0, 0);
    }
    return r.fraction;
}

int CVantorSet::sweepCylinderAgainstBox(SCylinderSweep* sweep, const CBoundingBox3D& localBox,
                                        const CVector& position, const CMatrix& matrix) {
    CVantorTriangle faces[12];
    boxTriangles(localBox, matrix, position, faces);
    return sweepFaces(sweep, faces);
}

float CVantorSet::traceBallistic(const CVector& start, const CVector& launch) {
    CVector p = start, v = launch;
    float t = 0.0f;
    for (int step = 0; step < 100; ++step) {
        const CVector end(p.x + v.x * 0.1f, p.y + v.y * 0.1f - 0.16f, p.z + v.z * 0.1f);
        const float f = traceRay(p, end);
        if (f >= 0.0f && f <= 1.0f) return t + 0.1f * f;
        p = end;
        v.y -= 3.2f;
        t += 0.1f;
    }
    return -1.0f;
}

int CVantorSet::isUnderWater(const CVector& point) {
    const float level = gWater.level;
    if (level != 0.0f && point.y < level) return 1;
    for (int i = 0; i < setActors.count; ++i) {
        CVantorActor* actor = setActors.actors[i];
        if (!actor || !isActorOfTypeHash(actor, kWaterActorHash)) continue;
        const CVector local = actor->worldToLocal(point);
        CBoundingBox3D box = actor->getLocalBox();
        box.min.y -= 10.0f;
        if (local.x >= box.min.x && local.x <= box.max.x && local.y >= box.min.y && local.y <= box.max.y &&
            local.z >= box.min.z && local.z <= box.max.z)
            return 1;
    }
    return 0;
}

void CVantorSet::hitCharactersAlongSegment(const CVector& start, const CVector& end,
                                           const SDamageInfo* damage) {
    // Each character's hit test works on its own copy of the caller's record.
    for (int i = 0; i < characters.count; ++i)
        if (CCharacter* character = asCharacter(characters.actors[i])) {
            SDamageInfo record = damage ? *damage : SDamageInfo{};
            character->hitTestSegment(start, end, &record, nullptr);
        }
}

void CVantorSet::blockActorVolume(CVantorActor* actor) {
    const CBoundingBox3D box = actor->getLocalBox();
    gWorldGrid.blockVolume(actor->position, actor->orient, box.min, box.max);
    resetAllPathMaps();
}

void CVantorSet::unblockActorVolume(CVantorActor* actor) {
    const CBoundingBox3D box = actor->getLocalBox();
    gWorldGrid.unblockVolume(actor->position, actor->orient, box.min, box.max);
    resetAllPathMaps();
}

void CVantorSet::resetActorVolumes() {
    gWorldGrid.resetVolumes();
    resetAllPathMaps();
}
