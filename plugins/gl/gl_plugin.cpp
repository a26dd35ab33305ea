// The OpenGL renderer plug-in's entry points: each forwards to the one renderer APIDLLinit made.
// Entries the engine binds but never calls accept and do nothing; world-space lists are not offered,
// so the engine's own pipeline sends their triangles through APIDLLdrawPolygon.
#include <cstdio>
#include <cstring>

#include "plugins/gl/gl_renderer.h"
#include "plugins/renderer_api.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the library is built with hidden symbols.
#define EXPORTED extern "C" __attribute__((visibility("default")))

using glplugin::CGlRenderer;

namespace {
// Null before APIDLLinit, after a failed one and after APIDLLkill, so entries that use it test it
// first.
CGlRenderer* gRenderer = nullptr;
}

// Needs no renderer, so it can be asked before APIDLLinit. Clearing the whole block first makes
// the fields not set here read as 0.
EXPORTED int APIDLLInformation(void*, SApiDllInfo* info) {
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->description, sizeof info->description, "OpenGL 3.3 renderer");
    std::snprintf(info->id, sizeof info->id, "morvale-gl");
    info->version = 0x0100;
    info->kind = 1;
    info->capabilities = 1;
    info->reservedCount = 16;
    return 1;
}

// Starts the renderer, replacing an earlier one. The renderer keeps both pointers for later
// presents and colour settings, so host and block must outlive it. Answers 0 when the host is
// null, its API version differs or no OpenGL context can be made.
EXPORTED int APIDLLinit(SApiHost* host, SApiDllInitBlock* block) {
    // Destroying the old renderer shuts down its context and joins its thread before the new one
    // starts; on a first call the pointer is null and this does nothing.
    delete gRenderer;
    gRenderer = new CGlRenderer;
    if (gRenderer->init(host, block)) return 1;
    // A renderer that failed to start still owns a running thread, which this ends. The null below
    // then makes the forwarding entries answer 0.
    delete gRenderer;
    gRenderer = nullptr;
    return 0;
}

// Answers 1 even when there is no renderer, so it may be called twice. Name pointers handed out
// earlier die with the renderer.
EXPORTED int APIDLLkill() {
    delete gRenderer;
    gRenderer = nullptr;
    return 1;
}

// Every other entry answers 0 until APIDLLinit made the renderer.
#define GL_FORWARD(name, params, call)                                                                       \
    EXPORTED int name params {                                                                               \
        return gRenderer ? gRenderer->call : 0;                                                              \
    }

// Unnamed parameters are accepted and dropped. Select and update entries differ only in the last
// flag: false reuses a copy already held for the same pixels, palette and side, true uploads
// again, so texels changed in place need the update entry. The full depth clear covers columns 0
// to 4095 and rows 0 to 1199, both ends included, which matches the largest frame setVideoMode
// accepts. The three face lists differ by their last number: polygon records, packed triangles,
// index triples.
GL_FORWARD(APIDLLsetVideoMode2, (int width, int height, int bits, uint8_t** rows),
           setVideoMode(width, height, bits, rows))
GL_FORWARD(APIDLLlockFrame, (), lockFrame())
GL_FORWARD(APIDLLunlockFrame, (), unlockFrame())
GL_FORWARD(APIDLLlockHoldBuffer, (), lockHoldBuffer())
GL_FORWARD(APIDLLunlockHoldBuffer, (), unlockHoldBuffer())
GL_FORWARD(APIDLLtoggle, (), toggle())
GL_FORWARD(APIDLLclear, (), clear())
GL_FORWARD(APIDLLclearZBuffer, (), clearZBox(0, 4095, 0, 1199))
GL_FORWARD(APIDLLclearZBox, (int x0, int x1, int y0, int y1), clearZBox(x0, x1, y0, y1))
GL_FORWARD(APIDLLmasterZBuffer, (int), masterZBuffer())
GL_FORWARD(APIDLLrestoreZBuffer, (int, int x0, int y0, int x1, int y1), restoreZBuffer(x0, y0, x1, y1))
GL_FORWARD(APIDLLsetFogColor, (int red, int green, int blue), setFogColor(red, green, blue))
GL_FORWARD(APIDLLsetFog, (float red, float green, float blue, float, float), setFog(red, green, blue))
GL_FORWARD(APIDLLselectTexture,
           (const void* handle, int side, const uint8_t* pixels, const uint8_t* palette,
            const uint8_t* opacity),
           selectTexture(handle, side, pixels, palette, opacity, false))
GL_FORWARD(APIDLLupdateTexture,
           (const void* handle, int side, const uint8_t* pixels, const uint8_t* palette,
            const uint8_t* opacity),
           selectTexture(handle, side, pixels, palette, opacity, true))
GL_FORWARD(APIDLLselectTextureBGRA, (const void* handle, int side, const uint32_t* pixels),
           selectTextureBGRA(handle, side, pixels, false))
GL_FORWARD(APIDLLupdateTextureBGRA, (const void* handle, int side, const uint32_t* pixels),
           selectTextureBGRA(handle, side, pixels, true))
