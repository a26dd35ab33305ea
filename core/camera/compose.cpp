/*
 * Turns the stored backdrop picture into the visible frame, scaling each pixel by its smoothed,
 * gamma-corrected light and blending it toward the fog colour. renderBackdrop drives the work: it
 * smooths gLightCells.light into gSmoothedLight, passes one SRelightRow per picture row to
 * relightRow32 or relightRow16, then recomposes the listed depth-edge pixels one at a time. The
 * plain path and the SSE2 paths repeat the arithmetic of pairAt and composePixel, so a change to
 * one has to be made in the others as well. setGamma must fill gIntensityTable before the first
 * frame, because a table of zeros makes the gains and the fog colour 0.
 */
#include "core/camera/compose.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "wincore/display/frame_buffer.h"

// The 241st row is there for reads past the end of the grid. In a 640-pixel row at step 2 the last
// pair is cell 319 and also reads cell 320, which for grid row 239 is the first cell of row 240.
uint8_t gSmoothedLight[320 * 241];
uint32_t gIntensityTable[256];

namespace {
constexpr int kFullFogWeight = 16320; // 64 x 255

// Gamma-corrected level, clamped to 128 so that a full channel times it stays a signed 16-bit value.
[[gnu::always_inline]] inline int gain(int level) {
    // A gain of 64 is close to neutral and 128 doubles the channel: without fog or dither, 100
    // becomes 99 at gain 64 and 199 at gain 128.
    const int g = static_cast<int>(gIntensityTable[level & 0xFF] & 0xFF);
    return g > 128 ? 128 : g;
}

[[gnu::always_inline]] inline int fogWeight(int fog, int lightForFog) {
    // Half of the light level is added to the fog, so lit fog looks denser. Fog 100 under light 80
    // gives 140 x 64 = 8960, and the cap at 255 keeps the weight within kFullFogWeight, so its
    // complement in composePixel cannot go negative.
    const int i = fog + lightForFog / 2;
    return 64 * (i > 255 ? 255 : i);
}

// One pixel of four channels: c x g blended toward the fog colour by weight f, plus the dither.
uint32_t composePixel(uint32_t c, int g, int f, uint32_t fc, int dither) {
    uint32_t out = 0;
    // The two weights add up to 16320, so more fog means less picture. At f = 16320 the picture
    // term vanishes and a fog channel of 200 comes out as 199.
    const int fPrime = kFullFogWeight - f;
    for (int i = 0; i < 4; ++i) {
        const int a = ((((c >> (8 * i)) & 0xFF) * g) * fPrime) >> 16;
        const int b = ((((fc >> (8 * i)) & 0xFF) * 64) * f) >> 16;
        // The sum still carries four fraction bits here, so the dither counts in sixteenths of a
        // level. Channel 100 at gain 64 without fog gives a = 1593: dithers 0 and 4 yield 99, 8
        // and 12 yield 100, and a 2 x 2 block averages 99.5.
        const int v = (a + b + dither) >> 4;
        out |= static_cast<uint32_t>(v > 255 ? 255 : v) << (8 * i);
    }
    return out;
}

// The gains and fog weights of the pixel pair at x (step 2: one cell; step 1: two cells).
struct SPair {
    int g0, g1, f0, f1;
};

[[gnu::always_inline]] inline SPair pairAt(const SRelightRow& in, int x, int step, int odd,
                                           bool flat = false) {
    // At step 2 a cell covers two pixels, so x is halved and the following cell is read too. The
    // light row must therefore hold one cell more than the pairs themselves cover.
    if (step == 2) {
        const int c = x >> 1;
        int a = in.light[c], b = in.light[c + 1];
        // Odd picture rows lie halfway between two grid rows, so their levels are the mean of this
        // row and the one below. lightBelow is read only in this case.
        if (odd) {
            a = (a + in.lightBelow[c]) >> 1;
            b = (b + in.lightBelow[c + 1]) >> 1;
        }
        const int g0 = gain(a);
        // Interpolation is between gains, after the gamma table, not between light levels. Gains
        // 40 and 60 give the second pixel 50; averaging the levels first would give other bytes
        // than the wide loop in relightRow32.
        const int g1 = flat ? g0 : (g0 + gain(b)) >> 1;
        // Both pixels share one fog weight, built from this cell's fog and the next cell's light
        // b. The wide loop makes the same choice by loading its levels from c + 1, and the two
        // must agree.
        const int f = fogWeight(in.fog[c], b);
        return {g0, g1, f, f};
    }
    const int l0 = in.light[x], l1 = in.light[x + 1];
    return {gain(l0), gain(l1), fogWeight(in.fog[x], l0), fogWeight(in.fog[x + 1], l1)};
}

#if defined(__SSE2__)
// Two pixels in eight 16-bit lanes; the same arithmetic as composePixel.
uint64_t composePairSse2(uint64_t pixels, const SPair& p, uint32_t fc, int d0, int d1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(pixels)), zero);
    const __m128i fog = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(fc)), zero);
    const __m128i fog64 = _mm_slli_epi16(_mm_unpacklo_epi64(fog, fog), 6);
    // _mm_set_epi16 lists lanes from the highest down, so the second pixel's values come first and
    // the first pixel lands in the low four lanes, matching the order of the unpacked bytes.
    const __m128i g = _mm_set_epi16(short(p.g1), short(p.g1), short(p.g1), short(p.g1), short(p.g0),
                                    short(p.g0), short(p.g0), short(p.g0));
    const __m128i f = _mm_set_epi16(short(p.f1), short(p.f1), short(p.f1), short(p.f1), short(p.f0),
                                    short(p.f0), short(p.f0), short(p.f0));
    const __m128i fPrime = _mm_sub_epi16(_mm_set1_epi16(kFullFogWeight), f);
    const __m128i d =
        _mm_set_epi16(short(d1), short(d1), short(d1), short(d1), short(d0), short(d0), short(d0), short(d0));
    // mullo keeps the low 16 bits, which hold all of c x g because the gain stops at 128. mulhi
    // then returns the upper half of the signed 32-bit product, which is the >> 16 of
    // composePixel.
    const __m128i a = _mm_mulhi_epi16(_mm_mullo_epi16(c, g), fPrime);
    const __m128i b = _mm_mulhi_epi16(fog64, f);
    const __m128i sum = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(a, b), d), 4);
    // The unsigned saturating pack does the clamp to 255 that composePixel writes out by hand. The
    // first pixel ends up in the low 32 bits, where relightRow expects it.
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(sum, zero)));
}
#endif

