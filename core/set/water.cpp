/*
 * Finds which square tiles of a water plane a camera can see, then draws them with an animated
 * texture and optional waves. buildVisibleTiles fills the list in gWaterFrame with grid steps (i,
 * j) from the world grid's centre; draw turns those steps back into positions, so both must work
 * with the same tileSize and grid corners. draw also moves the texture frame, scroll and wave
 * phase on, so each call counts as one frame.
 */
#include "core/set/water.h"

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

SWaterShared gWaterShared;
SWaterFrameState gWaterFrame;
CWater gWater;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kTexels256 = 256 << 16;

struct STextureList {
    STextureHandle handles[kWaterTextureCount];
    STextureList() {
        for (int i = 0; i < kWaterTextureCount; ++i)
            std::snprintf(handles[i].name, sizeof handles[i].name, "WATER%d.RAW", i);
    }
};
STextureList gPlaneTextures;
STextureList gPatchTextures;

struct SQuadFace {
    SPolyPrefix prefix;
    SFaceVertex corners[4];
};

// The tile corners in order (0, 0), (1, 0), (1, 1), (0, 1) of (i, j).
constexpr int kCornerI[4] = {0, 1, 1, 0};
constexpr int kCornerJ[4] = {0, 0, 1, 1};

int32_t wrapTexels(int32_t t) {
    while (t < 0)
        t += kTexels256;
    while (t >= kTexels256)
        t -= kTexels256;
    return t;
}

} // namespace

STextureHandle* waterPlaneTexture(int frame) {
    return &gPlaneTextures.handles[frame & 15];
}

STextureHandle* waterPatchTexture(int frame) {
    return &gPatchTextures.handles[frame & 15];
}

void CWater::buildVisibleTiles() {
    visibleArea = 0.0f;
    gWaterFrame.tileCount = 0;
    if (level == 0.0f) return;
    // Written as a negated test so that NaN is replaced too.
    if (!(tileSize > 0.0f)) {
        if (gConsole) gConsole->printf("Water tile size %f is not positive: using 32.0\n", tileSize);
        tileSize = kDefaultWaterTileSize;
    }
    const CVector& mn = gWorldGrid.getMinCorner();
    const CVector& mx = gWorldGrid.getMaxCorner();
    const float cx = (mn.x + mx.x) / 2, cz = (mn.z + mx.z) / 2;
    // The field overshoots the grid's half width and depth by a tenth; the grid's full height also
    // counts, so a tall, narrow set gets a wider field.
    const float extent = std::max({0.0f, 1.1f * (mx.x - mn.x) / 2, mx.y - mn.y, 1.1f * (mx.z - mn.z) / 2});
    // Must come before n and side, which both depend on the size it may change. With an extent of
    // 550 and 32-unit tiles, n = 550 / 32 + 1 = 18, so i and j run from -18 to 17.
    boundTileSize(extent);
    const int n = static_cast<int>(extent / tileSize + 1);
    const int32_t side = static_cast<int32_t>(tileSize * 256);
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } quad{};
    quad.prefix.count = 4;
    for (int k = 0; k < 4; ++k)
        quad.index[k] = k;
    const RenderMode savedMode = gRenderMode;
    for (int i = -n; i < n; ++i) {
        for (int j = -n; j < n; ++j) {
            gRenderer->setObjectPosition(static_cast<float>(i) * tileSize + cx, level,
                                         static_cast<float>(j) * tileSize + cz);
            // Keeps only the clip flags that all four corners share; the tile is dropped when one
            // of these is something other than kClipOutside.
            uint32_t common = ~0u;
            for (int k = 0; k < 4; ++k) {
                const int32_t p[3] = {kCornerI[k] * side, 0, kCornerJ[k] * side};
                common &= projectPointToVertex(k, p);
            }
            if (common & ~kClipOutside) continue;
            gRenderMode = 16;
            const bool visible = gRenderer->isFaceVisible(reinterpret_cast<const SPolyRecord*>(&quad));
            gRenderMode = savedMode;
            if (!visible) continue;
            addVisibleTile(i, j);
        }
    }
    visibleArea = static_cast<float>(gWaterFrame.tileCount) * tileSize * tileSize;
    if (gConsole) gConsole->printf("Vis water tiles : %d, SqFt : %f\n", gWaterFrame.tileCount, visibleArea);
}

void CWater::boundTileSize(float extent) {
    // Every tile of the field is tested each time a camera is prepared, and its corners become 24.8
    // fixed-point coordinates: a tiny size would make the field endless, a huge one would not fit.
    const float smallest = extent / static_cast<float>(kMaxWaterTileReach - 1);
    float bounded = tileSize;
    // Dividing by 63 rather than 64 leaves the ratio below the limit, so the next camera does not
    // trip this test again. Extent 550 with size 1 gives 550 / 63, about 8.73.
    if (static_cast<double>(extent) / tileSize >= kMaxWaterTileReach)
        bounded = smallest;
    else if (tileSize > kMaxWaterTileSize)
        bounded = kMaxWaterTileSize;
    if (bounded == tileSize) return;
    if (gConsole && bounded > tileSize)
        gConsole->printf("Water tile size %g is too small for this set: using %g\n", tileSize, bounded);
    else if (gConsole)
        gConsole->printf("Water tile size %g is too large: using %g\n", tileSize, bounded);
    tileSize = bounded;
}

