// Seam: the renderer plug-in loader and its wrappers, which do not exist yet. Until they land no
// plug-in can be loaded, so the accelerated flag is never set and the display stays in software.
#pragma once

#include <cstdint>

namespace platform {
struct Window;
}
struct SRenderVertex;

extern int gAccelerated;     // set while the plug-in owns the screen; never set through this seam
extern int gUseDirect3D;     // the "useDirect3D" setting of section "Graphics"
extern uint32_t gClearDepth; // the plug-in's clear depth

// Loading always fails here (0); unloading does nothing.
int loadRendererDLL(platform::Window* window);
void killRendererDLL();
// The wrappers: each does nothing and returns 0 while no plug-in video mode is active.
int apiSetVideoMode(int width, int height, int bitsPerPixel);
int apiRestoreVideoMode();
int apiToggle(int flag);
int apiSetColorTable16(const uint8_t* palette, const uint16_t* colorTable16);
int apiClear();
int apiClearZBox(int x0, int x1, int y0, int y1);
int apiSetFogColor(int red, int green, int blue);
int apiDrawPolygon(int count, SRenderVertex* vertices, uint32_t renderMode);
int apiDrawPolygon2(int count, SRenderVertex** vertices, uint32_t renderMode);
// One batch of front-facing faces (SFaceRecord pointers) or packed triangles (SPackedTri pointers).
int apiDrawPolyList(SRenderVertex* vertices, const void* const* faces, int count, uint32_t renderMode);
int apiDrawPolyList2(SRenderVertex* vertices, const void* const* tris, int count, uint32_t renderMode);
// Texture calls; handle is the caller's texture reference. The BGRA and reset calls are optional
// exports of the plug-in.
int apiSelectTexture(const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                     const uint8_t* opacity);
int apiUpdateTexture(const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                     const uint8_t* opacity);
int apiSelectTextureBGRA(const void* handle, int side, const uint32_t* pixels32);
int apiUpdateTextureBGRA(const void* handle, int side, const uint32_t* pixels32);
int apiSelectTextureByHandle(int pluginHandle, int flag);
int apiResetTextureCache();
