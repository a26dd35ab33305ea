// The boundary between the engine and a renderer plug-in library: the information block the library
// fills, the init block of engine-state addresses it keeps, the host record the window handle of
// APIDLLinit points to, the vertex and display-list records the polygon entry points read, and the entry
// points the loader binds by name (in the loader's table order). Both sides include this header alone;
// plain records only, pointer-size words where an address is kept.
#pragma once

#include <cstddef>
#include <cstdint>

// The renderer's 48-byte vertex record, the host's vertex table as the polygon entry points receive it.
struct SRenderVertex {
    int32_t x, y, z;  // camera space, 1/256 units
    int32_t inverseZ; // 0x7FFFFFFF / z once projected
    // Screen position (16.16). While bit 31 of screenX is set the vertex lies outside the view and
    // screenX is its clip word instead: the low bits give the reasons (kClip...).
    int32_t screenX, screenY;
    int32_t u, v;
    int32_t shade, green, blue, fog; // shade doubles as red; fog doubles as the opacity (RM_VERTEX_ALPHA)
};
static_assert(sizeof(SRenderVertex) == 48, "the vertex record is 48 bytes");

// The display-list records the face-list entry points read. Polygon records begin with these 24 bytes; a
// plane of four zero words is never back-face culled.
struct SPolyPrefix {
    int32_t opcode;
    int32_t count;     // vertex count n
    int32_t normal[3]; // unit normal x 65535
    int32_t distance;  // scaled normal dotted with the first vertex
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

struct SPackedTri {
    uint16_t index[3];
    uint16_t u[3]; // 8.8
    uint16_t v[3];
};
static_assert(sizeof(SPolyPrefix) == 24);
static_assert(sizeof(SPackedTri) == 18);

// The version of this boundary, in SApiHost::version. A library refuses a host it does not know.
constexpr uint32_t kRendererApiVersion = 1;

// Filled by APIDLLInformation; laid out byte for byte (little-endian), 7624 bytes.
struct SApiDllInfo {
    char description[256];
    char id[256];          // zero-terminated
    uint16_t version;      // accepted from 0x0100 to 0x01FF
    uint16_t version2;     // not compared
    uint16_t kind;         // 1, or 0xFFFF for any kind
    uint16_t unused;       // not examined
    uint32_t capabilities; // bit 0 required
    uint32_t reservedCount;
    uint32_t reserved[16];
    uint8_t rest[7032];
};
static_assert(sizeof(SApiDllInfo) == 7624);
static_assert(offsetof(SApiDllInfo, version) == 512 && offsetof(SApiDllInfo, capabilities) == 520 &&
              offsetof(SApiDllInfo, reserved) == 528 && offsetof(SApiDllInfo, rest) == 592);

// 36 pointer-size words; every address stays valid for the program's life. Word indices:
enum EApiInitWord : int {
    kInitRedShift = 0, // then red divisor, red scale bits, the same for green (3..5) and blue (6..8)
    kInitBlendMode = 9,
    kInitFlatShade = 10,
    kInitGlobalOpacity = 11,
    kInitColor = 12,
    kInitClipLeft = 13, // then top, right, bottom (14..16)
    kInitPluginTextureWord = 17,
    kInitTextureSide = 18,
    kInitTextureSideLog2 = 19,
    kInitClearDepth = 20,
    kInitConstantOne = 21,
    kInitConstant64 = 22,
    kInitPluginWord = 23,
    kInitMini3DFlag = 24,
    kInitUseAGPFlag = 25,
    kInitInvertedDepth = 26,
    kInitPlugin3DWord = 27,
    kInitVertexSize = 28, // 48, then the six further record sizes 44, 12, 32, 40, 36, 44 (29..34)
    kInitPluginWord2 = 35,
    kInitWordCount = 36,
};
struct SApiDllInitBlock {
    uintptr_t words[kInitWordCount];
};
static_assert(sizeof(SApiDllInitBlock) == 36 * sizeof(void*));

// What the host lends the library: the window handle given to APIDLLinit points at this record.
struct SApiHost {
    uint32_t version; // kRendererApiVersion
    // Shows a finished frame in the window: width x height pixels of bitsPerPixel (16 or 32), rows
    // `pitch` bytes apart, top row first. Returns 1 when shown.
    int (*present)(SApiHost* host, const void* pixels, int width, int height, int pitch, int bitsPerPixel);
    void* context; // the host's own
};

// The screen-space vertex of the APIDLLpolyList...TL and line/dot ...TL lists (32 bytes): pixel position
// (samples at whole pixel positions), depth and its reciprocal, 0xAARRGGBB colour, specular, texture
// position.
struct SApiScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(SApiScreenVertex) == 32);