// Composes the row's pixels as 32-bit values (0x00RRGGBB at 16 bits) through a store callback.
// Composes the row's pixels as 32-bit values (0x00RRGGBB at 16 bits) through a store callback. An odd
// count (a row shifted by the shake) leaves the last pair's second pixel unwritten; the inputs are read
// for it all the same, which the row's own length allows.
template <typename Store>
void relightRow(const SRelightRow& in, int step, int odd, const int dither[2], bool useSse2, Store store,
                bool flat = false) {
    for (int x = 0; x < in.count; x += 2) {
        const SPair p = pairAt(in, x, step, odd, flat);
        const bool both = x + 1 < in.count;
#if defined(__SSE2__)
        if (useSse2) {
            uint64_t two;
            // Eight bytes are copied even when only one pixel is left to store, so background must
            // stay readable one pixel past an odd count.
            std::memcpy(&two, in.background + x, 8);
            const uint64_t out = composePairSse2(two, p, in.fogColour, dither[0], dither[1]);
            store(x, static_cast<uint32_t>(out));
            if (both) store(x + 1, static_cast<uint32_t>(out >> 32));
            continue;
        }
#else
        (void)useSse2;
#endif
        store(x, composePixel(in.background[x], p.g0, p.f0, in.fogColour, dither[0]));
        if (both) store(x + 1, composePixel(in.background[x + 1], p.g1, p.f1, in.fogColour, dither[1]));
    }
}
} // namespace

