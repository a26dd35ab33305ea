/*
 * Models drifting fog as a 16 x 16 x 16 block of noise that repeats through space and is summed
 * along rays. setFog supplies colour, drift, ceiling and density, and advanceFogTime moves the
 * frame position and the grid offset. For the backdrop, prepareFogFrame brings gFog.current up to
 * date from the stored frames, and the two span painters then change the cells that pass their
 * depth test. For objects, fogValueAt marches through the grid from the eye. prepareFogFrame has
 * to come before paintBeamSpan, because it overwrites what the beams added.
 */
#include "core/camera/fog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/crt_rand.h"
#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/draw2d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "engine/render/interpreter.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"

SFogGrid gFogGrid;
SFogState gFog;

namespace {
int32_t truncTo32(double v) {
    // The negated comparison also catches NaN, which becomes INT32_MIN. Values out of range go to
    // the nearest limit, since casting them directly would be undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

int cellIndex(int32_t p) {
    // A cell is 256 fixed units wide and the grid repeats every 16 cells. Position 4200 gives 16
    // and wraps to cell 0; -300 gives -1 and wraps to 15.
    return (p / 256) & 15;
}
} // namespace

void makeFogGrid(SFogGrid* grid) {
    // The order of the loops decides which random number each cell gets, and the fill takes 4096
    // numbers from the shared crtRand sequence.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                grid->density[z * 256 + y * 16 + x] = static_cast<uint8_t>(crtRand() & 0xFF);
    auto at = [&](int x, int y, int z) -> unsigned {
        return grid->density[(z & 15) * 256 + (y & 15) * 16 + (x & 15)];
    };
    // Each cell becomes the mean of itself and its six neighbours, wrapped at the borders so that
    // the repeated block has no seam. The pass works in place, so later cells average in
    // neighbours that are already smoothed.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z) {
                const unsigned sum = at(x, y, z) + at(x - 1, y, z) + at(x + 1, y, z) + at(x, y - 1, z) +
                                     at(x, y + 1, z) + at(x, y, z - 1) + at(x, y, z + 1);
                grid->density[z * 256 + y * 16 + x] = static_cast<uint8_t>(sum / 7);
            }
    grid->offset[0] = grid->offset[1] = grid->offset[2] = 0;
}

int32_t fogAlongRay(const SFogGrid* grid, const int32_t a[3], const int32_t b[3], int32_t depth) {
    if (depth == 0) return 0;
    // The march takes one sample per 256 units of depth, so a ray shorter than that returns 0. It
    // starts at a and stops one step short of b.
    const int32_t n = depth / 256;
    if (n <= 0) return 0;
    int32_t step[3], p[3];
    for (int i = 0; i < 3; ++i) {
        step[i] = static_cast<int32_t>((static_cast<int64_t>(b[i]) - a[i]) / n);
        p[i] = a[i] + grid->offset[i];
    }
    const int32_t h = grid->ceiling;
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int cell = grid->density[cellIndex(p[2]) * 256 + cellIndex(p[1]) * 16 + cellIndex(p[0])];
        int32_t m = static_cast<int32_t>((static_cast<int64_t>(cell) * grid->densityScale) >> 16);
        // A ceiling of 0 turns the height falloff off. Otherwise the density is full below height
        // 0 and fades linearly to nothing at the ceiling: with h = 512 and p[1] = 128 the factor
        // is 384 / 512, or 0xC000.
        if (h != 0) {
            int64_t k;
            if (p[1] > h)
                k = 0;
            else if (p[1] < 0)
                k = 0x10000;
            else
                k = (static_cast<int64_t>(h) - p[1]) * 0x10000 / h;
            m = static_cast<int32_t>((m * k) >> 16);
        }
        sum += m;
        // 0x4000 means fully fogged, so the march can end early. fogValueAt depends on this exact
        // limit to recognise saturation.
        if (sum > 0x4000) return 0x4000;
        for (int j = 0; j < 3; ++j)
            p[j] += step[j];
    }
    return sum;
}

void setFogGridTime(SFogGrid* grid, int32_t index, int32_t fraction) {
    // t counts frames in 1/256 steps and drift is 16.16 units per frame, so the offset comes out
    // in fixed units. Index 2, fraction 0x8000 and a drift of 1.0 give t = 640 and offset -640;
    // sampling further back makes the fog appear to move forward.
    const int64_t t = ((static_cast<int64_t>(index) << 16) + fraction) * 256 >> 16;
    for (int i = 0; i < 3; ++i)
        grid->offset[i] = static_cast<int32_t>(-(t * grid->drift[i]) >> 16);
}

