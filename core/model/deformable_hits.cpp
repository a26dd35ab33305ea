// Hits on skinned models: the exact segment test over the attached parts' triangles, the bone nearest a
// point, cutting a part off into a body part's mesh, shattering the mesh into glass shards, and the memory
// report of both model managers. Scratch tables of fixed size: no allocation during hits and deaths.
#include "core/base/fatal.h"
#include "core/math/matrix.h"
#include "core/model/body_part_mesh.h"
#include "core/model/deformable_instance.h"
#include "core/model/deformable_model.h"
#include "core/path/triangle.h"
#include "core/set/effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Written by exactRayTrace each time a nearer triangle is found. A miss leaves the previous hit in
// place, so read it only when the returned fraction is at most 1.
SModelRayHit gModelRayHit{};

namespace {

// Each user of these tables compares the LOD's vertex count with its limit first and stops fatally
// when it is exceeded. The tables are shared by all models, so their contents last only for one
// call.
constexpr int kRayScratch = 5000;
constexpr int kDismemberScratch = 4000;
constexpr int kShatterScratch = 3000;
CVector gRayPoints[kRayScratch];
int32_t gVertexMarks[kDismemberScratch];
CVector gShatterPoints[kShatterScratch];

// Points are fixed-point with 256 steps to the unit: 384 becomes 1.5.
CVector unitsOf(const int32_t p[3]) {
    return {p[0] / 256.0f, p[1] / 256.0f, p[2] / 256.0f};
}

// Where a part's ordinary triangles and caps begin in the LOD's list.
void partRanges(const CDeformableModel& model, int lod, int part, int* firstTri, int* firstCap) {
    *firstTri = 0;
    *firstCap = model.triCount[lod];
    // Sums the counts of the parts before this one. If parts 0 and 1 have 10 and 4 triangles and 2
    // and 3 caps, and the LOD has 20 ordinary triangles, part 2 starts at 14 with its caps at 25.
    for (int p = 0; p < part; ++p) {
        *firstTri += model.parts[p].triCount[lod];
        *firstCap += model.parts[p].capTriCount[lod];
    }
}

} // namespace

float CDeformableModel::exactRayTrace(int lod, const CVector& start, const CVector& delta,
                                      const int32_t (*points)[3], const int32_t* partStatus) const {
    if (vertexCount[lod] > kRayScratch) FATAL("CDeformableModel::exactRayTrace - too many vertices!");
    for (int i = 0; i < vertexCount[lod]; ++i)
        gRayPoints[i] = unitsOf(points[i]);
    float best = 1.01f;
    int first = 0;
    CVantorTriangle triangle;
    for (int p = 0; p < partCount; ++p) {
        const int count = parts[p].triCount[lod];
        if (partStatus[p] & 1) {
            for (int t = first; t < first + count; ++t) {
                const SPackedTri& tri = triList[lod][t];
                triangle.setTriangle(gRayPoints[tri.index[0]], gRayPoints[tri.index[1]],
                                     gRayPoints[tri.index[2]]);
                const float f = triangle.intersectSegment(start, delta);
                // The strict comparison keeps the earlier triangle when two are hit at the same
                // fraction.
                if (f < best && f >= 0.0f && f <= 1.0f) {
                    best = f;
                    gModelRayHit.part = p;
                    gModelRayHit.normal = triangle.normal * -1.0f;
                    gModelRayHit.lod = lod;
                    gModelRayHit.triangle = t;
                }
            }
        }
        // Detached parts are counted too, otherwise the parts after them would test the wrong
        // triangles.
        first += count;
    }
    return best;
}

