// Seam: the services skinned models draw and break through: the set's vertex lighting and packed-triangle
// drawing (stand-ins until the set at play lands) and glass shards (the effect pools). Every call goes
// through one table; tests install recorders. Main thread only.
#pragma once

#include "core/math/vector.h"
#include "engine/2d/display_list.h"

#include <cstdint>

struct SSkinnedModelSeam {
    // CVantorSet::lightVerticies over packed triangles (mode -3, no colour): lights the first vertexCount
    // entries of gRenderVertices, just transformed from points (1/256 units, object space). Stand-in: a
    // fixed ambient and sun through the fixed-point vertex lighting, on normals summed from the faces.
    void (*lightVertices)(int vertexCount, int triCount, const SPackedTri* tris, const int32_t (*points)[3]);
    // CVantorSet::drawGZFacetList. Stand-in: the renderer's packed-triangle list.
    void (*drawGZFacetList)(const SPackedTri* tris, int count, int32_t renderMode);
    // spawnGlassParticle: one shard with world corners, 16.16 u and v, its texture and its opacity; by
    // default the effect pools' glass shards.
    void (*spawnGlassParticle)(const CVector corners[3], const int32_t u[3], const int32_t v[3],
                               SLongTextureHandle* texture, int value);
};

extern SSkinnedModelSeam gSkinnedModelSeam;
const SSkinnedModelSeam& defaultSkinnedModelSeam();