void setFog(const SFogSettings& s) {
    gFog.colour[0] = s.fogR;
    gFog.colour[1] = s.fogG;
    gFog.colour[2] = s.fogB;
    // The renderer gets gamma-corrected values while gFog.colour keeps the raw ones, which
    // setGamma needs to send the colour again.
    apiSetFogColor(getIntensityByte(s.fogR & 0xFF), getIntensityByte(s.fogG & 0xFF),
                   getIntensityByte(s.fogB & 0xFF));
    for (int i = 0; i < 3; ++i)
        gFogGrid.drift[i] = truncTo32(s.fogVel[i] * 65536.0);
    gFogGrid.ceiling = truncTo32(s.fogScalars[0] * 256.0);
    gFogGrid.densityScale = truncTo32(s.fogScalars[1] * 65536.0);
}

int fogFrameCount(const SFogSettings& s) {
    // Fog without drift looks the same at every time, so a single frame is enough.
    return s.fogVel[0] == 0.0f && s.fogVel[1] == 0.0f && s.fogVel[2] == 0.0f ? 1 : kFogFrames;
}

void writeFogParams(const SFogSettings& s, COutStream* out) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, "fogR,fogG,fogB\n%d,%d,%d\nfogVel\n%f,%f,%f\n%f,%f\n%f\n",
                                s.fogR, s.fogG, s.fogB, s.fogVel[0], s.fogVel[1], s.fogVel[2],
                                s.fogScalars[0], s.fogScalars[1], s.temperature);
    out->write(text, n);
}

void blendFogFrames(int32_t index, int32_t fraction, int gridWidth, int gridHeight) {
    // advanceFogTime can leave the fraction at exactly 0x10000, and the clamp keeps the first
    // weight from going negative.
    const int32_t b = fraction < 0 ? 0 : fraction > 0xFFFF ? 0xFFFF : fraction;
    // The mask makes the last frame blend into the first, and it works only while kFogFrames is a
    // power of two.
    const int a = index & (kFogFrames - 1), c = (a + 1) & (kFogFrames - 1);
    // The weights carry six extra bits, removed by the final shift. At fraction 0x8000, cells of
    // 100 and 200 give 3199 + 6400 = 9599, and 9599 >> 6 is 149.
    const int32_t wa = 128 * ((0xFFFF - b) >> 1), wc = 128 * (b >> 1);
    for (int y = 0; y < gridHeight; ++y)
        for (int x = 0; x < gridWidth; ++x) {
            const int i = y * 320 + x;
            const int32_t p = static_cast<int32_t>((static_cast<int64_t>(gFog.frames[a][i]) * wa) >> 16);
            const int32_t q = static_cast<int32_t>((static_cast<int64_t>(gFog.frames[c][i]) * wc) >> 16);
            const int32_t v = (p + q) >> 6;
            gFog.current[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
}

void prepareFogFrame(int gridWidth, int gridHeight) {
    if (gFog.frameCount > 1) {
        blendFogFrames(gFog.index, gFog.fraction, gridWidth, gridHeight);
    } else if (gFog.refresh) {
        // A single frame needs copying only when refresh is set, as paintBeamSpan does, to wipe
        // the last beams from gFog.current.
        std::memcpy(gFog.current, gFog.frames[0], sizeof gFog.current);
        gFog.refresh = 0;
    }
}

void advanceFogTime(int32_t dt) {
    gFog.fraction += 4 * dt;
    // A loop is used because a long tick can span several frames. The test is strict: dt = 0x4000
    // from fraction 0 leaves 0x10000 with the index unchanged, and the carry follows on a later
    // call.
    while (gFog.fraction > 0x10000) {
        gFog.fraction -= 0x10000;
        gFog.index = (gFog.index + 1) & (kFogFrames - 1);
    }
    setFogGridTime(&gFogGrid, gFog.index, gFog.fraction);
}

void CVantorCamera::resetFogGrid() {
    makeFogGrid(&gFogGrid);
}

int32_t CVantorCamera::fogValueAt(const int32_t p[3], int) {
    double sq = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The distance is worked out in doubles because squares of 32-bit coordinate differences
        // would overflow integers.
        const double d = (static_cast<double>(p[i]) - eye[i]) / 256.0;
        sq += d * d;
    }
    const int32_t length = truncTo32(std::sqrt(sq) * 256.0);
    const int64_t s = 255 * static_cast<int64_t>(fogAlongRay(&gFogGrid, eye, p, length));
    // A saturated march (0x4000) reaches 255 exactly; it reads as saturated.
    if ((s >> 14) >= 255) return 0xFFFF;
    // The march's 0..0x4000 is scaled to 0..255 and moved to the high byte. A sum of 0x2000 gives
    // 127, returned as 32512.
    return static_cast<int32_t>((s >> 14) << 8);
}

void CVantorCamera::setObjectFog(const CVector* point, int extra) {
    // Objects drawn while a background scene is open, or without a point, get no fog of their own.
    if (!point || gBackgroundDepth > 0) {
        gObjectFog = 0;
        return;
    }
    int32_t p[3];
    point->toFixed(p);
    gObjectFog = fogValueAt(p, extra);
    gFogColor = fogColourPixel();
}

namespace {
// The grid row of a screen row relative to the clip window's top, or -1 when the level skips it.
int gridRowOf(int row) {
    // At level 1 only even rows have a grid row: row 6 maps to 3 and row 7 is skipped, so a
    // polygon paints each cell row once.
    const int level = gCameraGridLevel;
    if (level > 0 && (row & ((1 << level) - 1)) != 0) return -1;
    return row >> level;
}
} // namespace

void paintFogSpan(int row, SScanEdge* left, SScanEdge* right) {
    const CVantorCamera* cam = gCurrentCamera;
    if (!cam) return;
    const int r = gridRowOf(row);
    if (r < 0 || r >= cam->gridHeight || r >= 240) return;
    int x0 = (left->x >> 16) - ClipWindow.left, x1 = (right->x >> 16) - ClipWindow.left;
    int32_t d0 = left->depth, d1 = right->depth;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(d0, d1);
    }
    const int step = cam->gridStep;
    const int screenRow = r * step;
    if (screenRow >= FrameBuffer.height || !FrameBuffer.zRows[screenRow]) return;
    // Depth is spread over the gaps between cells so that it runs from one edge to the other. From
    // x = 10 to 18 at step 2 there are five cells and four depth steps; a single cell takes no
    // step.
    const int cells = (x1 - x0) / step + 1;
    const int64_t depthStep = cells > 1 ? (static_cast<int64_t>(d1) - d0) / (cells - 1) : 0;
    int64_t d = d0;
    const uint8_t value = static_cast<uint8_t>(gFog.paintDensity / 256);
    for (int x = x0; x <= x1; x += step, d += depthStep) {
        const int c = x / step;
        if (x < 0 || x >= FrameBuffer.width || c >= cam->gridWidth || c >= 320) continue;
        if (FrameBuffer.zRows[screenRow][x] < static_cast<uint32_t>(d >> 8)) {
            const int i = r * 320 + c;
            // With several frames the value goes into each of them, because blendFogFrames
            // rebuilds gFog.current from the frames and would lose a value written only there.
            if (gFog.frameCount == 1)
                gFog.current[i] = value;
            else
                for (auto& frame : gFog.frames)
                    frame[i] = value;
        }
    }
}

