// The mesh a body part carries: its own copy of the triangles cut off a skinned model (points in 1/256
// units with a normal each, three-corner faces with a texture each) and the textures they name. The
// models' hit tests fill it when they cut a part off; the morphs keep their snapshots in the same face
// record.
#pragma once

#include "engine/2d/display_list.h"
#include "engine/fixed/render_vertex.h"

#include <cstdint>

constexpr int kMaxBodyPartTextures = 10;
// The most a body part's property text may ask for (the vertex table's size; triangles to match).
constexpr int kMaxBodyPartVertices = GLOBAL_VERTEX_COUNT;
constexpr int kMaxBodyPartTriangles = 4 * GLOBAL_VERTEX_COUNT;

// A 60-byte three-corner face record.
struct STriFace : SFaceRecord {
    SFaceVertex entries[3];
};
static_assert(sizeof(STriFace) == 60);

class CBodyPartMesh {
  public:
    int32_t vertexCount = 0;
    int32_t (*vertexList)[3] = nullptr;
    int32_t (*normalList)[3] = nullptr;
    int32_t triCount = 0;
    STriFace* triList = nullptr;
    int32_t* triTextureList = nullptr;
    int32_t textureCount = 0;
    STextureHandle textureList[kMaxBodyPartTextures];

    CBodyPartMesh() = default;
    ~CBodyPartMesh() { setCounts(0, 0); }
    CBodyPartMesh(const CBodyPartMesh&) = delete;
    CBodyPartMesh& operator=(const CBodyPartMesh&) = delete;

    // Grows or shrinks the lists, keeping what fits; new points are zero and new faces zeroed three-corner
    // faces of texture 0. Both counts 0 or less free them. Fatal without memory.
    void setCounts(int vertices, int triangles);
    // The index of the named texture, added when new. Fatal beyond kMaxBodyPartTextures.
    int findOrAddTexture(const char* name);
};