void CWater::addVisibleTile(int i, int j) {
    if (gWaterFrame.tileCount >= kMaxWaterTiles) FATAL("Too many visible water tiles!");
    gWaterFrame.tiles[gWaterFrame.tileCount][0] = i;
    gWaterFrame.tiles[gWaterFrame.tileCount][1] = j;
    ++gWaterFrame.tileCount;
}

void CWater::advanceFrame(float frameTime, int32_t frameTicks) {
    SWaterFrameState& f = gWaterFrame;
    f.frameClock += frameTicks;
    // At most one texture frame passes per call, and the remainder stays on the clock. The default
    // period of 8192 gives 8 frames a second.
    if (f.frameClock > gWaterShared.waterFramePeriod) {
        f.frameClock -= gWaterShared.waterFramePeriod;
        f.frame = (f.frame + 1) % kWaterTextureCount;
    }
    // Texels per second times seconds, scaled to 16.16 and folded back into one 256-texel span:
    // 250 + 10 texels becomes 4.
    f.u = wrapTexels(f.u + static_cast<int32_t>(gWaterShared.waterScrollU * frameTime * 65536));
    f.v = wrapTexels(f.v + static_cast<int32_t>(gWaterShared.waterScrollV * frameTime * 65536));
    f.phase += frameTime * kPi;
}

void CWater::draw(int mode, float frameTime, int32_t frameTicks) {
    if (level == 0.0f) return;
    advanceFrame(frameTime, frameTicks);
    SWaterFrameState& f = gWaterFrame;
    CVR::texture(waterPlaneTexture(f.frame));

    const CVector& mn = gWorldGrid.getMinCorner();
    const CVector& mx = gWorldGrid.getMaxCorner();
    const float cx = (mn.x + mx.x) / 2, cz = (mn.z + mx.z) / 2;
    SQuadFace face{};
    face.prefix.opcode = 41;
    face.prefix.count = 4;
    for (int k = 0; k < 4; ++k) {
        face.corners[k].index = k;
        // Each tile spans a full 256 texels, so neighbours differ by one whole span at a shared
        // edge wherever the scroll stands.
        face.corners[k].u = f.u + kCornerI[k] * kTexels256;
        face.corners[k].v = f.v + kCornerJ[k] * kTexels256;
    }
    const SFaceRecord* record = reinterpret_cast<const SFaceRecord*>(&face);
    for (int t = 0; t < f.tileCount; ++t) {
        const int i = f.tiles[t][0], j = f.tiles[t][1];
        const float ox = static_cast<float>(i) * tileSize + cx, oz = static_cast<float>(j) * tileSize + cz;
        gRenderer->setObjectPosition(ox, level, oz);
        for (int k = 0; k < 4; ++k) {
            // Height comes from the corner's place in the whole field, not in the tile, so
            // neighbours agree on shared corners and no gap opens: corner 1 of tile (0, 0) and
            // corner 0 of tile (1, 0) are both (1, 0). Crests alternate from step to step along i
            // and repeat every four steps along j.
            const int ci = i + kCornerI[k], cj = j + kCornerJ[k];
            float height = 0.0f;
            if (wavesOn)
                height = gWaterShared.waveAmplitude *
                         std::sin(static_cast<float>(cj) * kPi / 2 + static_cast<float>(ci) * kPi + f.phase);
            // The vertex is relative to the tile's object position, in 1/256 units; the light
            // below takes the same corner in world coordinates.
            const int32_t p[3] = {static_cast<int32_t>(kCornerI[k] * tileSize * 256),
                                  static_cast<int32_t>(height * 256),
                                  static_cast<int32_t>(kCornerJ[k] * tileSize * 256)};
            projectPointToVertex(k, p);
            const CVector world(ox + kCornerI[k] * tileSize, level + height, oz + kCornerJ[k] * tileSize);
            gSet->omniTint(world, CVector(0, 0, 0), k);
        }
        // mode counts only for still water without acceleration; waves and the accelerated path
        // each have their own face call.
        if (wavesOn) {
            gRenderer->setShade(0xA000);
            gRenderer->translucentFace(record);
        } else if (!gAccelerated) {
            if (mode == 0)
                gRenderer->decalFace(record);
            else
                gRenderer->litFace(record);
        } else {
            gRenderer->setLineColor(1);
            gRenderer->flatFace(record);
        }
    }
}

void CWater::reloadTextures() {
    for (STextureHandle& handle : gPlaneTextures.handles)
        CVR::texture(&handle);
}