void paintBeamSpan(int row, SScanEdge* left, SScanEdge* right) {
    const CVantorCamera* cam = gCurrentCamera;
    if (!cam) return;
    const int r = gridRowOf(row);
    if (r < 0 || r >= cam->gridHeight || r >= 240) return;
    const int level = gCameraGridLevel;
    int c0 = ((left->x >> 16) - ClipWindow.left) >> level, c1 = ((right->x >> 16) - ClipWindow.left) >> level;
    int32_t s0 = left->shade, s1 = right->shade, d0 = left->depth / 256, d1 = right->depth / 256;
    if (c1 < c0) {
        std::swap(c0, c1);
        std::swap(s0, s1);
        std::swap(d0, d1);
    }
    const int count = c1 - c0;
    // Dividing by count + 1 avoids a division by zero when both edges fall in the same cell. The
    // loop leaves out c1, so such a span paints nothing.
    const int32_t sStep = (s1 - s0) / (count + 1), dStep = (d1 - d0) / (count + 1);
    const int step = cam->gridStep, screenRow = r * step;
    if (screenRow >= FrameBuffer.height || !FrameBuffer.zRows[screenRow]) return;
    int32_t s = s0, d = d0;
    for (int c = c0; c < c1; ++c, s += sStep, d += dStep) {
        if (c < 0 || c >= cam->gridWidth || c >= 320 || c * step >= FrameBuffer.width) continue;
        if (static_cast<uint32_t>(d) > FrameBuffer.zRows[screenRow][c * step]) {
            uint8_t& fog = gFog.current[r * 320 + c];
            // The beam adds to the fog already there, and the random term dithers the lost
            // fraction. Fog 10 with shade 384 gives 11 when the term is 0 and 12 when it is 128.
            const int32_t v = (fog * 256 + s + nextLightRandom()) >> 8;
            fog = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    // Beams are added straight into gFog.current, so the single-frame case must be copied afresh
    // next time or they would build up from frame to frame.
    gFog.refresh = 1;
}
