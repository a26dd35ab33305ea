// The renderer's vertex table of SRenderVertex records (defined at the renderer plug-ins' boundary, which
// shares them), the clip words the fixed-point layer writes into them, and the render mode word of the
// polygon being drawn.
#pragma once

#include <cstdint>

#include "plugins/renderer_api.h"

// Clip-word bits.
constexpr uint32_t kClipOutside = 0x80000000u;
constexpr uint32_t kClipRight = 1;   // x > z
constexpr uint32_t kClipLeft = 2;    // x < -z
constexpr uint32_t kClipBottom = 4;  // y > z
constexpr uint32_t kClipTop = 8;     // y < -z
constexpr uint32_t kClipBehind = 16; // z <= 0

inline bool isOutside(const SRenderVertex& v) {
    return (uint32_t)v.screenX & kClipOutside;
}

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
extern RenderMode gRenderMode;
