// Immediate-mode 2D drawing in one palette colour through the row tables of FrameBuffer: pixels,
// Bresenham lines with and without depth, clipped lines, rectangles, the clip window with the 3D
// projection onto it, redirection of drawing into a caller's buffer, the fog colour and the mouse cross.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/fixed/clip_window.h"
#include "wincore/input.h" // flushInput, which the 2D layer's callers use

extern uint32_t gColor; // the 2D primitives use its low 8 bits as a palette index
extern uint32_t gFogColor;
extern int gFogRed, gFogGreen, gFogBlue;

// Writes palette index `color` (low 8 bits) at (x, y) of the drawing target in its depth; no clipping,
// the caller keeps (x, y) inside the frame.
void writePixelIndex(int x, int y, int color);
// putPixel, putPixelZ, drawLine and drawLineZ do not clip: the caller keeps them on the target.
void putPixel(int x, int y);
void putPixelZ(int x, int y, uint32_t z);
void drawLine(int x0, int y0, int x1, int y1);
void drawLineZ(int x0, int y0, uint32_t z0, int x1, int y1, uint32_t z1);
void drawClippedLine(int x0, int y0, int x1, int y1);
void clipLine(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom);
int outCode(int x, int y, int left, int top, int right, int bottom);
void hLine(int x0, int y, int x1);
void vLine(int x, int y0, int y1);
void drawRect(int x0, int y0, int x1, int y1);
void fillRect(int x0, int y0, int x1, int y1, uint32_t color);
void drawFramedRect(int x0, int y0, int x1, int y1, uint32_t fillColor, uint32_t frameColor);
void plotProjected(int x, int y, int z);
void plotProjectedClipped(int x, int y, int z);
void draw320x200SizeDot(int x, int y, int z);
// Redirects all 2D drawing into the buffer (stride 0: packed rows; negative: rows go upwards) until
// unmapFrameBuffer. Does not nest.
void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride);
void unmapFrameBuffer();
void setFogColor(int red, int green, int blue);
// Debugging aid: an 11-pixel cross in palette colour 1 centred on the mouse, inside the clip window.
void drawMouseCross();
