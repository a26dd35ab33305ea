// Seam: what the editor toolkit needs of the 3D renderer and the mini-3D layer, which do not exist
// yet. The mini-3D primitives serve only the toolkit's accelerated drawing, which nothing turns on;
// the 3D projection serves the axis drawing of debug views. Each body prints one "[seam]" trace the
// first time it runs and does nothing; a projected point always counts as behind the camera. The
// issues that build the renderer and the mini-3D layer replace these with the real calls.
#pragma once

#include <cstdint>

// CMini3D: colour 0xRRGGBB, then rectangles (inclusive corners), lines and pixels; the viewport.
void seamMini3DSetColor(uint32_t rgb);
void seamMini3DFillRect(int x0, int y0, int x1, int y1);
void seamMini3DDrawRect(int x0, int y0, int x1, int y1);
void seamMini3DDrawHLine(int x0, int y, int x1);
void seamMini3DDrawVLine(int x, int y0, int y1);
void seamMini3DDrawPixel(int x, int y);
void seamMini3DSetViewport(const float viewport[4]);
void seamMini3DGetViewport(float viewport[4]);
void seamMini3DSetOpacity(float opacity);

// The renderer's object transform in fixed point (angles 65536 a turn, positions world units x 256).
void seamPushObjectTransform(const int angles[3], const int position[3]);
void seamPopMatrix();
// Projects a fixed-point point into a slot of the vertex table; 1 with the screen position when it
// lies in front of the camera, 0 when behind.
int seamProjectPointToVertex(int slot, const int point[3], int* screenX, int* screenY);
// A clipped 3D line between two projected slots in a palette colour.
void seamDrawLine3D(int slotA, int slotB, int colour);