// g is a gain that has already been through the gamma table, whereas lightForFog is a raw light
// level; only the raw level goes into the fog weight.
int composeChannel(int c, int g, int f, int lightForFog, int fc, int dither) {
    const int weight = fogWeight(f, lightForFog);
    const int a = ((c * (g > 128 ? 128 : g)) * (kFullFogWeight - weight)) >> 16;
    const int b = ((fc * 64) * weight) >> 16;
    const int v = (a + b + dither) >> 4;
    return v > 255 ? 255 : v;
}

uint8_t getIntensityByte(int i) {
    return static_cast<uint8_t>(gIntensityTable[i & 0xFF] & 0xFF);
}

uint32_t fogColourPixel() {
    const uint32_t r = getIntensityByte(gFog.colour[0]), g = getIntensityByte(gFog.colour[1]),
                   b = getIntensityByte(gFog.colour[2]);
    // At 32 bits the channels go where the display wants them, so the composed pixel needs no
    // repacking. At other depths the order is fixed as 0x00RRGGBB, the form relightRow16 hands to
    // packPixel16.
    if (FrameBuffer.bitsPerPixel == 32) return r << gRedShift | g << gGreenShift | b << gBlueShift;
    return r << 16 | g << 8 | b;
}

// The weights total 16, so an even area keeps its level: 80 everywhere sums to 1280, and 1280 >> 4
// is 80. out must not be the buffer being read, or a row would be averaged with neighbours that
// are already smoothed.
void smoothLightRow(const uint8_t* light, uint8_t* out, int r, int w, int stride) {
    const uint8_t* up = light + (r - 1) * stride;
    const uint8_t* mid = light + r * stride;
    const uint8_t* down = light + (r + 1) * stride;
    auto v = [&](int j) { return up[j] + 2 * mid[j] + down[j]; };
    for (int j = 1; j < w - 1; ++j) {
        const int s = (v(j - 1) + 2 * v(j) + v(j + 1)) >> 4;
        out[r * stride + j] = static_cast<uint8_t>(s > 255 ? 255 : s);
    }
    out[r * stride] = 0;
    if (w > 0) out[r * stride + w - 1] = 0;
}

void blurPixelRow32(uint32_t* out, const uint32_t* above, const uint32_t* row, const uint32_t* below,
                    int count) {
    // An empty row writes nothing, and a row of one pixel is only copied. out has to differ from
    // row, since row[x - 1] is still needed after out[x - 1] has been written.
    if (count <= 0) return;
    out[0] = row[0];
    for (int x = 1; x < count - 1; ++x) {
        uint32_t pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            auto ch = [shift](uint32_t p) { return static_cast<int>((p >> shift) & 0xFF); };
            const int sum = 4 * ch(row[x]) +
                            2 * (ch(row[x - 1]) + ch(row[x + 1]) + ch(above[x]) + ch(below[x])) +
                            ch(above[x - 1]) + ch(above[x + 1]) + ch(below[x - 1]) + ch(below[x + 1]);
            pixel |= static_cast<uint32_t>(sum >> 4) << shift;
        }
        out[x] = pixel;
    }
    if (count > 1) out[count - 1] = row[count - 1];
}

void smoothLightBuffer(const uint8_t* light, uint8_t* out, int w, int h) {
    // Only rows with a neighbour on both sides are smoothed, so a grid of fewer than three rows
    // gets no smoothed row. The first and last rows are cleared separately below.
    for (int r = 1; r < h - 1; ++r)
        smoothLightRow(light, out, r, w, 320);
    std::memset(out, 0, 320);
    if (h > 0) std::memset(out + (h - 1) * 320, 0, 320);
}