// Appends one part to bodyPart in three passes: mark the vertices its triangles and caps use, copy
// those and renumber them, then write faces with the new numbers. All the part's caps are taken,
// whichever neighbours are still attached. The part's status is left to the caller.
void CDeformableModel::dismember(int lod, CBodyPartMesh* bodyPart, int part, const int32_t (*points)[3],
                                 int set) {
    if (!bodyPart) return;
    if (lodTable[lod].shadowOnly) FATAL("CDeformableModel::dismember - can't dismember shadow LOD.");
    const int vertices = vertexCount[lod];
    if (vertices > kDismemberScratch) FATAL("CDeformableModel::dismember - too many vertices!");
    int firstTri = 0, firstCap = 0;
    partRanges(*this, lod, part, &firstTri, &firstCap);
    const int tris = parts[part].triCount[lod];
    const int caps = parts[part].capTriCount[lod];
    const SPackedTri* list = triList[lod];

    std::memset(gVertexMarks, 0, sizeof(int32_t) * static_cast<size_t>(vertices));
    auto markAll = [&](int from, int count) {
        for (int t = from; t < from + count; ++t)
            for (int c = 0; c < 3; ++c)
                gVertexMarks[list[t].index[c]] = 1;
    };
    markAll(firstTri, tris);
    markAll(firstCap, caps);
    int marked = 0;
    // Marks are 0 or 1 at this point, so the sum counts a vertex shared by several triangles once.
    for (int i = 0; i < vertices; ++i)
        marked += gVertexMarks[i];

    const int firstVertex = bodyPart->vertexCount;
    const int firstFace = bodyPart->triCount;
    // The new counts must be set before anything is copied, since the loops below write up to
    // them.
    bodyPart->setCounts(firstVertex + marked, firstFace + tris + caps);

    // Marks become the new indices (plus one, so that zero stays "unused").
    int next = firstVertex;
    for (int i = 0; i < vertices; ++i) {
        if (!gVertexMarks[i]) continue;
        std::memcpy(bodyPart->vertexList[next], points[i], sizeof(int32_t) * 3);
        // If the body part already had 10 vertices, the first marked vertex is copied to index 10
        // and its mark becomes 11; append subtracts the one again.
        gVertexMarks[i] = ++next;
    }
    if (next != bodyPart->vertexCount) FATAL("CDeformableModel::dismember - Hell froze 1!");

    int face = firstFace;
    auto append = [&](int from, int count) {
        for (int t = from; t < from + count; ++t) {
            STriFace& out = bodyPart->triList[face];
            out = STriFace{};
            out.count = 3;
            for (int c = 0; c < 3; ++c)
                out.entries[c] = {gVertexMarks[list[t].index[c]] - 1, int32_t(list[t].u[c]) << 8,
                                  int32_t(list[t].v[c]) << 8};
            // The body part keeps its own texture list, so the texture is looked up there by name
            // instead of carrying over the model's index.
            bodyPart->triTextureList[face] =
                bodyPart->findOrAddTexture(textureSet(set)[triTexture[lod][t]].name);
            ++face;
        }
    };
    append(firstTri, tris);
    append(firstCap, caps);
    if (face != bodyPart->triCount) FATAL("CDeformableModel::dismember - Hell froze 2!");
}

// Turns each attached triangle into a glass shard, after rotating the points by angles and moving
// them by position. partStatus is only read, so the model itself stays as it was.
void CDeformableModel::shatter(const CVector& position, const CVector& angles, int lod,
                               const int32_t (*points)[3], const int32_t* partStatus,
                               const int32_t* partTexture) {
    if (vertexCount[lod] > kShatterScratch) FATAL("CDeformableModel::shatter - too many vertices!");
    CMatrix turn;
    turn.fromEulerAngles(angles);
    for (int i = 0; i < vertexCount[lod]; ++i)
        gShatterPoints[i] = turn.transform(unitsOf(points[i])) + position;
    auto shard = [&](int t, int part) {
        const SPackedTri& tri = triList[lod][t];
        const CVector corners[3] = {gShatterPoints[tri.index[0]], gShatterPoints[tri.index[1]],
                                    gShatterPoints[tri.index[2]]};
        int32_t u[3], v[3];
        for (int c = 0; c < 3; ++c) {
            u[c] = int32_t(tri.u[c]) << 8;
            v[c] = int32_t(tri.v[c]) << 8;
        }
        effects().spawnGlassParticle(corners, u, v, &textureSet(partTexture[part])[triTexture[lod][t]],
                                     0xFFFF);
    };
    int first = 0;
    for (int p = 0; p < partCount; ++p) {
        if (partStatus[p] & 1)
            for (int t = first; t < first + parts[p].triCount[lod]; ++t)
                shard(t, p);
        first += parts[p].triCount[lod];
    }
    int firstCap = triCount[lod];
    for (int p = 0; p < partCount; ++p) {
        // A cap whose covering part is still attached is hidden inside the model and gives no
        // shard.
        if (partStatus[p] & 1)
            for (int c = firstCap; c < firstCap + parts[p].capTriCount[lod]; ++c)
                if (!(partStatus[capPartList[lod][c - triCount[lod]]] & 1)) shard(c, p);
        firstCap += parts[p].capTriCount[lod];
    }
}

