// Immediate-mode 2D drawing in one palette colour through the row tables of FrameBuffer: pixels,
// Bresenham lines with and without depth, clipped lines, rectangles, the clip window with the 3D
// projection onto it, redirection of drawing into a caller's buffer, the fog colour and flushInput.
// Main thread only.
#pragma once

#include <cstdint>

struct SClipWindow {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // inclusive
    int32_t width = 0, height = 0;
    int32_t xScale = 0, yScale = 0;   // 16.16
    int32_t xCentre = 0, yCentre = 0; // 16.16
};

extern SClipWindow ClipWindow;
extern uint32_t gColor; // the 2D primitives use its low 8 bits as a palette index
extern uint32_t gFogColor;
extern int gFogRed, gFogGreen, gFogBlue;

void setClipWindow(int left, int top, int right, int bottom);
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
// Discards pending keys, typed characters and mouse buttons, waiting for the next 1/18 s step.
void flushInput();
