// Small inner loops many drawing routines share: the depth and window clears and the alpha-blend rows
// of palette-indexed images.
#pragma once

#include <cstdint>

#include "engine/fixed/fixed_view.h"      // transformObjectPoint, transformWorldPoint
#include "wincore/display/frame_buffer.h" // clearFrameBuffer

extern int32_t gBlendMode; // 0 alpha blending, 1 additive

void clearZBuffer();
void clearWindow(uint32_t color);
void clearZBox(int x0, int x1, int y0, int y1);
// Blends count palette-indexed pixels (colours from gTexturePalette32) with their opacity bytes and the
// overall alpha (0..0xFFFF) into a 32- or 16-bit row.
void alphaBlendRow32(uint32_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count);
void alphaBlendRow16(uint16_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count);