GL_FORWARD(APIDLLgetTextureInfo, (int side), textureCount(side))
GL_FORWARD(APIDLLgetTextureHandle, (const void* handle), textureHandle(handle))
GL_FORWARD(APIDLLselectTextureByHandle, (int handle, int), selectTextureByHandle(handle))
GL_FORWARD(APIDLLresetTextureCache, (), resetTextureCache())
GL_FORWARD(APIDLLsetTextureClamp, (int on, int), setTextureClamp(on))
GL_FORWARD(APIDLLdrawPolygon2, (SRenderVertex * *vertices, int count, uint32_t mode),
           drawPolygon(vertices, count, mode))
GL_FORWARD(APIDLLdrawPolyList, (SRenderVertex * base, const void* faces, int count, uint32_t mode),
           drawFaceList(base, faces, count, mode, 0))
GL_FORWARD(APIDLLdrawPolyList2, (SRenderVertex * base, const void* faces, int count, uint32_t mode),
           drawFaceList(base, faces, count, mode, 1))
GL_FORWARD(APIDLLdrawPolyList3, (SRenderVertex * base, const void* faces, int count, uint32_t mode),
           drawFaceList(base, faces, count, mode, 2))
GL_FORWARD(APIDLLpolyListD3DTL,
           (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t mode),
           drawScreenList(static_cast<const SApiScreenVertex*>(vertices), count, indices, triangles, mode))
GL_FORWARD(APIDLLpolyListTL,
           (const void* vertices, int count, const uint16_t* indices, int triangles, uint32_t mode),
           drawClipList(static_cast<const SApiClipVertex*>(vertices), count, indices, triangles, mode))
GL_FORWARD(APIDLLlineListD3DTL, (const void* vertices, int count, uint32_t mode),
           drawScreenLines(static_cast<const SApiScreenVertex*>(vertices), count, mode, false))
GL_FORWARD(APIDLLdotListD3DTL, (const void* vertices, int count, uint32_t mode),
           drawScreenLines(static_cast<const SApiScreenVertex*>(vertices), count, mode, true))
#undef GL_FORWARD

EXPORTED int APIDLLdrawPolygon(SRenderVertex* vertices, int count, uint32_t mode) {
    // The upper bound is the size of the pointer array below; a larger polygon is refused whole,
    // not cut short.
    if (!gRenderer || count < 3 || count > 64) return 0;
    // The renderer takes an array of vertex pointers while this entry gets the vertices in a row.
    // The array may live on the stack because drawPolygon copies the vertices into its queue
    // before it returns.
    SRenderVertex* pointers[64];
    for (int i = 0; i < count; ++i)
        pointers[i] = vertices + i;
    return gRenderer->drawPolygon(pointers, count, mode);
}

// Reports a single card, and only once APIDLLinit has succeeded, since the name comes from the
// live context. Each output is optional; arrays that are passed need room for one entry.
EXPORTED int APIDLLbuildCardList(int* count, uintptr_t*, const char** names, uint32_t* vendorIds,
                                 uint32_t* deviceIds) {
    if (!gRenderer) return 0;
    if (count) *count = 1;
    // Points into the renderer's own string, so it is good only until APIDLLkill or the next
    // APIDLLinit.
    if (names) names[0] = gRenderer->rendererName().c_str();
    if (vendorIds) vendorIds[0] = 0;
    if (deviceIds) deviceIds[0] = 0;
    return 1;
}

// The GL renderer's name, for the program's log.
EXPORTED const char* zandRendererName() {
    // Without a renderer this is an empty string, not null, so it can be printed as it is.
    return gRenderer ? gRenderer->rendererName().c_str() : "";
}

// Entries the engine binds but this plug-in does not need: they accept and do nothing.
#define GL_PLUGIN_STUB(name, args)                                                                           \
    EXPORTED int name args {                                                                                 \
        return 1;                                                                                            \
    }
// These answer 1 even with no renderer, so success here does not show that one is running. The
// frame is made by APIDLLsetVideoMode2, not by this entry. Scene begin and end have nothing to do
// because queued draws are flushed by the next call that waits on the renderer's thread, such as a
// lock, clear or present.
GL_PLUGIN_STUB(APIDLLsetVideoMode, (int, int, int))
GL_PLUGIN_STUB(APIDLLbeginScene, (void))
GL_PLUGIN_STUB(APIDLLendScene, (void))
GL_PLUGIN_STUB(APIDLLsync, (void))
GL_PLUGIN_STUB(APIDLLrestoreVideoMode, (void))
GL_PLUGIN_STUB(APIDLLsetMipMapLevel, (int))
GL_PLUGIN_STUB(APIDLLaddParticle, (int, int))
GL_PLUGIN_STUB(APIDLLflushParticleList, (void))
GL_PLUGIN_STUB(APIDLLadd3dLine, (int, int, int))
GL_PLUGIN_STUB(APIDLLflushLineList, (void))
GL_PLUGIN_STUB(APIDLLsetColorTable16, (const uint8_t*, const uint16_t*))
GL_PLUGIN_STUB(APIDLLGetDisplayContext, (void))
GL_PLUGIN_STUB(APIDLLReleaseDisplayContext, (void))
GL_PLUGIN_STUB(APIDLLselectCard, (int))
#undef GL_PLUGIN_STUB

EXPORTED int APIDLLgetVideoMemory(uint32_t* total, uint32_t* free, uint32_t* other) {
    // Reports 0 for each amount asked for and still succeeds; a null output is skipped.
    if (total) *total = 0;
    if (free) *free = 0;
    if (other) *other = 0;
    return 1;
}
