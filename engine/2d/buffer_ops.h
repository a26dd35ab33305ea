// Small inner loops many drawing routines share: the frame and depth clears, the fixed-point point
// transforms into SRenderVertex, and the alpha-blend rows of palette-indexed images.
#pragma once

#include <cstdint>

struct SRenderVertex;

extern int32_t gBlendMode; // 0 alpha blending, 1 additive

void clearFrameBuffer();
void clearZBuffer();
void clearWindow(uint32_t color);
void clearZBox(int x0, int x1, int y0, int y1);
// point: x, y, z in world units x 256 (object space, or world space for transformWorldPoint). The
// projection is ClipWindow's. Returns the clip word, 0 when the point was projected.
uint32_t transformObjectPoint(SRenderVertex* vertex, const int32_t point[3]);
uint32_t transformWorldPoint(SRenderVertex* vertex, const int32_t point[3]);
// Blends count palette-indexed pixels (colours from gTexturePalette32) with their opacity bytes and the
// overall alpha (0..0xFFFF) into a 32- or 16-bit row.
void alphaBlendRow32(uint32_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count);
void alphaBlendRow16(uint16_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count);
