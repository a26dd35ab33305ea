/*
 * Defines the plug-in's global settings and answers its calls without a plug-in. The wrappers
 * return 0 and leave their arguments unread, so vertices and textures passed in stay unchanged.
 * Loading fails and also clears gUseDirect3D, so a caller that had the setting on finds it off
 * afterwards.
 */
#include "core/seams/renderer_plugin_seam.h"

int gAccelerated = 0;
int gUseDirect3D = 0;
uint32_t gClearDepth = 0x10000;

int loadRendererDLL(platform::Window*) {
    gUseDirect3D = 0;
    return 0;
}
// The loader above acquires nothing, so there is nothing to release.
void killRendererDLL() {}
int apiSetVideoMode(int, int, int) {
    return 0;
}
int apiRestoreVideoMode() {
    return 0;
}
int apiToggle(int) {
    return 0;
}
int apiSetColorTable16(const uint8_t*, const uint16_t*) {
    return 0;
}
int apiClear() {
    return 0;
}
int apiClearZBox(int, int, int, int) {
    return 0;
}
int apiSetFogColor(int, int, int) {
    return 0;
}
int apiDrawPolygon(int, SRenderVertex*, uint32_t) {
    return 0;
}
int apiDrawPolygon2(int, SRenderVertex**, uint32_t) {
    return 0;
}
int apiDrawPolyList(SRenderVertex*, const void* const*, int, uint32_t) {
    return 0;
}
int apiDrawPolyList2(SRenderVertex*, const void* const*, int, uint32_t) {
    return 0;
}
int apiSelectTexture(const void*, int, const uint8_t*, const uint8_t*, const uint8_t*) {
    return 0;
}
int apiUpdateTexture(const void*, int, const uint8_t*, const uint8_t*, const uint8_t*) {
    return 0;
}
int apiSelectTextureBGRA(const void*, int, const uint32_t*) {
    return 0;
}
int apiUpdateTextureBGRA(const void*, int, const uint32_t*) {
    return 0;
}
int apiSelectTextureByHandle(int, int) {
    return 0;
}
int apiResetTextureCache() {
    return 0;
}
