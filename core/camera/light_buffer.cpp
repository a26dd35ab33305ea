/*
 * Lights the backdrop cell by cell. precomputePixelGeometry must run first for a view: it turns
 * screen depth and the background image into a position and normal per cell, and empties the block
 * pool and the point-light cache. precomputeLight and precomputeDirectionalLight then build their
 * tables from that geometry. clearLightBuffer sets the base level, and the add functions raise it
 * with saturating adds. The scratch spans, volume depths and light bytes sit in the single
 * gLightCells, so one view and one light are worked on at a time. shadowLightAt and
 * lightIntensityAt bypass the grid and answer for a single point.
 */
#include "core/camera/light_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/fog.h"
#include "engine/2d/draw2d.h"
#include "engine/raster/span.h"
#include "wincore/display/frame_buffer.h"

SLightCells gLightCells;
SPointLightRecord gPointLightCache[kPointLightCacheSize];
// Records in use. Setting it to 0 is the whole invalidation, since lookups stop at this count and
// older records are simply overwritten.
int gPointLightCacheCount = 0;
int gLightPoolUsed = 0;

namespace {
// Zeroed on demand: calloc maps the pool's 15 MB without touching them, so only the blocks the camera uses
// cost pages (a vector's resize would have written every byte).
struct SFreeDeleter {
    // The pool comes from calloc, so it has to go back through free; unique_ptr's default delete[]
    // would not match.
    void operator()(uint8_t* p) const { std::free(p); }
};
std::unique_ptr<uint8_t[], SFreeDeleter> gLightPool;

// Adds without wrapping: 200 + 100 gives 255, and a negative b counts as 0, so a light can never
// darken a cell.
uint8_t addSaturated(uint8_t a, int32_t b) {
    const int32_t v = a + (b < 0 ? 0 : b);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The z-buffer value at the cell's full-resolution pixel. Values grow toward the viewer (distance
// is 0x7FFFFFFF / value), and 0 means nothing drawn. A cell off the frame also gives 0, so it
// reads as infinitely far.
uint32_t depthAtCell(int c, int r, int step) {
    const int y = r * step, x = c * step;
    if (y < 0 || y >= FrameBuffer.height || y >= kMaxScreenRows || !FrameBuffer.zRows[y] || x < 0 ||
        x >= FrameBuffer.width)
        return 0;
    return FrameBuffer.zRows[y][x];
}

// Dot product with the matrix's third column. The callers treat a negative result as a surface
// turned away from the light.
float dotAxis(const CVector& n, const CMatrix& m) {
    return n.x * m.m[2] + n.y * m.m[5] + n.z * m.m[8];
}
} // namespace

// Table of i x j / 64 for two 6-bit levels, rounded down: 32 x 32 gives 16, and 63 x 63 gives 62,
// so full times full loses one step.
void buildProductTable() {
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            gLightCells.product[i * 64 + j] = static_cast<uint8_t>(i * j / 64);
}

int32_t nextLightRandom() {
    const int32_t v = gLightCells.random[gLightCells.randomPosition & 255];
    gLightCells.randomPosition = (gLightCells.randomPosition + 1) & 255;
    return v;
}

// Hands out blocks in order; none is returned singly, and setting gLightPoolUsed to 0 frees them
// all at once. Only the very first use of a block finds it zeroed. After a reset it still holds
// the previous light's table, so the caller must clear it. Null also when the pool itself cannot
// be allocated.
uint8_t* allocLightBlock() {
    if (gLightPoolUsed >= kLightPoolBlocks) return nullptr;
    if (!gLightPool) {
        gLightPool.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(kLightPoolBlocks), kLightBlockBytes)));
        if (!gLightPool) return nullptr;
    }
    return gLightPool.get() + static_cast<size_t>(gLightPoolUsed++) * kLightBlockBytes;
}

// The factor is 1 / log10(2), so this is the base-2 logarithm cut to a whole number: 1000 gives
// 9.96, hence 9. The value must be above zero.
int32_t scaledLog10(float value) {
    return static_cast<int32_t>(std::log10(value) * 3.32192809489);
}