void relightRow32(uint32_t* out, const SRelightRow& in, int step, int odd, bool useSse2) {
    // The four dithers 0, 8, 4 and 12 form the 2 x 2 pattern: the row's parity picks the pair and
    // the pixel's parity the entry. All stay below 16, so dither raises a channel by at most one
    // level.
    const int dither[2] = {odd ? 4 : 0, odd ? 12 : 8};
    int done = 0;
#if defined(__SSE2__)
    // Eight pixels an iteration: the gains and fog weights gathered as 16-bit values, spread to the four
    // channel lanes of each pixel, and four pixel pairs composed in registers of eight lanes.
    if (useSse2) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i fog = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(in.fogColour)), zero);
        const __m128i fog64 = _mm_slli_epi16(_mm_unpacklo_epi64(fog, fog), 6);
        const __m128i full = _mm_set1_epi16(kFullFogWeight);
        const __m128i d =
            _mm_unpacklo_epi64(_mm_set1_epi16(short(dither[0])), _mm_set1_epi16(short(dither[1])));
        auto pair = [&](__m128i c, __m128i g, __m128i f) {
            const __m128i a = _mm_mulhi_epi16(_mm_mullo_epi16(c, g), _mm_sub_epi16(full, f));
            const __m128i b = _mm_mulhi_epi16(fog64, f);
            return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(a, b), d), 4);
        };
        // Two pixels a cell: the cells' light levels (averaged with the row below on odd rows) and their
        // gains are made once per row; the second pixel's gain is the mean of its cell's and the next.
        alignas(16) uint8_t level[352];
        alignas(16) uint16_t cellGain[352];
        const int cells = in.count / 2 + 1; // the last pair reads the cell after it
        // The tables are used only when the cells and four spare entries fit. A 640-pixel row has
        // 321 cells and needs 325 entries; a row too wide for the limit of 336 goes through pairAt
        // instead, with the same result.
        const bool rowed = step == 2 && cells + 4 <= 336;
        if (rowed)
            for (int c = 0; c < cells + 4; ++c) {
                // Entries past the last cell are filled with level 0 instead of being read from
                // the light row, which need not extend that far.
                const int a = c < cells ? (odd ? (in.light[c] + in.lightBelow[c]) >> 1 : in.light[c]) : 0;
                level[c] = static_cast<uint8_t>(a);
                cellGain[c] = static_cast<uint16_t>(gain(a));
            }
        const __m128i limit = _mm_set1_epi16(255);
        for (; done + 8 <= in.count; done += 8) {
            __m128i gv = zero, fv = zero;
            if (rowed) {
                const int c = done / 2;
                const __m128i g0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cellGain + c));
                const __m128i gNext = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cellGain + c + 1));
                // Interleaving puts each cell's own gain in the even lane and the mean with its
                // right neighbour in the odd lane, giving the eight pixel gains in picture order.
                gv = _mm_unpacklo_epi16(g0, _mm_srli_epi16(_mm_add_epi16(g0, gNext), 1));
                int32_t next, fogBytes;
                std::memcpy(&next, level + c + 1, 4);
                std::memcpy(&fogBytes, in.fog + c, 4);
                const __m128i half = _mm_srli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(next), zero), 1);
                const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(fogBytes), zero), half);
                // Clamping to 255 before the shift by 6 is the same rule as fogWeight and keeps
                // each weight at or below 16320.
                const __m128i f4 = _mm_slli_epi16(_mm_min_epi16(sum, limit), 6);
                fv = _mm_unpacklo_epi16(f4, f4);
            } else {
                // pinsrw needs constant lane numbers: the four pairs are spelled out.
#define MORVALE_GATHER_PAIR(k)                                                                               \
    {                                                                                                        \
        const SPair p = pairAt(in, done + 2 * (k), step, odd);                                               \
        gv = _mm_insert_epi16(_mm_insert_epi16(gv, p.g0, 2 * (k)), p.g1, 2 * (k) + 1);                       \
        fv = _mm_insert_epi16(_mm_insert_epi16(fv, p.f0, 2 * (k)), p.f1, 2 * (k) + 1);                       \
    }
                MORVALE_GATHER_PAIR(0)
                MORVALE_GATHER_PAIR(1)
                MORVALE_GATHER_PAIR(2)
                MORVALE_GATHER_PAIR(3)
#undef MORVALE_GATHER_PAIR
            }
            // Doubling the 16-bit lanes here, and the 32-bit lanes in the calls below, spreads one
            // gain over the four channels of its pixel.
            const __m128i gLo = _mm_unpacklo_epi16(gv, gv), gHi = _mm_unpackhi_epi16(gv, gv);
            const __m128i fLo = _mm_unpacklo_epi16(fv, fv), fHi = _mm_unpackhi_epi16(fv, fv);
            const __m128i* src = reinterpret_cast<const __m128i*>(in.background + done);
            const __m128i bg0 = _mm_loadu_si128(src), bg1 = _mm_loadu_si128(src + 1);
            const __m128i p0 = pair(_mm_unpacklo_epi8(bg0, zero), _mm_unpacklo_epi32(gLo, gLo),
                                    _mm_unpacklo_epi32(fLo, fLo));
            const __m128i p1 = pair(_mm_unpackhi_epi8(bg0, zero), _mm_unpackhi_epi32(gLo, gLo),
                                    _mm_unpackhi_epi32(fLo, fLo));
            const __m128i p2 = pair(_mm_unpacklo_epi8(bg1, zero), _mm_unpacklo_epi32(gHi, gHi),
                                    _mm_unpacklo_epi32(fHi, fHi));
            const __m128i p3 = pair(_mm_unpackhi_epi8(bg1, zero), _mm_unpackhi_epi32(gHi, gHi),
                                    _mm_unpackhi_epi32(fHi, fHi));
            __m128i* dst = reinterpret_cast<__m128i*>(out + done);
            _mm_storeu_si128(dst, _mm_packus_epi16(p0, p1));
            _mm_storeu_si128(dst + 1, _mm_packus_epi16(p2, p3));
        }
    }
