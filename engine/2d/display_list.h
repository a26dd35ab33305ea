// The shared vocabulary of the 3D pipeline: RURU display-list records (each begins with a 32-bit
// opcode), polygon, face and texture records, the packed triangle, the 48-byte transformed vertex with
// the global vertex array, and the per-polygon control words RenderMode and DepthMode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fixed/render_vertex.h"

// Polygon records begin with these 24 bytes; a plane of four zero words is never back-face culled.
struct SPolyPrefix {
    int32_t opcode;
    int32_t count;     // vertex count n
    int32_t normal[3]; // unit normal x 65535
    int32_t distance;  // scaled normal dotted with the first vertex
};

// The prefix followed by n vertex indices into gRenderVertices (24 + 4n bytes).
struct SPolyRecord : SPolyPrefix {
    int32_t* indices() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* indices() const { return reinterpret_cast<const int32_t*>(this + 1); }
};

struct SFaceVertex {
    int32_t index;
    int32_t u, v; // 16.16, 256.0 spans the texture once
};

// The prefix followed by n (vertex index, u, v) triples (24 + 12n bytes).
struct SFaceRecord : SPolyPrefix {
    SFaceVertex* vertices() { return reinterpret_cast<SFaceVertex*>(this + 1); }
    const SFaceVertex* vertices() const { return reinterpret_cast<const SFaceVertex*>(this + 1); }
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

struct SPackedTri {
    uint16_t index[3];
    uint16_t u[3]; // 8.8
    uint16_t v[3];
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

static_assert(sizeof(SPolyPrefix) == 24);
static_assert(sizeof(STextureHandle) == 24);
static_assert(sizeof(SLongTextureHandle) == 72);
static_assert(sizeof(SPackedTri) == 18);
static_assert(sizeof(SRenderVertex) == 48);
static_assert(sizeof(SAnimatedTextureRecord) == 28);
static_assert(sizeof(SKeyFrameRecord) == 344);

constexpr int GLOBAL_VERTEX_COUNT = 20000;
constexpr int kFirstScratchVertex = 19968;
extern SRenderVertex gRenderVertices[GLOBAL_VERTEX_COUNT];

using RenderMode = uint32_t;
constexpr RenderMode RM_TEXTURE = 0x001;
constexpr RenderMode RM_TRANSLUCENT = 0x002;
constexpr RenderMode RM_GOURAUD = 0x004;
constexpr RenderMode RM_FOG = 0x008;
constexpr RenderMode RM_FLAT_SHADE = 0x010;
constexpr RenderMode RM_BLEND = 0x020;
constexpr RenderMode RM_Z_TEST = 0x040;
constexpr RenderMode RM_Z_WRITE = 0x080;
constexpr RenderMode RM_VERTEX_ALPHA = 0x100;
constexpr RenderMode RM_VERTEX_RGB = 0x200;
constexpr RenderMode kStandardRenderMode = 0x2CD; // textured, Gouraud, fog, depth test and write, colour

enum DepthMode : int32_t {
    DM_NONE = 0,
    DM_RECIPROCAL = 1,
    DM_NEAREST = 2,
    DM_PRESCALED = 3,
    DM_PLAIN = 4,
    DM_NEAREST_PERSPECTIVE = 5,
    DM_VERTEX_RECIPROCAL = 6,
};

extern RenderMode gRenderMode;
extern int32_t gDepthMode;

// Trivial rejection: the AND of the vertices' screen-x words has the top bit and an outcode in common.
bool isPolygonTriviallyRejected(const SRenderVertex* const* vertices, int count);

// The size in bytes of the record at the address, from its opcode (and its one count field); fatal
// "RURUSize: Bad type : %d" for an opcode without a size rule, and "RURUSize: Bad count : %d (type
// %d)" for a negative count or one that makes the size pass 32 bits.
int RURUSize(const void* record);