// Opens each row to its full width. The memset puts 0x7F7F7F7F in each volume entry, a very near
// depth, so the volume tests pass for any surface with a smaller z-buffer value.
void resetLightSpans() {
    for (int r = 0; r < kGridRows; ++r) {
        gLightCells.spanStart[r] = 0;
        gLightCells.spanEnd[r] = 319;
    }
    std::memset(gLightCells.volume, 127, sizeof gLightCells.volume);
}

// Records one scanline of a light's volume as a cell range and a depth per cell. It only widens
// the row's span, so the spans must be emptied before a new volume is drawn; where two scanlines
// cover a cell, the later depth stays.
void storeLightSpan(int row, SScanEdge* left, SScanEdge* right) {
    const int level = gCameraGridLevel;
    // Only scanlines that fall on a grid row count: at level 1, row 6 becomes grid row 3 and row 7
    // is dropped.
    if (level > 0 && (row & ((1 << level) - 1)) != 0) return;
    const int r = row >> level;
    if (r < 0 || r >= kGridRows) return;
    int c0 = ((left->x >> 16) - ClipWindow.left) >> level, c1 = ((right->x >> 16) - ClipWindow.left) >> level;
    int32_t d0 = left->depth, d1 = right->depth;
    // The edges may arrive in either order. Their depths are swapped along with the columns, and
    // c1 - c0 + 1 below is then at least 1, so the division cannot fail.
    if (c1 < c0) {
        std::swap(c0, c1);
        std::swap(d0, d1);
    }
    // The stored bounds are not clipped and may lie outside 0..319; the code that walks them
    // clamps both ends.
    if (c0 < gLightCells.spanStart[r]) gLightCells.spanStart[r] = c0;
    if (c1 > gLightCells.spanEnd[r]) gLightCells.spanEnd[r] = c1;
    const int64_t step = (static_cast<int64_t>(d1) - d0) / (c1 - c0 + 1);
    int64_t d = d0;
    for (int c = c0; c <= c1; ++c, d += step)
        if (c >= 0 && c < 320) gLightCells.volume[r * 320 + c] = static_cast<uint32_t>(d >> 8);
}