#endif
    // The remaining zero to seven pixels take the general loop, or the whole row when the wide
    // loop did not run. done is a multiple of 8, so at step 2 it is a whole number of cells and
    // the dither pattern continues in phase.
    SRelightRow rest = in;
    rest.background += done;
    rest.count -= done;
    if (step == 2) {
        rest.light += done / 2, rest.lightBelow += done / 2, rest.fog += done / 2;
    } else {
        rest.light += done, rest.lightBelow += done, rest.fog += done;
    }
    relightRow(rest, step, odd, dither, useSse2, [&](int x, uint32_t p) { out[done + x] = p; });
}

void relightRow32Flat(uint32_t* out, const SRelightRow& in, int odd) {
    const int dither[2] = {odd ? 4 : 0, odd ? 12 : 8};
    // Only the gain is held flat across the cell; the fog weight still takes half of the next
    // cell's light.
    relightRow(
        in, 2, odd, dither, false, [&](int x, uint32_t p) { out[x] = p; }, true);
}

void relightRow16(uint16_t* out, const SRelightRow& in, int step, int odd, bool useSse2) {
    // At step 2 the dithers are eight times those of step 1: 0, 64, 32 and 96 are 0, 4, 2 and 6
    // whole levels after the shift by 4. That suits a 16-bit pixel, where a five-bit channel moves
    // in steps of 8 levels.
    const int dither[2] = {step == 2 ? (odd ? 32 : 0) : (odd ? 4 : 0),
                           step == 2 ? (odd ? 96 : 64) : (odd ? 12 : 8)};
    relightRow(in, step, odd, dither, useSse2,
               [&](int x, uint32_t p) { out[x] = packPixel16(p & 0xFFFFFF); });
}

uint32_t relightPixel32(uint32_t c, int light, int fog, uint32_t fogColour) {
    return composePixel(c, gain(light), fogWeight(fog, light), fogColour, 0);
}

uint16_t relightPixel16(uint32_t c, int light, int fog, uint32_t fogColour) {
    return packPixel16(composePixel(c, gain(light), fogWeight(fog, light), fogColour, 0) & 0xFFFFFF);
}

void CVantorCamera::setGamma(int32_t g) {
    for (int i = 0; i < 256; ++i) {
        // g is a 16.16 exponent and the result is truncated. With g = 0x20000, a square, level 128
        // becomes 255 x 0.252 = 64.
        const int v = static_cast<int>(255.0 * std::pow(i / 255.0, g / 65536.0));
        gIntensityTable[i] = static_cast<uint32_t>(v & 0xFF) * 0x01010101u;
    }
    // The renderer holds a fog colour that has already been through the table, so it is sent again
    // after each change of gamma, once the loop has finished.
    apiSetFogColor(getIntensityByte(gFog.colour[0]), getIntensityByte(gFog.colour[1]),
                   getIntensityByte(gFog.colour[2]));
}

