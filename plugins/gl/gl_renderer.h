// The OpenGL renderer behind the plug-in's entry points: an OpenGL 3.3 core context through EGL's
// surfaceless platform, its own framebuffers, and one shader that draws every RenderMode bit the way the
// software spans do. Linked into the plug-in library and, statically, into tests. Callable from any one
// thread at a time; the GL work runs on a thread of the renderer's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/renderer_api.h"

struct SRenderVertex;

namespace glplugin {

class CGlRenderer {
  public:
    CGlRenderer();
    ~CGlRenderer();
    CGlRenderer(const CGlRenderer&) = delete;
    CGlRenderer& operator=(const CGlRenderer&) = delete;

    // 1 when a context came up; the host must be of this boundary's version. The block's words are
    // read at every draw (a null block reads as zeros).
    int init(SApiHost* host, SApiDllInitBlock* block);

    // Frame of width x height at 16 or 32 bits; rows is the engine's row table the lock points at the
    // lent frame.
    int setVideoMode(int width, int height, int bits, uint8_t** rows);
    int lockFrame();
    int unlockFrame();
    int lockHoldBuffer();
    int unlockHoldBuffer();
    int toggle();
    int clear();
    int clearZBox(int x0, int x1, int y0, int y1);
    int masterZBuffer();
    int restoreZBuffer(int x0, int y0, int x1, int y1);
    int setFogColor(int red, int green, int blue);
    int setFog(float red, float green, float blue);

    // Textures: 8-bit texels with a 768-byte palette and an optional opacity map, or 32-bit ARGB.
    // Select binds the copy held for these pixels (uploading it the first time); update uploads again.
    int selectTexture(const void* handle, int side, const uint8_t* pixels, const uint8_t* palette,
                      const uint8_t* opacity, bool update);
    int selectTextureBGRA(const void* handle, int side, const uint32_t* pixels, bool update);
    int textureCount(int side) const;
    int textureHandle(const void* handle) const;
    int selectTextureByHandle(int handle);
    int resetTextureCache();
    int setTextureClamp(int on);

    // The engine's polygons (16.16 screen positions, 0x7FFFFFFF / z depth) under a RenderMode.
    int drawPolygon(SRenderVertex* const* vertices, int count, uint32_t renderMode);
    int drawFaceList(SRenderVertex* base, const void* faces, int count, uint32_t renderMode, int kind);
    // The mini-3D layer's screen lists: triangles of index triples, lines of vertex pairs, dots.
    int drawScreenList(const SApiScreenVertex* vertices, int count, const uint16_t* indices, int triangles,
                       uint32_t renderMode);
    int drawClipList(const SApiClipVertex* vertices, int count, const uint16_t* indices, int triangles,
                     uint32_t renderMode);
    int drawScreenLines(const SApiScreenVertex* vertices, int count, uint32_t renderMode, bool dots);

    const std::string& rendererName() const;

  private:
    struct SImpl;
    std::unique_ptr<SImpl> impl_;
};

} // namespace glplugin