// Rebuilds the cell geometry of the current view, and at full camera height also lists the pixels
// whose depth their own cell misrepresents. Row 0 and column 0 are not filled, which is why
// precomputeLight skips them. Cells are indexed with a stride of 320 whatever the grid's width.
void CVantorCamera::precomputePixelGeometry() {
    SLightCells& L = gLightCells;
    int32_t largest = 0;
    for (int y = 1; y < gridHeight; ++y)
        for (int x = 1; x < gridWidth; ++x) {
            const int i = y * 320 + x;
            const SFixedPoint p = getScreenPoint(x * gridStep, y * gridStep);
            if (p.z != 0x7FFFFFFF && p.z > largest) largest = p.z;
            const SFixedPoint main = screenToWorld(p);
            // The background pixel packs a view slot in its top byte and the normal in the lower
            // three as signed bytes: 0x7F is 1.0 and 0x81 is -1.0.
            const uint32_t pixel =
                background ? background[static_cast<size_t>(y * gridStep) * width + x * gridStep] : 0;
            int k = static_cast<int>(pixel >> 24);
            if (k >= kViewSlots) k = 0; // not a view slot: the camera's own view
            const SFixedPoint world = k ? slotScreenToWorld(p, k) : main;
            // Both positions are kept: mainWorld is in the camera's own view, world in that of the
            // pixel's slot. Static and point lights measure against world, addShadowLightRow
            // against mainWorld.
            L.mainWorld[i][0] = main.x, L.mainWorld[i][1] = main.y, L.mainWorld[i][2] = main.z;
            L.world[i][0] = world.x, L.world[i][1] = world.y, L.world[i][2] = world.z;
            L.depth[i] = p.z;
            L.normal[i] =
                CVector(static_cast<int8_t>(pixel >> 16) / 127.0f, static_cast<int8_t>(pixel >> 8) / 127.0f,
                        static_cast<int8_t>(pixel) / 127.0f);
        }
    farDepth = largest / 256.0f;
    buildFogCache();
    // From here on, tables from an earlier precomputeLight may be handed to another light, so each
    // light needs its tables built again before it is added.
    gLightPoolUsed = 0;
    gPointLightCacheCount = 0;
    L.edgeCount = 0;
    if (height < kMaxCameraHeight) return;
    static constexpr int kOrder[8][2] = {{-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                         {1, 0},  {1, -1}, {0, -1}, {-1, -1}};
    const int level = gCameraGridLevel, step = gridStep;
    for (int y = step; y < height - step && L.edgeCount < kMaxDepthEdges; ++y)
        for (int x = step; x < width - 2 * step && L.edgeCount < kMaxDepthEdges; ++x) {
            // Pixels with both coordinates even are skipped; at a grid step of 2 they are the
            // cells' own sample points.
            if (!(x & 1) && !(y & 1)) continue;
            const uint32_t value =
                y < FrameBuffer.height && FrameBuffer.zRows[y] ? FrameBuffer.zRows[y][x] : 0;
            const int64_t l = value ? 0x7FFFFFFFu / value : 0x7FFFFFFF;
            const int cell = (y >> level) * 320 + (x >> level);
            // A difference of up to 1024, four world units, is accepted as the same surface.
            if (std::llabs(l - L.depth[cell]) <= 1024) continue;
            int best = -1;
            int64_t bestDiff = 0;
            for (const auto& o : kOrder) {
                const int n = cell + o[0] * 320 + o[1];
                if (n < 0 || n >= kGridCells) continue;
                const int64_t diff = std::llabs(l - L.depth[n]);
                // The neighbour closest in depth wins, and on a tie the one earlier in kOrder, as
                // the test is strict.
                if (best < 0 || diff < bestDiff) {
                    best = o[0] * 320 + o[1];
                    bestDiff = diff;
                }
            }
            L.edges[L.edgeCount++] = {best, x, y};
        }
}

// Projects each cell into the light's map once and keeps the result, so that addStaticLight needs
// only a compare per cell. A light takes three blocks, so the pool of 24 serves eight lights; a
// ninth is fatal.
void CVantorCamera::precomputeLight(CVantorLight* light, const SDirtyRect* rect) {
    const bool movingScreen = strcasecmp(light->filterName, kMovieScreenFilter) == 0;
    const int32_t bias = movingScreen ? 256 : 128;
    // Without a rectangle the pool starts over, which takes the tables of all earlier lights with
    // it. To hold several lights at once, pass a rectangle for each.
    if (!rect) {
        gLightPoolUsed = 0;
        gPointLightCacheCount = 0;
    }
    uint8_t* blocks[3];
    for (auto& b : blocks) {
        b = allocLightBlock();
        if (!b) FATAL("CVantorCamera::precomputeLight - Too many lights visible from camera %s", name);
    }
    light->cellLightDepth = reinterpret_cast<int32_t*>(blocks[0]);
    light->cellMapEntry = reinterpret_cast<uint16_t**>(blocks[1]);
    light->cellFilterIndex = reinterpret_cast<int32_t*>(blocks[2]);
    std::memset(blocks[0], 0, kGridCells * sizeof(int32_t));
    std::memset(blocks[2], 0, kGridCells * sizeof(int32_t));
    // A reused block still holds another light's pointers, and a null entry is what marks a cell
    // as outside this light.
    for (int i = 0; i < kGridCells; ++i)
        light->cellMapEntry[i] = nullptr;
    light->clearMask();
    int r0 = 0, r1 = gridHeight - 1, c0 = 0, c1 = gridWidth - 1;
    if (rect && height == kMaxCameraHeight) {
        r0 = rect->y0 < 0 ? 0 : rect->y0;
        r1 = rect->y1 > gridHeight - 1 ? gridHeight - 1 : rect->y1;
        c0 = rect->x0 < 0 ? 0 : rect->x0;
        c1 = rect->x1 > gridWidth - 1 ? gridWidth - 1 : rect->x1;
    }
    for (int r = 0; r < kGridRows; ++r) {
        // Start above end marks an empty row; loops from start to end then do nothing.
        light->litRowStart[r] = 999;
        light->litRowEnd[r] = 0;
    }
    for (int r = r0; r <= r1 && r < kGridRows; ++r)
        for (int c = c0; c <= c1 && c < 320; ++c) {
            const int i = r * 320 + c;
            if (c <= 0 || r <= 0 || c * gridStep > width - 2 || r * gridStep > height - 2) continue;
            if (!movingScreen && dotAxis(gLightCells.normal[i], light->orientation) < 0.0f) continue;
            const SFixedPoint p = light->projectPoint(gLightCells.world[i]);
            if (p.z <= 0) continue;
            uint16_t* entry = light->markTexel(p, c, r);
            if (!entry) continue;
            // The bias of half a world unit (one for the movie screen) keeps a surface from
            // shadowing itself through rounding. A stored 0 means no entry, so a cell at exactly
            // the bias depth counts as unlit.
            light->cellLightDepth[i] = p.z - bias;
            // A pointer into the map, not a copy of its depth: whatever is drawn into the map
            // later changes the lighting without a new projection. The tables must be rebuilt if
            // the map is reallocated.
            light->cellMapEntry[i] = entry;
            light->cellFilterIndex[i] = light->filterIndexAt(p.x, p.y);
            if (c < light->litRowStart[r]) light->litRowStart[r] = c;
            if (c > light->litRowEnd[r]) light->litRowEnd[r] = c;
        }
}

// d points from the surface toward the light. A null d leaves the table zeroed, so that
// addDirectionalLight adds nothing.
void CVantorCamera::precomputeDirectionalLight(const CVector* d, float intensity) {
    std::memset(gLightCells.directional, 0, sizeof gLightCells.directional);
    if (!d) return;
    for (int r = 0; r < gridHeight && r < kGridRows; ++r)
        for (int c = 0; c < gridWidth && c < 320; ++c) {
            const CVector& n = gLightCells.normal[r * 320 + c];
            const float dot = n.x * d->x + n.y * d->y + n.z * d->z;
            if (dot > 0.0f) {
                // A surface facing the light squarely at intensity 1 gets 63 (63.75 cut), a
                // quarter of the byte range; at a dot product of 0.5 it gets 31.
                const int v = static_cast<int>(intensity * dot * 255.0f * 0.25f);
                gLightCells.directional[r * 320 + c] = static_cast<uint8_t>(v > 255 ? 255 : v < 0 ? 0 : v);
            }
        }
}

// Bounds in grid cells, not pixels, taken from the row ranges. A light that reached no cell
// returns the starting values, with x0 at 9999.
SDirtyRect CVantorCamera::getLightBounds(const CVantorLight* light) const {
    SDirtyRect bounds{9999, 0, 9999, 0};
    for (int r = 0; r < kGridRows; ++r) {
        if (light->litRowEnd[r] < light->litRowStart[r]) continue;
        if (light->litRowStart[r] < bounds.x0) bounds.x0 = light->litRowStart[r];
        if (light->litRowEnd[r] > bounds.x1) bounds.x1 = light->litRowEnd[r];
        if (r < bounds.y0) bounds.y0 = r;
        bounds.y1 = r;
    }
    return bounds;
}

int CVantorCamera::isLightVisible(const CVantorLight* light) const {
    if (!light->cellLightDepth) return 0;
    int lit = 0;
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = light->litRowStart[r]; c <= light->litRowEnd[r] && c < 320; ++c) {
            const int i = r * 320 + c;
            if (light->cellLightDepth[i] != 0 && light->cellMapEntry[i] &&
                light->cellLightDepth[i] < static_cast<int32_t>(*light->cellMapEntry[i]))
                ++lit;
        }
        // More than 768 lit cells are needed, one percent of a full 320 x 240 grid. The count runs
        // on over the rows and is checked after each, so a well-lit view ends the search early.
        if (lit > 768) return 1;
    }
    return 0;
}