void CVantorCamera::renderBackdrop() {
    bool holdBuffer = false;
    // Frames of up to 480 rows are composed straight into the locked frame buffer, taller ones
    // into the hold buffer. holdBuffer remembers the choice so that the matching unlock is called
    // at the end.
    if (FrameBuffer.height <= kMaxCameraHeight) {
        apiLockFrame();
    } else {
        if (!apiLockHoldBuffer())
            FATAL("Unable to lock hold buffer.   Please set 640x480 as your resolution.");
        holdBuffer = true;
    }
    // This moves the fog's time position and grid offset, but the rows below read gFog.current as
    // it stands. The new position shows there once prepareFogFrame has blended with it.
    advanceFogTime(gFrameTicks);
    smoothLightBuffer(gLightCells.light, gSmoothedLight, gridWidth, gridHeight);
    gFogColor = fogColourPixel();
    const int jx = gScreenShake.jitterX, jy = gScreenShake.jitterY, level = gCameraGridLevel;
    const int bpp = FrameBuffer.bitsPerPixel;
    int edge = 0;
    const SLightCells& L = gLightCells;
    for (int y = 1; y < height - 1; ++y) {
        const int target = y - jy;
        // Rows that the shake moves off the frame are skipped, and so is every row when there is
        // no background, yet the unlock at the end is still reached.
        if (!background || target < 0 || target >= FrameBuffer.height || !FrameBuffer.rows[target]) continue;
        const int r = y >> level;
        // The row is shortened by the horizontal jitter so that its shifted end stays inside the
        // frame: with a jitter of 3, 640 pixels become 637, written to columns 3 to 639.
        const SRelightRow in{background + static_cast<size_t>(y) * width,
                             gSmoothedLight + r * 320,
                             gSmoothedLight + (r + 1) * 320,
                             gFog.current + r * 320,
                             gFogColor,
                             width - jx};
        const int step = gridStep == 1 ? 1 : 2;
        if (bpp == 32) {
            auto* out = reinterpret_cast<uint32_t*>(FrameBuffer.rows[target]) + jx;
            relightRow32(out, in, step, y & 1, true);
        } else if (bpp == 16) {
            auto* out = reinterpret_cast<uint16_t*>(FrameBuffer.rows[target]) + jx;
            relightRow16(out, in, step, y & 1, true);
        }
        // Rows skipped above leave their edges unvisited, so the index first catches up to this
        // row. This single forward pass relies on L.edges being in ascending order of y.
        while (edge < L.edgeCount && L.edges[edge].y < y)
            ++edge;
        for (; edge < L.edgeCount && L.edges[edge].y == y; ++edge) {
            const SDepthEdge& e = L.edges[edge];
            // The offset moves the pixel from its own grid cell to another one, whose light and
            // fog it takes. At step 2, x = 51, y = 100 and offset 1 give 50 x 320 + 25 + 1 =
            // 16026.
            const int cell = (e.y / gridStep) * 320 + e.x / gridStep + e.offset;
            if (cell < 0 || cell >= 320 * 240 || e.x + jx >= width) continue;
            const uint32_t c = background[static_cast<size_t>(y) * width + e.x];
            if (bpp == 32)
                reinterpret_cast<uint32_t*>(FrameBuffer.rows[target])[e.x + jx] =
                    relightPixel32(c, gSmoothedLight[cell], gFog.current[cell], gFogColor);
            else if (bpp == 16)
                reinterpret_cast<uint16_t*>(FrameBuffer.rows[target])[e.x + jx] =
                    relightPixel16(c, gSmoothedLight[cell], gFog.current[cell], gFogColor);
        }
    }
    if (holdBuffer)
        apiUnlockHoldBuffer();
    else
        apiUnlockFrame(0);
    // The 3D scene is opened only after the buffer has been unlocked.
    if (useDirect3D) apiBeginScene();
}