float CDeformableModelInstance::exactRayTrace(const CVector& start, const CVector& delta) {
    CDeformableModel* model = getModelPtr();
    // Uses the LOD before the last, since selectLOD gives the last one to the shadow pass: 4 LODs
    // give 2, while 2 or 1 give 0.
    const int lod = model->lodCount - 2 < 0 ? 0 : model->lodCount - 2;
    ensurePoints(lod);
    return model->exactRayTrace(lod, start, delta, points, partStatus);
}

// Projects the point onto the line and clamps it to the ends. For a segment from (0,0,0) to
// (10,0,0), the point (4,3,0) gives t = 0.4 and distance 3, while (13,4,0) gives t = 1.3, is held
// at b and gives 5. A segment of no length is measured from a, which avoids dividing by zero.
float distanceToSegment(const CVector& a, const CVector& b, const CVector& point) {
    const CVector along = b - a;
    const float lengthSquared = along.x * along.x + along.y * along.y + along.z * along.z;
    CVector nearest = a;
    if (lengthSquared > 0.0f) {
        const CVector rel = point - a;
        const float t = (rel.x * along.x + rel.y * along.y + rel.z * along.z) / lengthSquared;
        if (t >= 1.0f)
            nearest = b;
        else if (t > 0.0f)
            nearest = a + along * t;
    }
    const CVector d = point - nearest;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Treats each bone with a parent as a segment between the two positions and returns the parent,
// not the child, of the nearest one. Ties keep the earlier bone, and a skeleton without any parent
// link gives 0.
int CDeformableModelInstance::findClosestBone(const CVector& point) const {
    const CSkeleton* skeleton = getSkeleton();
    int result = 0;
    float best = 0.0f;
    bool found = false;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        const int p = skeleton->bones[b].parent;
        if (p < 0) continue;
        const float d = distanceToSegment(getBonePosition(b), getBonePosition(p), point);
        if (!found || d < best) {
            found = true;
            best = d;
            result = p;
        }
    }
    return result;
}

void CDeformableModelInstance::dismember(CBodyPartMesh* bodyPart, int part) {
    CDeformableModel* model = getModelPtr();
    // Prefers the coarser LOD 1, but not when it is shadow-only, because the model's dismember
    // stops fatally on such a LOD.
    const int lod = model->lodCount > 1 && !model->lodTable[1].shadowOnly ? 1 : 0;
    ensurePoints(lod);
    if (bodyPart) model->dismember(lod, bodyPart, part, points, partTexture[part]);
    // Detaches the part even when bodyPart is null. Clearing the status also makes the neighbours'
    // caps that this part covered appear in the next drawing. It comes last, after the part has
    // been copied.
    partStatus[part] = 0;
}

void CDeformableModelInstance::shatter(const CVector& position, const CVector& angles, int lod) {
    ensurePoints(lod);
    getModelPtr()->shatter(position, angles, lod, points, partStatus, partTexture);
}

void reportSkeletonMemory(char* buffer, int size) {
    int skeletons = 0, skeletonBytes = 0, models = 0, modelBytes = 0;
    for (const CSkeleton& s : gSkeletonManager.skeletons) {
        if (s.name[0]) ++skeletons;
        // Bytes are added for every slot of the manager, named or not, while only slots with a
        // name are counted as skeletons; the models below follow the same rule.
        skeletonBytes += s.getMemorySize();
    }
    for (const CDeformableModel& m : gDeformableModelManager.models) {
        if (m.name[0]) ++models;
        modelBytes += m.getMemorySize();
    }
    std::snprintf(buffer, static_cast<size_t>(size), "%d skeletons, %d bytes, %d models, %d bytes", skeletons,
                  skeletonBytes, models, modelBytes);
}