// Overwrites the whole buffer, so it must come before any of the adds. An ambient of 16384 gives a
// base level of 16.
void CVantorCamera::clearLightBuffer() {
    gLightCells.ambientFill = static_cast<uint8_t>(ambient / 1024);
    std::memset(gLightCells.light, gLightCells.ambientFill, sizeof gLightCells.light);
    prepareFogFrame(gridWidth, gridHeight);
}

void CVantorCamera::addStaticLight(const CVantorLight* light) {
    if (!light->cellLightDepth) return;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = light->litRowStart[r]; c <= light->litRowEnd[r] && c < 320; ++c) {
            const int i = r * 320 + c;
            // Lit when the map shows nothing nearer to the light than the cell's biased depth. The
            // entry is read afresh on each call, so an actor drawn into the map casts its shadow
            // here.
            if (light->cellLightDepth[i] != 0 && light->cellMapEntry[i] &&
                static_cast<uint32_t>(*light->cellMapEntry[i]) >=
                    static_cast<uint32_t>(light->cellLightDepth[i]))
                gLightCells.light[i] =
                    addSaturated(gLightCells.light[i], light->filterTexel(light->cellFilterIndex[i]));
        }
}

// Adds a light without per-cell tables: its volume is rasterized into the spans, and only the
// cells inside are projected into the map.
void CVantorCamera::addShadowLight(CVantorLight* light) {
    SLightCells& L = gLightCells;
    for (auto& v : L.random)
        v = crtRand() & 0xFF;
    for (int r = 0; r < kGridRows; ++r) {
        // gridWidth as the start is the mark addShadowLightRow checks for an untouched row.
        L.spanStart[r] = gridWidth;
        L.spanEnd[r] = 0;
    }
    light->rasterizeVolume();
    for (int r = 0; r < gridHeight && r < kGridRows; ++r)
        addShadowLightRow(light, r);
    gFog.refresh = 1;
}

