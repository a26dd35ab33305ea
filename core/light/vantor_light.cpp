/*
 * Draws and keeps a light's shadow map, a 16-bit depth map filled by the renderer while
 * FrameBuffer.rows points into it. After init, beginScene redirects the rows and endScene puts
 * them back, so anything drawn between the two lands in the map and not on the screen. With a
 * master map allocated, a background scene nested inside draws into that copy instead, and
 * blitZBuffer copies it back over the dirty rectangles to undo what was drawn there. A bit mask
 * records the texels that markTexel touched, and two debug views show the map. The restore pool
 * and the background scene's state are shared by all lights.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "core/light/filter.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

CVantorLight* gMaskedLight = nullptr;

namespace {

alignas(16) uint16_t gRestorePool[kRestorePoolEntries];
int gRestoreUsed = 0;

// Background scenes of lights: one nesting count and one saved row table for all of them.
int gLightBackgroundDepth = 0;
uint8_t* gLightBackgroundRows[kMaxLightMapRows];
int gLightBackgroundShadowMode = 0; // the renderer's shadow mode before the outermost background scene

uint16_t* rowOf(uint16_t* map, int width, int y) {
    return map + static_cast<size_t>(y) * static_cast<size_t>(width);
}

} // namespace

// Hands out n 16-bit entries, uncleared, from the front of the pool's free part; blocks are not
// freed one by one.
uint16_t* getRestoreMemory(int n) {
    if (n < 0 || static_cast<int64_t>(gRestoreUsed) + n > kRestorePoolUsable)
        FATAL("getRestoreMemory - Need more static memory");
    // Rounds up to the next 16-byte boundary, and the 8 extra entries counted below pay for that
    // shift. The first block of 100 entries covers bytes 16 to 215; the count is then 108, so the
    // next starts at (216 + 16) & ~15 = 224.
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(gRestorePool) + 2u * static_cast<uintptr_t>(gRestoreUsed) + 16u) &
        ~uintptr_t{15};
    gRestoreUsed += n + 8;
    return reinterpret_cast<uint16_t*>(start);
}

// Gives up every block at once. A light's masterMap points into the pool and is not cleared here,
// so it must be dropped before the memory is handed out again.
void resetRestoreMemory() {
    gRestoreUsed = 0;
}

int restoreMemoryUsed() {
    return gRestoreUsed;
}

// Writes a 32-bit pixel, so the rows must have that depth. The product copies the level into three
// bytes, 0x80 giving 0x808080, which needs a level of 0 to 255. The return value is the same
// whether or not the pixel was on the screen.
int32_t setPixelGrey(int x, int y, int level) {
    if (y >= 0 && y < FrameBuffer.height && y < kMaxScreenRows && x >= 0 && x < FrameBuffer.width &&
        FrameBuffer.rows[y])
        reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] = static_cast<uint32_t>(level) * 0x010101u;
    return level << 16;
}

CVantorLight::CVantorLight(int w, int h) : mapWidth(w), mapHeight(h) {
    width = w;
    height = h;
    farDepth = 255.0f;
    // A start of 999 above an end of 0 marks the row's range as empty.
    for (int r = 0; r < kGridRows; ++r) {
        litRowStart[r] = 999;
        litRowEnd[r] = 0;
    }
}

CVantorLight::~CVantorLight() {
    freeBuffers();
    // These globals may still point at this light, and would dangle once it is gone.
    if (gCurrentCamera == this) gCurrentCamera = nullptr;
    if (gRectCollector == this) gRectCollector = nullptr;
}

void CVantorLight::init() {
    freeBuffers();
    if (mapHeight > kMaxLightMapRows || mapWidth < 1 || mapHeight < 1)
        FATAL("CVantorLight::init - Light %s has a %d x %d map; maps take 1 to %d rows", name, mapWidth,
              mapHeight, kMaxLightMapRows);
    const size_t entries = static_cast<size_t>(mapWidth) * static_cast<size_t>(mapHeight);
    // Rounding the address up to 16 bytes below moves the start by 1 to 16 bytes, which the spare
    // bytes have to cover. The unrounded pointer is kept because delete[] needs it.
    depthMapAllocation = new (std::nothrow) uint8_t[entries * 2 + kLightMapSpareBytes];
    if (!depthMapAllocation) FATAL("CVantorCamera::init - Unable to alloc frame buffer");
    depthMap =
        reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(depthMapAllocation) + 16) & ~uintptr_t{15});
    std::fill(depthMap, depthMap + entries, uint16_t{0xFFFF});
    // One bit per texel with each row padded to whole bytes: a width of 100 takes 13 bytes.
    const size_t maskBytes = static_cast<size_t>((mapWidth + 7) / 8) * static_cast<size_t>(mapHeight);
    mask = new (std::nothrow) uint8_t[maskBytes]();
    if (!mask) FATAL("CVantorCamera::init - Unable to alloc frame buffer");
    float s = spread;
    // The negated test also turns NaN into 0. The index then runs from 0 to 7; a spread of 0.5
    // gives 3.
    if (!(s >= 0.0f)) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    setFilter(&gSmallSpotFilters[static_cast<int>(s * 7.0f)], 0, 0, 0);
}

void CVantorLight::freeBuffers() {
    delete[] depthMapAllocation;
    depthMapAllocation = nullptr;
    depthMap = nullptr;
    freeMasterZBuffer();
    delete[] mask;
    mask = nullptr;
    // filterPixels may point at a filter this light does not own. It is cleared only when it is
    // the private one, which is deleted next.
    if (filterPixels == privateFilter) filterPixels = nullptr;
    delete[] privateFilter;
    privateFilter = nullptr;
}

// The master starts as a copy of the current map. It comes from the restore pool, so it lasts only
// until resetRestoreMemory.
void CVantorLight::allocMasterZBuffer() {
    if (masterMap) FATAL("CVantorLight::allocMasterZBuffer - We already have one!");
    const int entries = mapWidth * mapHeight;
    masterMap = getRestoreMemory(entries);
    if (depthMap) std::memcpy(masterMap, depthMap, static_cast<size_t>(entries) * 2);
}

void CVantorLight::beginScene(int keep) {
    if (sceneOpen) FATAL("CVantorLight::beginScene - Scene already open");
    if (!depthMap) FATAL("CVantorLight::beginScene - Light %s has no map", name);
    openScene(keep); // the camera base's frame is the map
    setRendererCameraPosition(position);
    gRenderer->setFieldOfView(fieldOfView);
    setRendererCameraMatrix(orientation);
    // Entries 1, 4 and 7 produce the view's y, so this stretches the map vertically. It has to
    // follow the setting of the camera matrix and precede the inverse, which must match the scaled
    // view.
    for (const int k : {1, 4, 7})
        gFixedView.v[k] = fm(gFixedView.v[k], verticalScale);
    updateInverseViewMatrix();
    if (!keep) std::fill(depthMap, depthMap + static_cast<size_t>(mapWidth) * mapHeight, uint16_t{0xFFFF});
    // Only the first mapHeight rows are redirected, and endScene restores the same number, so the
    // height must not change while the scene is open.
    for (int y = 0; y < mapHeight; ++y) {
        savedRows[y] = FrameBuffer.rows[y];
        FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(rowOf(depthMap, mapWidth, y));
    }
    cacheView();
    gRenderer->setShadowMode(1);
    gDepthBias = keep ? 0x8000 : 0;
}

void CVantorLight::endScene() {
    if (!sceneOpen) FATAL("CVantorLight::endScene - Scene not open");
    // The farthest drawn depth sets how far drawFlare's beam reaches: 2560 gives 10.0. Empty
    // texels (0xFFFF) do not count, and an empty map gives 0, which suppresses the beam. While
    // rectangles are collected the scan is left out and the earlier distance stays.
    if (!collecting) {
        uint16_t largest = 0;
        const size_t entries = static_cast<size_t>(mapWidth) * mapHeight;
        for (size_t i = 0; i < entries; ++i)
            if (depthMap[i] != 0xFFFF && depthMap[i] > largest) largest = depthMap[i];
        farDistance = largest / 256.0f;
    }
    gRenderer->setShadowMode(0);
    gDepthBias = 0;
    gRenderer->restoreViewport();
    for (int y = 0; y < mapHeight; ++y)
        FrameBuffer.rows[y] = savedRows[y];
    gCurrentCamera = nullptr;
    gRectCollector = nullptr;
    sceneOpen = 0;
}

void CVantorLight::beginBackgroundScene() {
    if (!sceneOpen) FATAL("CVantorLight::beginBackgroundScene - Scene not open");
    // Only the outermost call swaps the rows. Those it saves are the light's own depth map rows,
    // set by beginScene, so ending the background scene returns to the light's scene and not to
    // the screen.
    if (gLightBackgroundDepth++ > 0) return;
    for (int y = 0; y < mapHeight; ++y)
        gLightBackgroundRows[y] = FrameBuffer.rows[y];
    if (!masterMap) {
        gLightBackgroundDepth = 0;
        FATAL("CVantorLight::beginBackgroundScene - No master Z buffer");
    }
    for (int y = 0; y < mapHeight; ++y)
        FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(rowOf(masterMap, mapWidth, y));
    gLightBackgroundShadowMode = gRenderer->isShadowMode();
    gRenderer->setShadowMode(1);
}

// An unmatched call does nothing. The outermost end must come from the light that began, because
// its mapHeight decides how many of the shared saved rows go back.
void CVantorLight::endBackgroundScene() {
    if (gLightBackgroundDepth <= 0) return;
    if (--gLightBackgroundDepth > 0) return;
    for (int y = 0; y < mapHeight; ++y)
        FrameBuffer.rows[y] = gLightBackgroundRows[y];
    // Back to the mode the light's scene was in, so drawing after it still writes depths.
    gRenderer->setShadowMode(gLightBackgroundShadowMode);
}

void CVantorLight::blitZBuffer(const SDirtyRect& r) {
    if (!masterMap) FATAL("CVantorLight::blitZBuffer - No master Z buffer");
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, mapWidth - 1);
    const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, mapHeight - 1);
    if (x0 > x1 || y0 > y1 || !depthMap) return;
    for (int y = y0; y <= y1; ++y)
        std::memcpy(rowOf(depthMap, mapWidth, y) + x0, rowOf(masterMap, mapWidth, y) + x0,
                    static_cast<size_t>(x1 - x0 + 1) * 2);
}

void CVantorLight::blitZBuffer() {
    if (!collecting) {
        dirtyCount = 0;
        return;
    }
    // A count above the limit means that more rectangles were reported than the list holds, so the
    // whole map is copied instead.
    if (dirtyCount > kMaxDirtyRects) {
        blitZBuffer(SDirtyRect{0, mapWidth - 1, 0, mapHeight - 1});
        dirtyCount = 0;
        return;
    }
    if (dirtyCount == 0) return;
    if (!masterMap) FATAL("CVantorLight::blitZBuffer - No master Z buffer");
    // Clamped rectangles and their indices by first row. A sweep keeps the rectangles covering the row
    // ordered by left edge, so the row's intervals merge in one pass; the intervals change only where a
    // rectangle starts or ends, and every row up to there copies the same ones.
    SDirtyRect rects[kMaxDirtyRects];
    int byTop[kMaxDirtyRects], count = 0;
    for (int i = 0; i < dirtyCount; ++i) {
        SDirtyRect r = dirty[i];
        r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, mapWidth - 1), r.y1 = std::min(r.y1, mapHeight - 1);
        rects[i] = r;
        // Rectangles that are empty after clamping are left out; the rest are put in order of
        // first row by insertion.
        if (r.x0 > r.x1 || r.y0 > r.y1) continue;
        int k = count++;
        for (; k > 0 && rects[byTop[k - 1]].y0 > r.y0; --k)
            byTop[k] = byTop[k - 1];
        byTop[k] = i;
    }
    struct SInterval {
        int x0, x1;
    };
    SInterval intervals[kMaxDirtyRects];
    int active[kMaxDirtyRects], activeCount = 0, next = 0;
    // Each turn copies one band of rows with equal intervals. With A on rows 0 to 9, x 0 to 20,
    // and B on rows 5 to 14, x 10 to 30, rows 0 to 4 copy 0 to 20, rows 5 to 9 copy 0 to 30 and
    // rows 10 to 14 copy 10 to 30.
    for (int y = count ? rects[byTop[0]].y0 : 0; next < count || activeCount;) {
        int kept = 0;
        for (int k = 0; k < activeCount; ++k)
            if (rects[active[k]].y1 >= y) active[kept++] = active[k];
        activeCount = kept;
        // With nothing active, the sweep jumps over the gap to the next rectangle's first row.
        if (!activeCount && next < count && rects[byTop[next]].y0 > y) y = rects[byTop[next]].y0;
        for (; next < count && rects[byTop[next]].y0 <= y; ++next) {
            const int added = byTop[next];
            int k = activeCount++;
            for (; k > 0 && rects[active[k - 1]].x0 > rects[added].x0; --k)
                active[k] = active[k - 1];
            active[k] = added;
        }
        if (!activeCount) break;
        int n = 0, until = mapHeight - 1;
        for (int k = 0; k < activeCount; ++k) {
            const SDirtyRect& r = rects[active[k]];
            until = std::min(until, r.y1);
            // Both ends are inclusive, so overlapping spans join and no texel is copied twice;
            // spans that merely adjoin, such as 0 to 4 and 5 to 9, stay separate copies.
            if (n && r.x0 <= intervals[n - 1].x1)
                intervals[n - 1].x1 = std::max(intervals[n - 1].x1, r.x1);
            else
                intervals[n++] = {r.x0, r.x1};
        }
        if (next < count) until = std::min(until, rects[byTop[next]].y0 - 1);
        for (; y <= until; ++y) {
            uint16_t* to = rowOf(depthMap, mapWidth, y);
            const uint16_t* from = rowOf(masterMap, mapWidth, y);
            for (int m = 0; m < n; ++m)
                std::memcpy(to + intervals[m].x0, from + intervals[m].x0,
                            static_cast<size_t>(intervals[m].x1 - intervals[m].x0 + 1) * 2);
        }
    }
    dirtyCount = 0;
}

void CVantorLight::clipToCircle() {
    if (!round || !depthMap) return;
    const int64_t hw = mapWidth / 2, hh = mapHeight / 2;
    // For a square map this is the squared half width. The loops test the upper left quarter and
    // mirror the result to the other three: in a 64 x 64 map the corner texel has 32 * 32 + 32 *
    // 32 = 2048, above 1024, so all four corners become 0.
    const int64_t limit = static_cast<int64_t>(mapWidth) * mapHeight / 4;
    for (int i = 0; i < hh; ++i)
        for (int j = 0; j < hw; ++j) {
            const int64_t dx = j - hw, dy = hh - i;
            if (dx * dx + dy * dy <= limit) continue;
            rowOf(depthMap, mapWidth, i)[j] = 0;
            rowOf(depthMap, mapWidth, i)[mapWidth - 1 - j] = 0;
            rowOf(depthMap, mapWidth, mapHeight - 1 - i)[mapWidth - 1 - j] = 0;
            rowOf(depthMap, mapWidth, mapHeight - 1 - i)[j] = 0;
        }
}

uint16_t* CVantorLight::markTexel(const SFixedPoint& p, int column, int row) {
    if (p.z <= 0 || !depthMap) return nullptr;
    // Shifts the 16.16 position by 0, 0.25, 0.5 or 0.75 texel according to the pixel's place in a
    // 2 x 2 pattern, which dithers the edges between texels. x = 10.6 falls in texel 10 on even
    // rows and in texel 11 on odd ones.
    const int64_t offset = ((row & 1) ? 0x8000 : 0) + ((column & 1) ? 0x4000 : 0);
    const int64_t u = (static_cast<int64_t>(p.x) + offset) >> 16,
                  v = (static_cast<int64_t>(p.y) + offset) >> 16;
    if (round) {
        const int64_t r = mapWidth / 2;
        if ((u - r) * (u - r) + (v - r) * (v - r) > r * r) return nullptr;
    }
    if (u < 0 || v < 0 || u >= mapWidth || v >= mapHeight) return nullptr;
    // Texel u = 13 sets bit 5 of the row's byte 1.
    if (mask) mask[v * ((mapWidth + 7) / 8) + u / 8] |= static_cast<uint8_t>(1u << (u & 7));
    return rowOf(depthMap, mapWidth, static_cast<int>(v)) + u;
}

void CVantorLight::clearMask() {
    if (mask) std::memset(mask, 0, static_cast<size_t>((mapWidth + 7) / 8) * mapHeight);
}

// Looks at whole mask bytes, so the columns widen to multiples of 8: x 10 to 12 tests texels 8 to
// 15. A marked texel inside the rectangle is found, but one just beside it can also give true.
bool CVantorLight::isRectLit(int x0, int x1, int y0, int y1) const {
    if (!mask) return false;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, mapWidth - 1), y1 = std::min(y1, mapHeight - 1);
    const int stride = (mapWidth + 7) / 8;
    for (int y = y0; y <= y1; ++y)
        for (int b = x0 / 8; b <= x1 / 8; ++b)
            if (mask[y * stride + b]) return true;
    return false;
}

int CVantorLight::isBoxVisible(const int32_t (*)[3]) {
    return boxFacesVisible();
}

void CVantorLight::drawZBufferThumb(int x, int y, int size) {
    if (!depthMap || size < 1 || x < 0 || y < 0 || x + size > FrameBuffer.width ||
        y + size > FrameBuffer.height || y + size > kMaxScreenRows)
        return;
    // Steps in 1/256 texel: a map 512 wide shown at size 128 steps by 1024, or 4 texels per pixel.
    const int64_t stepU = static_cast<int64_t>(mapWidth) * 256 / size,
                  stepV = static_cast<int64_t>(mapHeight) * 256 / size;
    auto sample = [&](int i, int j) {
        const int64_t u = (j * stepU) >> 8, v = (i * stepV) >> 8;
        return rowOf(
            depthMap, mapWidth,
            static_cast<int>(std::min<int64_t>(v, mapHeight - 1)))[std::min<int64_t>(u, mapWidth - 1)];
    };
    int smallest = 0xFFFF, largest = 0;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const int d = sample(i, j);
            if (d == 0 || d == 0xFFFF) continue;
            smallest = std::min(smallest, d), largest = std::max(largest, d);
        }
    // Avoids a division by zero when all drawn depths are equal. Otherwise the range is stretched
    // to 0 to 255 with near texels dark: 2000 between 1000 and 3000 gives 1000 * 255 / 2000 = 127.
    if (largest == smallest) ++largest;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const int d = sample(i, j);
            if (d == 0 || d == 0xFFFF || !FrameBuffer.rows[y + i]) continue;
            const int g = (d - smallest) * 255 / (largest - smallest);
            if (FrameBuffer.bitsPerPixel == 32)
                reinterpret_cast<uint32_t*>(FrameBuffer.rows[y + i])[x + j] =
                    static_cast<uint32_t>(g) * 0x010101u;
        }
    if (gGameState->showDebugInfo) printStringBetween2D(x, x + size, y + size - 11, "%s", name);
}

void CVantorLight::drawZBufferView(int x, int y, int brightness) {
    if (!depthMap) return;
    int noise[100];
    for (int& n : noise)
        n = (crtRand() & 31) - 16;
    const int rows = std::min(FrameBuffer.height, kMaxScreenRows);
    const int bytes = FrameBuffer.bitsPerPixel / 8;
    for (int r = 0; r < rows; ++r)
        if (FrameBuffer.rows[r])
            std::memset(FrameBuffer.rows[r], 0, static_cast<size_t>(FrameBuffer.width) * bytes);
    // Frames above 320 x 240 get two pixels per texel across, but only every second row is
    // written; the rows between stay black from the clearing above.
    const bool tall = FrameBuffer.height > 240, wide = FrameBuffer.width > 320;
    int noiseIndex = 0;
    auto put = [&](uint8_t* row, int sx, uint32_t pixel) {
        if (sx < 0 || sx >= FrameBuffer.width) return;
        if (bytes == 4)
            reinterpret_cast<uint32_t*>(row)[sx] = pixel;
        else if (bytes == 2)
            reinterpret_cast<uint16_t*>(row)[sx] = static_cast<uint16_t>(pixel);
    };
    for (int i = 0; i < mapHeight; ++i) {
        const int sy = tall ? y + 2 * i : y + i;
        if (sy < 0 || sy >= rows || !FrameBuffer.rows[sy]) continue;
        uint8_t* row = FrameBuffer.rows[sy];
        int g = 0;
        for (int j = 0; j < mapWidth; ++j) {
            const int d = rowOf(depthMap, mapWidth, i)[j];
            if (d == 0) continue;
            // Near texels come out bright: depth 2560 gives 40, and without noise 127 - 40 = 87. A
            // far depth or an empty texel exceeds 127 and ends as 0, black unless brightness is
            // added.
            int v = (d >> 6) + noise[noiseIndex];
            noiseIndex = (noiseIndex + 1) % 100;
            if (v < 0 || v > 127) v = 127;
            v = 127 - v;
            if (brightness > 0) v = std::min(v + brightness, 255);
            // Averages with the texel before, which smears the picture to the right: from 0, two
            // texels of 87 give 43 and then 65. Red and green get three quarters of the value, for
            // a blue tint.
            g = (g + v) / 2;
            const uint32_t rg = static_cast<uint32_t>(3 * g / 4), b = static_cast<uint32_t>(g);
            uint32_t pixel;
            if (bytes == 2)
                pixel = ((rg / std::max(gRedDivisor, 1u)) << gRedShift) |
                        ((rg / std::max(gGreenDivisor, 1u)) << gGreenShift) |
                        ((b / std::max(gBlueDivisor, 1u)) << gBlueShift);
            else
                pixel = (rg << 16) | (rg << 8) | b;
            if (wide) {
                put(row, x + 2 * j, pixel);
                put(row, x + 2 * j + 1, pixel);
            } else {
                put(row, x + j, pixel);
            }
        }
    }
}
