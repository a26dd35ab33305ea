// Seam records of the 3D engine the set's light records drive, until the light filters land: the filter
// cache. Also the one view camera the set points at its cameras.
#pragma once

#include "core/camera/light_buffer.h" // CVantorCamera, CVantorLight

#include <cstdint>

constexpr int kFilterCacheSize = 64;

// A projected light filter, known by name and kind.
struct CVantorFilter {
    char name[40] = {};
    int kind = 0;
};

// Finds or makes the named filter (at most 64; a full cache answers null). Names compare case-blind.
CVantorFilter* filterCacheGetFilter(const char* name, int kind);
void filterCacheFlush();
int filterCacheCount();

// The one camera that renders every view.
extern CVantorCamera gSetViewCamera;