void CVantorCamera::addShadowLightRow(CVantorLight* light, int r) {
    SLightCells& L = gLightCells;
    const float far = light->farDistance * 256.0f;
    if (!(far > 0.0f) || !light->depthMap || r < 0 || r >= kGridRows || L.spanStart[r] == gridWidth) return;
    const int64_t j = static_cast<int64_t>(far);
    // Scales by the power of two below the range, so that the brightest result stays within a
    // byte. For a range of 255 units, far is 65280 and shift 14; a map depth of 32640 with a texel
    // of 63 then adds 32640 x 63 >> 14 = 125.
    int shift = scaledLog10(far) - 1;
    if (shift < 0) shift = 0;
    for (int c = L.spanStart[r] < 0 ? 0 : L.spanStart[r]; c < L.spanEnd[r] && c < 320; ++c) {
        const int i = r * 320 + c;
        // Larger is nearer, so this keeps cells where the volume's stored face lies in front of
        // the drawn surface.
        if (!(L.volume[i] > depthAtCell(c, r, gridStep))) continue;
        if (dotAxis(L.normal[i], light->orientation) < 0.0f) continue;
        const SFixedPoint p = light->projectPoint(L.mainWorld[i]);
        if (p.z <= 0) continue;
        const int mx = p.x >> 16, my = p.y >> 16;
        if (mx < 0 || my < 0 || mx >= light->mapWidth || my >= light->mapHeight) continue;
        const int64_t depth = light->depthMap[static_cast<size_t>(my) * light->mapWidth + mx];
        // Texels at or past the light's range add nothing, and the 128 allows half a world unit
        // before a cell counts as shadowed. The brightness below falls off with the map's depth,
        // not the cell's own.
        if (depth < j && p.z < depth + 128) {
            const int64_t t = light->filterTexel(light->filterIndexAt(p.x, p.y));
            L.light[i] = addSaturated(L.light[i], static_cast<int32_t>(((j - depth) * t) >> shift));
        }
    }
}

