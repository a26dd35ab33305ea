// SRenderVertex, the 48-byte record of the renderer's vertex table, as the fixed-point layer reads
// and writes it (camera-space position, projection, attribute words).
#pragma once

#include <cstdint>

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
