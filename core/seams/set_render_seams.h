// Seam records of the 3D engine the set's camera and light records drive, until the 3D engine lands: the
// engine light (CVantorLight), the filter cache and the one view camera the set points at its cameras.
// They keep what the set hands them and draw nothing.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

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

// A shadow-map light: the fields the set touches and the filter it was last handed.
class CVantorLight {
  public:
    CVector position;
    CMatrix orientation;
    float fieldOfView = 0.0f;
    char name[256] = {};
    int on = 1;
    int filterMode = 0;
    int32_t depthScale = 65536; // 16.16
    int mapWidth, mapHeight;
    uint16_t* depthMap = nullptr; // mapWidth x mapHeight
    CVantorFilter* filter = nullptr;
    int filterShift = 0;
    int32_t filterOffsetU = 0, filterOffsetV = 0; // 16.16

    CVantorLight(int width, int height);
    ~CVantorLight();
    CVantorLight(const CVantorLight&) = delete;
    CVantorLight& operator=(const CVantorLight&) = delete;

    // False when the depth map cannot be had.
    bool allocated() const { return depthMap != nullptr; }
    void init();
    void setFilter(CVantorFilter* filter, int shift, int32_t offsetU, int32_t offsetV);
};

// The one camera that renders every view: position, orientation (three rows and one more word), field of
// view, name and ambient level (0..65535).
struct CVantorCamera {
    CVector position;
    float orientation[10] = {};
    float fieldOfView = 0.0f;
    char name[256] = {};
    int32_t ambient = 0;

    // level 0..1, stored as 0..65535.
    void setAmbientLight(float level);
};

extern CVantorCamera gSetViewCamera;
