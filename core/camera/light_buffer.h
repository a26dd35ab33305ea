// Backdrop lighting on the camera's reduced grid: the per-view cell geometry (world position, normal,
// depth, depth edges), the byte-per-cell light buffer and its adds (ambient, static and moving
// shadow-map lights, point lights, the sun), the 24-block table pool and the 8-record point-light cache.
// CVantorLight, the shadow-map light, is a camera with the per-view tables of one static light.
#pragma once

#include <cstdint>

#include "core/camera/camera.h"
#include "core/seams/light_seams.h"

constexpr int kGridCells = 320 * 240;
constexpr int kMaxDepthEdges = 10000;
constexpr int kLightPoolBlocks = 24;
constexpr int kLightBlockBytes = 307200;
constexpr int kPointLightCacheSize = 8;

struct SDepthEdge {
    int32_t offset; // dy x 320 + dx of the neighbouring cell
    int32_t x, y;   // full-resolution pixel
};

struct CVantorFilter;
struct SScanEdge;

// A shadow-map light: the fields the set hands it, its depth map, and the per-view cell tables the
// backdrop lighting fills.
class CVantorLight : public CVantorCamera {
  public:
    int on = 1;
    int filterMode = 0;
    int32_t depthScale = 65536; // 16.16
    int mapWidth, mapHeight;
    uint16_t* depthMap = nullptr; // mapWidth x mapHeight
    CVantorFilter* filter = nullptr;
    int filterShift = 0;
    int32_t filterOffsetU = 0, filterOffsetV = 0; // 16.16
    // Filter texel addressing: index = ((sx >> uShift) & mask) + (((sy >> vShift) & mask) << rowShift).
    const uint8_t* filterTexels = nullptr;
    int filterUShift = 16, filterVShift = 16, filterMask = 0, filterRowShift = 0;
    float farDistance = 0.0f; // world units
    int shadowTest = 1;
    int32_t litRowStart[kGridRows], litRowEnd[kGridRows];
    int32_t* cellLightDepth = nullptr;  // per cell
    uint16_t** cellMapEntry = nullptr;  // per cell
    int32_t* cellFilterIndex = nullptr; // per cell

    CVantorLight(int width, int height);
    ~CVantorLight() override;

    bool allocated() const { return depthMap != nullptr; } // false when the depth map cannot be had
    void init();
    void setFilter(CVantorFilter* filter, int shift, int32_t offsetU, int32_t offsetV);
    int filterIndexAt(int32_t sx, int32_t sy) const {
        return ((sx >> filterUShift) & filterMask) + (((sy >> filterVShift) & filterMask) << filterRowShift);
    }
};

struct SLightCells {
    int32_t world[kGridCells][3];
    int32_t mainWorld[kGridCells][3];
    CVector normal[320 * 241];
    int32_t depth[kGridCells];
    SDepthEdge edges[kMaxDepthEdges];
    int32_t edgeCount;
    uint8_t light[kGridCells];
    uint8_t directional[320 * 241];
    int32_t spanStart[kGridRows], spanEnd[kGridRows];
    uint32_t volume[kGridCells];
    uint8_t product[64 * 64];
    int32_t random[256];
    int32_t randomPosition;
    uint8_t ambientFill;
};
extern SLightCells gLightCells;

struct SPointLightRecord {
    SPointLight* owner;
    int32_t start[kGridRows], end[kGridRows];
    uint8_t level[kGridCells];
};
extern SPointLightRecord gPointLightCache[kPointLightCacheSize];
extern int gPointLightCacheCount;
extern int gLightPoolUsed;

void buildProductTable();
// The next random-table entry (wraps), for the beam span routine.
int32_t nextLightRandom();
// The pool's next block, or null after 24.
uint8_t* allocLightBlock();
void resetLightSpans();
void storeLightSpan(int row, SScanEdge* left, SScanEdge* right);
// The shadow-map light's 16.16 strength at a point for a strength a.
int32_t shadowLightAt(const int32_t point[3], CVantorLight* light, int32_t strength);
int32_t scaledLog10(float value);