// The mini-3D layer's 64-byte clip vertex, as APIDLLpolyListTL receives it: camera position and 1/z,
// clip flags, pixel position, texture position, colour channels and fog from 0 to 1.
struct SApiClipVertex {
    float x, y, z, rhw;
    uint32_t flags;
    float screenX, screenY;
    float u, v;
    float blue, green, red, alpha, fog;
    uint32_t spare[2];
};
static_assert(sizeof(SApiClipVertex) == 64);

// The entry points in the loader's table order (after APIDLLInformation): name, required (1) or
// optional (0), result, argument list.
#define MORVALE_RENDERER_ENTRIES(X)                                                                          \
    X(APIDLLinit, 1, int, (SApiHost * host, SApiDllInitBlock * block))                                       \
    X(APIDLLkill, 1, int, (void))                                                                            \
    X(APIDLLtoggle, 1, int, (void))                                                                          \
    X(APIDLLsetVideoMode, 1, int, (int width, int height, int bitsPerPixel))                                 \
    X(APIDLLsetVideoMode2, 1, int, (int width, int height, int bitsPerPixel, uint8_t** rows))                \
    X(APIDLLrestoreVideoMode, 1, int, (void))                                                                \
    X(APIDLLbeginScene, 1, int, (void))                                                                      \
    X(APIDLLendScene, 1, int, (void))                                                                        \
    X(APIDLLlockFrame, 1, int, (void))                                                                       \
    X(APIDLLunlockFrame, 1, int, (void))                                                                     \
    X(APIDLLselectTexture, 1, int,                                                                           \
      (const void* handle, int side, const uint8_t* pixels, const uint8_t* palette, const uint8_t* opacity)) \
    X(APIDLLupdateTexture, 1, int,                                                                           \
      (const void* handle, int side, const uint8_t* pixels, const uint8_t* palette, const uint8_t* opacity)) \
    X(APIDLLselectTextureBGRA, 0, int, (const void* handle, int side, const uint32_t* pixels))               \
    X(APIDLLupdateTextureBGRA, 0, int, (const void* handle, int side, const uint32_t* pixels))               \
    X(APIDLLsetMipMapLevel, 1, int, (int level))                                                             \
    X(APIDLLdrawPolygon, 1, int, (SRenderVertex * vertices, int count, uint32_t renderMode))                 \
    X(APIDLLdrawPolygon2, 1, int, (SRenderVertex * *vertices, int count, uint32_t renderMode))               \
    X(APIDLLdrawPolyList, 0, int, (SRenderVertex * base, const void* faces, int count, uint32_t renderMode)) \
    X(APIDLLdrawPolyList2, 0, int,                                                                           \
      (SRenderVertex * base, const void* faces, int count, uint32_t renderMode))                             \
    X(APIDLLdrawPolyList3, 0, int,                                                                           \
      (SRenderVertex * base, const void* faces, int count, uint32_t renderMode))                             \
    X(APIDLLaddParticle, 1, int, (int a, int b))                                                             \
    X(APIDLLflushParticleList, 1, int, (void))                                                               \
    X(APIDLLadd3dLine, 1, int, (int a, int b, int c))                                                        \
    X(APIDLLflushLineList, 1, int, (void))                                                                   \
    X(APIDLLclear, 1, int, (void))                                                                           \
    X(APIDLLsetFogColor, 1, int, (int red, int green, int blue))                                             \
    X(APIDLLsync, 1, int, (void))                                                                            \
    X(APIDLLclearZBuffer, 1, int, (void))                                                                    \
    X(APIDLLclearZBox, 1, int, (int x0, int x1, int y0, int y1))                                             \
    X(APIDLLsetColorTable16, 1, int, (const uint8_t* palette, const uint16_t* colorTable16))                 \
    X(APIDLLGetDisplayContext, 1, int, (void))                                                               \
    X(APIDLLReleaseDisplayContext, 1, int, (void))                                                           \
    X(APIDLLmasterZBuffer, 1, int, (int flag))                                                               \
    X(APIDLLrestoreZBuffer, 1, int, (int a, int x0, int y0, int x1, int y1))                                 \
    X(APIDLLgetVideoMemory, 1, int, (uint32_t * total, uint32_t * free, uint32_t * other))                   \
    X(APIDLLselectCard, 1, int, (int index))                                                                 \
    X(APIDLLbuildCardList, 1, int,                                                                           \
      (int* count, uintptr_t* unread, const char** names, uint32_t* vendorIds, uint32_t* deviceIds))         \
    X(APIDLLlockHoldBuffer, 0, int, (void))                                                                  \
    X(APIDLLunlockHoldBuffer, 0, int, (void))                                                                \
    X(APIDLLlockTexture, 0, int, (int a))                                                                    \
    X(APIDLLunlockTexture, 0, int, (void))                                                                   \
    X(APIDLLgetTextureInfo, 1, int, (int side))                                                              \
    X(APIDLLsetVideoModeX, 0, int, (int a, int b, int bitsPerPixel, int d))                                  \
    X(APIDLLrestoreVideoModeX, 0, int, (void))                                                               \
    X(APIDLLlockFrameX, 0, int, (void))                                                                      \
    X(APIDLLunlockFrameX, 0, int, (void))                                                                    \
    X(APIDLLtoggleX, 0, int, (void))                                                                         \
    X(APIDLLsetViewport, 0, int, (float x0, float y0, float x1, float y1, float zNear, float zFar))          \
    X(APIDLLsetLightConstants, 0, int, (float a, float b, float c, float opacity))                           \
    X(APIDLLsetLightVector, 0, int, (const float* direction, float intensity))                               \
    X(APIDLLsetAmbientLight, 0, int, (float level))                                                          \
    X(APIDLLsetTransform, 0, int, (const float* matrix, float scaleX, float scaleY))                         \
    X(APIDLLpolyList, 0, int,                                                                                \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyList2, 0, int,                                                                               \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyListL, 0, int,                                                                               \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyListD3DL, 0, int,                                                                            \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyListD3DL2, 0, int,                                                                           \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyListD3DTL, 0, int,                                                                           \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLpolyListTL, 0, int,                                                                              \
      (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t renderMode))        \
    X(APIDLLdotListD3DL, 0, int, (const void* vertices, int count, uint32_t renderMode))                     \
    X(APIDLLdotListD3DTL, 0, int, (const void* vertices, int count, uint32_t renderMode))                    \
    X(APIDLLlineListD3DL, 0, int, (const void* vertices, int count, uint32_t renderMode))                    \
    X(APIDLLlineListD3DTL, 0, int, (const void* vertices, int count, uint32_t renderMode))                   \
    X(APIDLLgetTextureHandle, 0, int, (const void* handle))                                                  \
    X(APIDLLselectTextureByHandle, 0, int, (int handle, int flag))                                           \
    X(APIDLLresetTextureCache, 0, int, (void))                                                               \
    X(APIDLLenableCulling, 0, int, (int on))                                                                 \
    X(APIDLLenableClipping, 0, int, (int on))                                                                \
    X(APIDLLsetTextureClamp, 0, int, (int a, int b))                                                         \
    X(APIDLLsetFog, 0, int, (float red, float green, float blue, float start, float end))                    \
    X(APIDLLresetDynamicLight, 0, int, (void))                                                               \
    X(APIDLLaddDynamicLight, 0, int,                                                                         \
      (const float* position, const float* direction, float range, float angle, float red, float green,      \
       float blue))                                                                                          \
    X(APIDLLdynamicLightHint, 0, int, (const uint8_t* flags))

// Entry point types (PFN_APIDLLinit, ...) and the library's declarations.
typedef int (*PFN_APIDLLInformation)(void* module, SApiDllInfo* info);
#define MORVALE_RENDERER_TYPEDEF(name, required, result, args) typedef result(*PFN_##name) args;
MORVALE_RENDERER_ENTRIES(MORVALE_RENDERER_TYPEDEF)
#undef MORVALE_RENDERER_TYPEDEF

extern "C" {
int APIDLLInformation(void* module, SApiDllInfo* info);
#define MORVALE_RENDERER_DECLARE(name, required, result, args) result name args;
MORVALE_RENDERER_ENTRIES(MORVALE_RENDERER_DECLARE)
#undef MORVALE_RENDERER_DECLARE
}
