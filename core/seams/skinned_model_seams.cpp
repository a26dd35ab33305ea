/*
 * Lights and draws packed-triangle models through a replaceable table of function pointers.
 * Lighting derives a normal for each vertex from the triangles around it and passes it to
 * lightGlobalVertex, while drawing and glass shards are forwarded unchanged. The vertices must
 * already be transformed when lighting runs, and its sums live in one static array, so two calls
 * must not overlap.
 */
#include "core/seams/skinned_model_seams.h"

#include "core/fire/fire.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"

#include <cmath>

namespace {

// Normals summed per vertex from the faces that use it (no allocation per call).
float gNormalSums[GLOBAL_VERTEX_COUNT][3];

void standInLight(int vertexCount, int triCount, const SPackedTri* tris, const int32_t (*points)[3]) {
    if (vertexCount > GLOBAL_VERTEX_COUNT) vertexCount = GLOBAL_VERTEX_COUNT;
    // The array keeps the last call's sums, so the slots in use are cleared first.
    for (int i = 0; i < vertexCount; ++i)
        gNormalSums[i][0] = gNormalSums[i][1] = gNormalSums[i][2] = 0.0f;
    for (int t = 0; t < triCount; ++t) {
        const SPackedTri& tri = tris[t];
        // A triangle with a corner past the count, which may have been cut above, is left out
        // whole, so no point or sum beyond it is touched.
        if (tri.index[0] >= vertexCount || tri.index[1] >= vertexCount || tri.index[2] >= vertexCount)
            continue;
        const int32_t* p0 = points[tri.index[0]];
        const int32_t* p1 = points[tri.index[1]];
        const int32_t* p2 = points[tri.index[2]];
        const CVector a(float(p1[0] - p0[0]), float(p1[1] - p0[1]), float(p1[2] - p0[2]));
        const CVector b(float(p2[0] - p1[0]), float(p2[1] - p1[1]), float(p2[2] - p1[2]));
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger faces weigh more in a shared vertex. Corners (0,0,0), (1,0,0), (0,1,0) give a =
        // (1,0,0), b = (-1,1,0) and n = (0,0,1).
        const CVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        for (int c = 0; c < 3; ++c) {
            gNormalSums[tri.index[c]][0] += n.x;
            gNormalSums[tri.index[c]][1] += n.y;
            gNormalSums[tri.index[c]][2] += n.z;
        }
    }
    for (int i = 0; i < vertexCount; ++i) {
        const float* s = gNormalSums[i];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        int32_t normal[3] = {0, 0, 0};
        // A vertex without faces, or whose face normals cancel out, keeps a zero normal; dividing
        // by its length would be a division by zero.
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k)
                normal[k] = static_cast<int32_t>(s[k] / length * 65535.0f);
        lightGlobalVertex(i, normal);
    }
}

void standInDraw(const SPackedTri* tris, int count, int32_t renderMode) {
    gRenderer->vantorGZFacetList(tris, count, renderMode);
}

void shard(const CVector* corners, const int32_t* u, const int32_t* v, SLongTextureHandle* texture,
           int value) {
    spawnGlassParticle(corners, u, v, texture, value);
}

const SSkinnedModelSeam kDefault = {standInLight, standInDraw, shard};

} // namespace

SSkinnedModelSeam gSkinnedModelSeam = kDefault;

const SSkinnedModelSeam& defaultSkinnedModelSeam() {
    return kDefault;
}