namespace {
// Adds one cached row: level x (intensity >> 10) >> 6 per cell, each saturating.
void addCachedRow(const SPointLightRecord& rec, int r, uint32_t b) {
    for (int c = rec.start[r]; c <= rec.end[r] && c < 320; ++c) {
        if (c < 0) continue;
        // Intensity comes in only here, so a cached light can change brightness without a new
        // record. With level 63 and an intensity of 65536, b is 64 and the cell gains 63.
        const uint32_t add = (rec.level[r * 320 + c] * b) >> 6;
        gLightCells.light[r * 320 + c] =
            addSaturated(gLightCells.light[r * 320 + c], add > 255 ? 255 : int32_t(add));
    }
}

// Rejects on each axis before squaring, which spares the multiplications for most distant cells.
// d2 is set only once all three axes pass, so use it only when the result is true.
bool withinRadius(const int32_t cell[3], const int32_t p[3], const SPointLight& light, int64_t& d2) {
    int64_t d[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = static_cast<int64_t>(cell[i]) - p[i];
        if (std::llabs(d[i]) >= light.fixedRadius) return false;
    }
    d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return d2 < light.radiusSquared;
}
} // namespace

// Tests in screen space whether the depth grid hides the light from a cell. A light 32 columns
// away moves the ray two cells a step, and the sixteenth step lands on the light. A ray that
// leaves the grid counts as unblocked.
int CVantorCamera::isPixelShadowed(int c, int r, const int32_t lightGrid[3]) const {
    // March 16 steps toward the light in 8.8 on the grid, the ray depth in sixteenths.
    const uint32_t z = depthAtCell(c, r, gridStep);
    const int64_t cellDepth = z ? 0x7FFFFFFF / z : 0x7FFFFFFF;
    int64_t gx = static_cast<int64_t>(c) << 8, gy = static_cast<int64_t>(r) << 8;
    const int64_t sx = ((static_cast<int64_t>(lightGrid[0]) << 8) - gx) / 16,
                  sy = ((static_cast<int64_t>(lightGrid[1]) << 8) - gy) / 16;
    int64_t rd = cellDepth;
    const int64_t sd = (lightGrid[2] - cellDepth) / 16;
    for (int s = 0; s < 16; ++s) {
        gx += sx, gy += sy, rd += sd;
        const int64_t cx = gx >> 8, cy = gy >> 8;
        if (cx < 0 || cy < 0 || cx >= 320 || cy >= kGridRows) return 0;
        // Anything more than half a world unit nearer to the viewer than the ray blocks it,
        // however far in front it stands, since the grid knows only the foremost surface.
        if (gLightCells.depth[cy * 320 + cx] < rd - 128) return 1;
    }
    return 0;
}

// Stores a row of shadowed falloff levels, independent of intensity. A null lightGrid skips the
// shadow rays.
void CVantorCamera::cachePointLightRow(SPointLightRecord& rec, SPointLight* light, int r,
                                       const int32_t* lightGrid) {
    const SLightCells& L = gLightCells;
    if (r < 0 || r >= kGridRows) return;
    rec.start[r] = 320;
    rec.end[r] = -1;
    if (L.spanStart[r] > L.spanEnd[r]) return;
    int32_t pos[3];
    light->position.toFixed(pos);
    const int64_t rs16 = light->radiusSquared >> 16;
    for (int c = L.spanStart[r] < 0 ? 0 : L.spanStart[r]; c <= L.spanEnd[r] && c < 320; ++c) {
        const int i = r * 320 + c;
        int64_t d2;
        if (!(L.volume[i] > depthAtCell(c, r, gridStep)) || !withinRadius(L.world[i], pos, *light, d2))
            continue;
        // Falls from 63 at the light to 0 at the radius, linear in the squared distance: with rs16
        // at 10000 and the cell at half the radius, 7500 x 63 / 10000 gives 47. A radius too small
        // for rs16 gives 0 instead of a division by zero.
        int64_t lv = rs16 ? ((light->radiusSquared - d2) >> 16) * 63 / rs16 : 0;
        if (lightGrid && lv > 0 && isPixelShadowed(c, r, lightGrid)) lv = 0;
        rec.level[i] = static_cast<uint8_t>(lv < 0 ? 0 : lv > 255 ? 255 : lv);
        if (rec.level[i]) {
            if (c < rec.start[r]) rec.start[r] = c;
            if (c > rec.end[r]) rec.end[r] = c;
        }
    }
}

