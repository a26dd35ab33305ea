// Seam: what the editor toolkit needs of the 3D renderer, which does not exist yet (the mini-3D
// primitives are CMini3D's). The 3D projection serves the axis drawing of debug views. Each body prints one
// "[seam]" trace the first time it runs and does nothing; a projected point always counts as behind the
// camera. The issue that builds the renderer replaces these with the real calls.
#pragma once

#include <cstdint>

// The renderer's object transform in fixed point (angles 65536 a turn, positions world units x 256).
void seamPushObjectTransform(const int angles[3], const int position[3]);
void seamPopMatrix();
// Projects a fixed-point point into a slot of the vertex table; 1 with the screen position when it
// lies in front of the camera, 0 when behind.
int seamProjectPointToVertex(int slot, const int point[3], int* screenX, int* screenY);
// A clipped 3D line between two projected slots in a palette colour.
void seamDrawLine3D(int slotA, int slotB, int colour);
