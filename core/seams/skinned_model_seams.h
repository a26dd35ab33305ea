// Seam: the services skinned models draw and break through until their subsystems land: the set's
// vertex lighting and packed-triangle drawing (the set at play), glass shards (effects) and the
// body-part actor (key-framed models and physics). Every call goes through one table; tests install
// recorders. Main thread only.
#pragma once

#include "core/math/vector.h"
#include "engine/2d/display_list.h"

#include <cstdint>

class CVantorActor;

// The mesh lists of a body-part actor as they stand after its last setCounts.
struct SBodyPartMesh {
    int32_t vertexCount;
    int32_t (*vertexList)[3]; // 1/256 units
    int32_t triCount;
    uint8_t* triList; // triCount three-corner SFaceRecords of 60 bytes
    int32_t* triTextureList;
};

struct SSkinnedModelSeam {
    // CVantorSet::lightVerticies over packed triangles (mode -3, no colour): lights the first vertexCount
    // entries of gRenderVertices, just transformed from points (1/256 units, object space). Stand-in: a
    // fixed ambient and sun through the fixed-point vertex lighting, on normals summed from the faces.
    void (*lightVertices)(int vertexCount, int triCount, const SPackedTri* tris, const int32_t (*points)[3]);
    // CVantorSet::drawGZFacetList. Stand-in: the renderer's packed-triangle list.
    void (*drawGZFacetList)(const SPackedTri* tris, int count, int32_t renderMode);
    // spawnGlassParticle: one shard with world corners, 16.16 u and v, its texture and a value passed on.
    // Stand-in: counted in glassShardsDropped, nothing drawn.
    void (*spawnGlassParticle)(const CVector corners[3], const int32_t u[3], const int32_t v[3],
                               SLongTextureHandle* texture, int value);
    // createBodyPart: a new body-part actor at the position and angles, thrown by the velocity (none: a
    // random throw), lit like owner; null when none was made. Stand-in: none is made.
    CVantorActor* (*createBodyPart)(const CVector& position, const CVector& angles, const CVector* velocity,
                                    CVantorActor* owner);
    // CBodyPart::setCounts: resizes the actor's mesh lists to the totals, keeping what they hold.
    void (*bodyPartSetCounts)(CVantorActor* part, int vertexCount, int triCount);
    SBodyPartMesh (*bodyPartMesh)(CVantorActor* part);
    // CBodyPart::findOrAddTexture: the index of the named texture in the actor's list.
    int (*bodyPartFindOrAddTexture)(CVantorActor* part, const char* name);
    // CBodyPart::setupMesh.
    void (*bodyPartSetupMesh)(CVantorActor* part);
};

extern SSkinnedModelSeam gSkinnedModelSeam;
const SSkinnedModelSeam& defaultSkinnedModelSeam();
// Shards the stand-in was handed (a count, no effect is made).
extern int glassShardsDropped;