// The uncached counterpart of cachePointLightRow: the same cell tests, but intensityStep is
// applied directly and the result goes straight into the light buffer.
void CVantorCamera::addPointLightRow(SPointLight* light, int r) {
    SLightCells& L = gLightCells;
    if (r < 0 || r >= kGridRows) return;
    int32_t pos[3];
    light->position.toFixed(pos);
    for (int c = L.spanStart[r] < 0 ? 0 : L.spanStart[r]; c <= L.spanEnd[r] && c < 320; ++c) {
        const int i = r * 320 + c;
        int64_t d2;
        if (!(L.volume[i] > depthAtCell(c, r, gridStep)) || !withinRadius(L.world[i], pos, *light, d2))
            continue;
        const int64_t add = (((light->radiusSquared - d2) >> 16) * light->intensityStep) >> 16;
        L.light[i] = addSaturated(L.light[i], add > 255 ? 255 : static_cast<int32_t>(add));
    }
}

// Lights of kind 2 outside mirrors go through the cache; the rest are computed on each call.
// Records are found by the light's address alone, so a light that moves or changes its radius
// keeps its old levels until the cache is emptied.
void CVantorCamera::addPointLight(SPointLight* light, int mirror) {
    if (!(gGameState->haloMode != 0 || (mirror == 0 && light->kind != 0))) return;
    SLightCells& L = gLightCells;
    int32_t pos[3];
    light->position.toFixed(pos);
    const SFixedPoint proj = projectPoint(pos);
    const bool shadowRays = light->kind != 0 && proj.x != 0;
    const int level = gCameraGridLevel;
    // From 16.16 pixels to cells: at level 1, pixel 200 becomes cell 100. The depth stays in fixed
    // units, as isPixelShadowed compares it with the cell depths.
    const int32_t lightGrid[3] = {proj.x >> (16 + level), proj.y >> (16 + level), proj.z};
    for (int r = 0; r < kGridRows; ++r) {
        L.spanStart[r] = width;
        L.spanEnd[r] = 0;
    }
    const uint32_t b = static_cast<uint32_t>(light->intensity) >> 10;
    if (mirror == 0 && light->kind == 2) {
        for (int k = 0; k < gPointLightCacheCount; ++k)
            if (gPointLightCache[k].owner == light) {
                for (int r = 0; r < kGridRows; ++r)
                    addCachedRow(gPointLightCache[k], r, b);
                return;
            }
        if (gPointLightCacheCount < kPointLightCacheSize) {
            SPointLightRecord& rec = gPointLightCache[gPointLightCacheCount++];
            // Cells that fail the tests inside a row's range are not written but are still read by
            // addCachedRow, so levels left by the record's previous light have to go.
            std::memset(rec.level, 0, sizeof rec.level);
            light->rasterizeVolume();
            for (int r = 0; r < kGridRows; ++r)
                cachePointLightRow(rec, light, r, shadowRays ? lightGrid : nullptr);
            for (int r = 0; r < kGridRows; ++r)
                addCachedRow(rec, r, b);
            rec.owner = light;
            return;
        }
    }
    // Beyond the cache's 8 records the light is added without shadow rays.
    light->rasterizeVolume();
    for (int r = 0; r < kGridRows; ++r)
        addPointLightRow(light, r);
}

