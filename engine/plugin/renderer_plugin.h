// The engine's side of the renderer plug-in: choosing and loading the library named by the "Graphics"
// settings, checking its information block, binding its entry points, the init block it keeps, the one
// flag gAccelerated that sends drawing to it, entering and leaving its video mode, lending its frame
// to the software drawing code, and one thin wrapper per entry point. Every wrapper does nothing and
// returns 0 while the plug-in is not active. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ini/settings.h" // useDirect3D, useAGPFlag, rendererDLLPath
#include "plugins/renderer_api.h"
#include "wincore/display/frame_buffer.h" // gAccelerated

namespace platform {
struct Window;
}
struct SRenderVertex;

extern int gApiLoaded;       // entry points bound and APIDLLinit called
extern int gApiBindFailed;   // a required entry point was missing during the current binding
extern int gApiCard;         // index of the 3D card to select
extern int gApiBitsPerPixel; // bits per pixel of the plug-in's video mode
extern int gApiFrameDrawn;   // the software drew into the plug-in's frame since the last present
extern int gApiSavedBitsPerPixel;
extern int gApiFogColor[3];
extern int gApiModeXBits;
extern uint32_t gClearDepth; // the depth of apiFillClipWindow's vertices
extern int32_t gPluginWord, gPluginWord2, gPlugin3DWord;
extern int32_t gMini3DPluginFlag; // the mini-3D layer may use the plug-in's float pipeline
extern void* gApiModule;

// The 73 entry-point slots in table order, each null when unbound.
struct SApiDllTable {
#define MORVALE_RENDERER_SLOT(name, required, result, args) PFN_##name name;
    MORVALE_RENDERER_ENTRIES(MORVALE_RENDERER_SLOT)
#undef MORVALE_RENDERER_SLOT
};
extern SApiDllTable gApiTable;
constexpr int kApiEntryCount = 73;
constexpr int kApiRequiredCount = 33;
extern SApiDllInitBlock gApiInitBlock;
// The host record the window handle of APIDLLinit points to; its present shows a frame in the window.
extern SApiHost gApiHost;

// The full path of the library a "rendererDLLPath" value names: a bare file name in the program
// directory, its ".dll" ending (any case) read as ".so". Empty for a refused name (empty, over 250
// characters, a separator, a drive or "..").
std::string rendererLibraryPath(const char* name);

void makeExpectedApiDllInfo(SApiDllInfo* info);
int checkApiDllInfo(const SApiDllInfo* got, const SApiDllInfo* expected);

int loadRendererDLL(platform::Window* window);
// What the last load did: the library and GL renderer loaded, or why the program draws in software.
const char* rendererStatus();
int probeRendererDLL();
int killRendererDLL();
int unloadRendererDLL();
int isRendererLoaded();
int setRendererDLL(const char* name, int card);
int setRendererDLLFromChoice(const uint8_t* choice, int card);
const char* getRendererDLL(int* card);
// The Graphic Options line for a "rendererDLLPath" value, before translation.
const char* rendererApiLine(const char* name);

void* loadDynamicLibrary(const char* path);
void* findLibrarySymbol(void* module, const char* name);
void freeDynamicLibrary(void* module);

int apiSetVideoMode(int width, int height, int bitsPerPixel);
int apiRestoreVideoMode();
int apiSetColorTable();
int apiSetColorTable16(const uint8_t* palette, const uint16_t* colorTable16);
int apiLockFrame();
int apiUnlockFrame(int release);
int apiToggle(int drawn);
int apiBeginScene();
int apiEndScene();
int apiLockHoldBuffer();
int apiUnlockHoldBuffer();

int apiDrawPolygon(int count, SRenderVertex* vertices, uint32_t renderMode);
int apiDrawPolygon2(int count, SRenderVertex** vertices, uint32_t renderMode);
int apiClear();
int apiClearZBuffer();
int apiClearZBox(int x0, int x1, int y0, int y1);
int apiSync();
int apiMasterZBuffer(int flag);
int apiRestoreZBuffer(int a, int x0, int y0, int x1, int y1);
int apiGetTextureInfo(int side);
int apiGetDisplayContext();
int apiReleaseDisplayContext();
int apiSetMipMapLevel(int level);
int apiAddParticle(int a, int b);
int apiFlushParticleList();
int apiAdd3dLine(int a, int b, int c);
int apiFlushLineList();
// Texture calls; handle is the caller's texture reference.
int apiSelectTexture(const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                     const uint8_t* opacity);
int apiUpdateTexture(const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                     const uint8_t* opacity);
int apiSelectTexturePalette(const void* handle, const uint8_t* palette);
int apiUpdateTexturePalette(const void* handle, const uint8_t* palette);
int apiSelectTextureBGRA(const void* handle, int side, const uint32_t* pixels32);
int apiUpdateTextureBGRA(const void* handle, int side, const uint32_t* pixels32);
int apiGetTextureHandle(const void* handle);
int apiSelectTextureByHandle(int pluginHandle, int flag);
int apiResetTextureCache();

int apiGetVideoMemory(uint32_t* total, uint32_t* free, uint32_t* other);
int apiBuildCardList(int* count, uintptr_t* unread, const char** names, uint32_t* vendorIds,
                     uint32_t* deviceIds);
int apiSelectCard(int index);
int apiLockTexture(int a);
int apiUnlockTexture();

int apiSetVideoModeX(int a, int b, int bitsPerPixel, int d);
int apiRestoreVideoModeX();
int apiLockFrameX();
int apiUnlockFrameX();
int apiToggleX();

// Face lists: SFaceRecord pointers, SPackedTri pointers, 16-bit index triples.
int apiDrawPolyList(SRenderVertex* base, const void* faces, int count, uint32_t renderMode);
int apiDrawPolyList2(SRenderVertex* base, const void* faces, int count, uint32_t renderMode);
int apiDrawPolyList3(SRenderVertex* base, const void* faces, int count, uint32_t renderMode);
int apiFillClipWindow(uint32_t color);
int apiSetFogColor(int red, int green, int blue);
int apiSetFogColorIndex(int index);
