// The shared vocabulary of the 3D pipeline: RURU display-list records (each begins with a 32-bit
// opcode), polygon, face and texture records, the packed triangle and the per-polygon DepthMode. The
// records a renderer plug-in reads too (polygon prefix, face record, packed triangle, the 48-byte
// vertex) are the boundary's (plugins/renderer_api.h); the vertex table and RenderMode are the
// fixed-point layer's (engine/fixed/render_vertex.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fixed/render_vertex.h"

// The prefix followed by n vertex indices into gRenderVertices (24 + 4n bytes).
struct SPolyRecord : SPolyPrefix {
    int32_t* indices() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* indices() const { return reinterpret_cast<const int32_t*>(this + 1); }
};

struct STextureHandle {
    int32_t opcode = 13;
    int32_t hint = 0; // cache slot where the texture was last found; low 16 bits used
    char name[16] = {};
};

struct SLongTextureHandle {
    int32_t opcode = 64;
    int32_t hint = 0;
    char name[64] = {};
};

// The header of an animated texture record; n texture names of 32 bytes follow (28 + 32n bytes).
struct SAnimatedTextureRecord {
    int32_t opcode; // 29
    int32_t unused;
    int32_t frameCount;
    int32_t currentFrame;
    int32_t ticksPerFrame;
    int32_t elapsedTicks;
    int32_t changed;
};

// The key-frame record as stored (344 bytes). Its model addresses are 0 in files and are opaque 32-bit
// words here; the model code keeps the models it binds elsewhere.
struct SKeyFrameRecord {
    int32_t opcode; // 32
    int32_t unused;
    int32_t keyCount; // at most 16
    int32_t ticksPerKey;
    int32_t time;
    uint32_t baseModel;
    char keyNames[16][16];
    uint32_t keyModels[16];
};

static_assert(sizeof(STextureHandle) == 24);
static_assert(sizeof(SLongTextureHandle) == 72);
static_assert(sizeof(SAnimatedTextureRecord) == 28);
static_assert(sizeof(SKeyFrameRecord) == 344);

enum DepthMode : int32_t {
    DM_NONE = 0,
    DM_RECIPROCAL = 1,
    DM_NEAREST = 2,
    DM_PRESCALED = 3,
    DM_PLAIN = 4,
    DM_NEAREST_PERSPECTIVE = 5,
    DM_VERTEX_RECIPROCAL = 6,
};

extern int32_t gDepthMode;

// Trivial rejection: the AND of the vertices' screen-x words has the top bit and an outcode in common.
bool isPolygonTriviallyRejected(const SRenderVertex* const* vertices, int count);

// The size in bytes of the record at the address, from its opcode (and its one count field); fatal
// "RURUSize: Bad type : %d" for an opcode without a size rule, and "RURUSize: Bad count : %d (type
// %d)" for a negative count or one that makes the size pass 32 bits.
int RURUSize(const void* record);
