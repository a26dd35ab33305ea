// What the rasteriser and the texture cache hand the renderer plug-in while it owns the screen
// (gAccelerated): polygons and textures. The plug-in host lends it at start-up (static initialisation);
// until then each entry does nothing and answers 0, as the host's own calls do while no plug-in is active.
#pragma once

#include <cstdint>

#include "engine/fixed/render_vertex.h"

// Set in the RenderMode of the polygons the rasteriser's depth route hands on: their spans take no
// texture, shade or fog, and write the flat colour as it is (a flat-shaded polygon of the same mode
// on the general route comes out a level darker).
constexpr uint32_t RM_PLUGIN_PLAIN_FILL = 0x80000000u;

struct SRasterPlugin {
    using Polygon = int (*)(int count, SRenderVertex* vertices, uint32_t renderMode);
    using PolygonOfPointers = int (*)(int count, SRenderVertex** vertices, uint32_t renderMode);
    using Texture8 = int (*)(const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                             const uint8_t* opacity);
    using TextureBGRA = int (*)(const void* handle, int side, const uint32_t* pixels32);
    Polygon drawPolygon = [](int, SRenderVertex*, uint32_t) { return 0; };
    PolygonOfPointers drawPolygon2 = [](int, SRenderVertex**, uint32_t) { return 0; };
    Texture8 selectTexture = [](const void*, int, const uint8_t*, const uint8_t*, const uint8_t*) {
        return 0;
    };
    Texture8 updateTexture = [](const void*, int, const uint8_t*, const uint8_t*, const uint8_t*) {
        return 0;
    };
    TextureBGRA selectTextureBGRA = [](const void*, int, const uint32_t*) { return 0; };
    TextureBGRA updateTextureBGRA = [](const void*, int, const uint32_t*) { return 0; };
    int (*selectTextureByHandle)(int pluginHandle, int flag) = [](int, int) { return 0; };
    int (*resetTextureCache)() = [] { return 0; };
};
extern SRasterPlugin gRasterPlugin;
