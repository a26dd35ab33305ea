// Seam: the 2D display layer (frame size, clip window) is built with the display work. Until then the
// frame is 640x480 and the clip window sets only the projection that the fixed-point layer keeps.
#pragma once

int frameBufferWidth();
int frameBufferHeight();

// The 3D projection the fixed-point layer keeps for a clip window (left, top, right, bottom in pixels):
// centre ((left + w/2) << 16, (top + h/2) << 16), scale ((w/2 - 1) << 16, (1 - h/2) << 16), viewport.
// The 2D clip window itself is setClipWindow of the 2D layer.
void setFixedViewProjection(int left, int top, int right, int bottom);