// Each call adds the table again, so call it once per clearLightBuffer.
void CVantorCamera::addDirectionalLight() {
    for (int i = 0; i < kGridCells; ++i)
        gLightCells.light[i] = addSaturated(gLightCells.light[i], gLightCells.directional[i]);
}

// Scales strength a by how much of the light reaches p; a point behind the light or off its map
// gets 0.
int32_t shadowLightAt(const int32_t p[3], CVantorLight* light, int32_t a) {
    const SFixedPoint s = light->projectPoint(p);
    if (s.z <= 0 || !light->depthMap) return 0;
    const int mx = s.x >> 16, my = s.y >> 16;
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < light->mapWidth && y < light->mapHeight;
    };
    if (!inside(mx, my)) return 0;
    auto depthAt = [&](int x, int y) {
        return light->depthMap[static_cast<size_t>(y) * light->mapWidth + x];
    };
    // Averages five map texels in a cross, which softens shadow edges. Each lit one gives texel x
    // 1024 x a >> 16: with texel 63 and a = 43690 that is 43007, and three lit of five give 25804.
    if (light->shadowTest) {
        const int offsets[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        int64_t sum = 0;
        int samples = 0;
        for (int k = 0; k < 5; ++k) {
            const int x = mx + offsets[k][0], y = my + offsets[k][1];
            // The left and upper neighbours are taken from column or row 1 on.
            if (!inside(x, y) || (offsets[k][0] < 0 && x < 1) || (offsets[k][1] < 0 && y < 1)) continue;
            ++samples;
            if (s.z < static_cast<int32_t>(depthAt(x, y)) + 144) {
                const int32_t sx = s.x + (offsets[k][0] << 16), sy = s.y + (offsets[k][1] << 16);
                const int64_t t = light->filterTexel(light->filterIndexAt(sx, sy));
                sum += ((t << 10) * a) >> 16;
            }
        }
        // samples is at least 1, because the centre texel was already found inside the map.
        return static_cast<int32_t>(sum / samples);
    }
    // Without the shadow test, a nonzero entry only says the spot reaches here, and the strength
    // falls linearly with depth: halfway to farDistance, 43690 becomes 21845.
    if (depthAt(mx, my) == 0) return 0;
    const float zf = s.z / 256.0f;
    if (!(zf < light->farDistance) || light->farDistance <= 0.0f) return 0;
    return static_cast<int32_t>(std::lround(a * (light->farDistance - zf) / light->farDistance));
}

// Without a normal, the strength is a fixed 43690, about two thirds of 1.0 in 16.16. With one, it
// is the cosine between the normal and the direction back to the light.
int32_t CVantorCamera::lightIntensityAt(const int32_t p[3], CVantorLight* light, const CVector* n) {
    int32_t a = 43690;
    if (n) {
        CVector d(p[0] / 256.0f - light->position.x, p[1] / 256.0f - light->position.y,
                  p[2] / 256.0f - light->position.z);
        const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // A point exactly at the light has no direction; the zero vector makes s 0 and the result
        // 0.
        const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        const int32_t dx = static_cast<int32_t>(std::lround(d.x * inv * 65536.0f)),
                      dy = static_cast<int32_t>(std::lround(d.y * inv * 65536.0f)),
                      dz = static_cast<int32_t>(std::lround(d.z * inv * 65536.0f));
        const int32_t nx = static_cast<int32_t>(n->x * 65536.0f), ny = static_cast<int32_t>(n->y * 65536.0f),
                      nz = static_cast<int32_t>(n->z * 65536.0f);
        // The products need 64 bits: 1.0 x 1.0 in 16.16 is already 2^32.
        const int64_t s = ((static_cast<int64_t>(nx) * dx) >> 16) + ((static_cast<int64_t>(ny) * dy) >> 16) +
                          ((static_cast<int64_t>(nz) * dz) >> 16);
        // d runs from the light to the point, so a surface facing the light gives a negative s;
        // zero or more means edge-on or turned away.
        if (s >= 0) return 0;
        a = static_cast<int32_t>(-s);
    }
    return shadowLightAt(p, light, a);
}
