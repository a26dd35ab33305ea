// Backdrop lighting on the camera's reduced grid: the per-view cell geometry (world position, normal,
// depth, depth edges), the byte-per-cell light buffer and its adds (ambient, static and moving
// shadow-map lights, point lights, the sun), the 24-block table pool and the 8-record point-light cache.
// CVantorLight, the shadow-map light, is a camera with the per-view tables of one static light.
#pragma once

#include <cstdint>

#include "core/camera/camera.h"
#include "core/camera/point_light.h"

constexpr int kGridCells = 320 * 240;
constexpr int kMaxDepthEdges = 10000;
constexpr int kLightPoolBlocks = 24;
// A block holds one table entry per grid cell; the widest entry is a pointer into a light's map (8 bytes
// here), so a block is a grid of pointers.
constexpr int kLightBlockBytes = kGridCells * static_cast<int>(sizeof(uint16_t*));
constexpr int kPointLightCacheSize = 8;

struct SDepthEdge {
    int32_t offset; // dy x 320 + dx of the neighbouring cell
    int32_t x, y;   // full-resolution pixel
};

struct SScanEdge;

constexpr int kMaxLightMapRows = 1200;       // the display's row table
constexpr int kRestorePoolEntries = 3145828; // 16-bit entries shared by every light's master map
constexpr int kRestorePoolUsable = 3145824;  // what requests may take together
constexpr int kLightMapSpareBytes = 528;     // beyond the map: the alignment and the row copies' slack
constexpr int kPrivateFilterBytes = 65536;   // a 256 x 256 filter
// The screen filter the movie plays into (gFilterFX).
inline constexpr const char* kMovieScreenFilter = "movscrn.raw";

class CVantorFilter;

// A shadow-map light: a camera at the light whose frame is a 16-bit depth map (1/256 world units, smaller
// nearer, 0xFFFF nothing drawn, 0 never lit), a master copy of the map's static scene in the restore pool,
// a mask of the texels the current camera view sees, the attached projected filter, and the per-view cell
// tables that the backdrop lighting fills. The camera base's width and height are the map's.
class CVantorLight : public CVantorCamera {
  public:
    // Per-view tables of the backdrop lighting.
    int32_t litRowStart[kGridRows], litRowEnd[kGridRows];
    int32_t* cellLightDepth = nullptr;  // per cell
    uint16_t** cellMapEntry = nullptr;  // per cell
    int32_t* cellFilterIndex = nullptr; // per cell

    // The attached filter: its texels (the filter's own or the private copy), size and addressing.
    // Texel index = ((sx >> filterUShift) & filterMask) + (((sy >> filterVShift) & filterMask) << rowShift).
    const uint8_t* filterPixels = nullptr;
    int32_t filterWidth = 0, filterHeight = 0;
    int32_t filterRowShift = 0, filterRowShiftCopy = 0, filterMask = 0;
    uint8_t* privateFilter = nullptr; // kPrivateFilterBytes, after allocateFilter
    char filterName[64] = {};
    int32_t on = 1;
    int32_t round = 1; // texels outside the inscribed circle are never lit
    int32_t flare = 0; // glare, beam sprites and the fog beam
    int32_t mapWidth, mapHeight;
    int32_t filterUShift = 16, filterVShift = 16;
    int32_t shadowTest = 1; // 0: the map only marks where the spot is
    uint8_t* savedRows[kMaxLightMapRows] = {};
    uint16_t* depthMap = nullptr; // the working map, 16-byte aligned
    uint8_t* depthMapAllocation = nullptr;
    uint16_t* masterMap = nullptr;   // inside the restore pool
    uint8_t* mask = nullptr;         // (mapWidth + 7) / 8 bytes a row
    int32_t verticalScale = 0x10000; // 16.16, scales the view-space y row
    float spread = 1.0f;
    float flareStrength = 1.0f;
    float farDistance = 255.0f; // world units

    // Sets the defaults; allocates nothing.
    CVantorLight(int width, int height);
    ~CVantorLight() override;

    bool allocated() const { return depthMap != nullptr; }
    // Allocates the map and the cleared mask and attaches the small spot filter of the spread. A map over
    // 1200 rows, or one that cannot be had, is fatal.
    void init();
    void freeBuffers();
    void allocMasterZBuffer();
    void freeMasterZBuffer() { masterMap = nullptr; }

    // A shadow-map frame: with keep the renderer's batches are recorded as dirty rectangles and drawn
    // 0x8000 nearer; without, the map starts empty and endScene sets the far distance to its farthest depth.
    void beginScene(int keep);
    void endScene();
    // Inside an open scene: drawing goes to the master copy (nested; the outermost call acts).
    void beginBackgroundScene();
    void endBackgroundScene();
    // Repairs the working map from the master under the recorded rectangles (merged per row; the whole
    // map past 256), then empties the list.
    void blitZBuffer();
    void blitZBuffer(const SDirtyRect& rect); // inclusive, clipped to the map
    void clipToCircle();
    // The depth entry of a projected point (16.16 map coordinates, depth), marking its mask bit; null when
    // the point is behind, outside the map or outside a round light's circle. Odd columns and rows sample
    // a quarter and half a texel on.
    uint16_t* markTexel(const SFixedPoint& point, int column, int row);
    void clearMask();
    bool isRectLit(int x0, int x1, int y0, int y1) const;
    // Whether the box of the renderer's vertices 0..7 shows in the map (the corners are not read).
    int isBoxVisible(const int32_t corners[8][3]) override;

    // Filters (core/light/filter.cpp).
    void setFilter(const CVantorFilter* filter, int shiftAdjust, int32_t xOffset, int32_t yOffset);
    void setSpread(float spread);
    void allocateFilter();

    // Depth views.
    void drawZBufferThumb(int x, int y, int size);
    void drawZBufferView(int x, int y, int brightness);
    void drawAfterBackground() {}

    // Volumes, beams and flares (core/light/light_volume.cpp, point_light.cpp).
    void rasterizeVolume();
    void drawBeam();
    void drawTexturedBeam();
    void drawFlare();

    int filterIndexAt(int32_t sx, int32_t sy) const {
        return ((sx >> filterUShift) & filterMask) + (((sy >> filterVShift) & filterMask) << filterRowShift);
    }
    // The attached filter's texel at an index; 63 (full light) without a filter.
    uint8_t filterTexel(int index) const {
        if (!filterPixels) return 63;
        return filterPixels[index < 0 ? 0 : index];
    }
};

// The light whose map moving actors are being drawn into; an actor whose box covers no seen texel of its
// mask is skipped. None: every actor is drawn.
extern CVantorLight* gMaskedLight;

// The restore pool: blocks of 16-bit entries handed out until reset (fatal when full).
uint16_t* getRestoreMemory(int entries);
void resetRestoreMemory();
int restoreMemoryUsed();
// Writes a 32-bit grey pixel (level x 0x010101) into the display's colour rows; returns level << 16.
int32_t setPixelGrey(int x, int y, int level);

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
