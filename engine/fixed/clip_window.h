// The clip window: the viewport of all drawing with the 3D projection onto it (scale and centre), which
// the 2D primitives clip to and the fixed-point view projects with. Main thread only.
#pragma once

#include <cstdint>

struct SClipWindow {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // inclusive
    int32_t width = 0, height = 0;
    int32_t xScale = 0, yScale = 0;   // 16.16
    int32_t xCentre = 0, yCentre = 0; // 16.16
};

extern SClipWindow ClipWindow;

void setClipWindow(int left, int top, int right, int bottom);
