// The general span routines: every RenderMode bit on four unsigned 16-bit colour lanes (blue, green,
// red, top byte) per pixel.
#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/raster/lanes.h"
#include "engine/raster/span_kernels.h"
#include "engine/raster/span_local.h"

using namespace span_detail;

SpanRoutine gSpanRoutine = nullptr;
// Stays Scalar until initSpanKernels runs. spanChunkKernel turns it into a chunk kernel, and
// directRowAVX2 accepts rows only while it is AVX2, so changing it switches both paths.
SpanKernel gSpanKernel = SpanKernel::Scalar;
// Read as (value - 256) >> 4 in unsigned arithmetic and capped at 255: 256 gives level 0, 4336
// gives 255, and a value below 256 wraps round to a huge number and also ends at 255.
int32_t gFlatShade = 256;
int32_t gGlobalOpacity = 255;
uint32_t gRGBWhite = 0x00FFFFFF;
uint16_t gLaneLevels[256][4];
uint32_t gPixelCount = 0;
uint32_t gPixelThreshold = 0;
int32_t gSpanStop = 0;

void initLaneLevels() {
    for (int i = 0; i < 256; ++i) {
        gLaneLevels[i][0] = gLaneLevels[i][1] = gLaneLevels[i][2] = static_cast<uint16_t>(i);
        gLaneLevels[i][3] = 0;
    }
}

namespace {

// The pixel access of a target depth: destination pixels read as and written from 0x00RRGGBB words.
struct Target32 {
    using Pixel = uint32_t;
    static uint32_t read(Pixel p) { return p; }
    static Pixel write(uint32_t c) { return c; }
    static Pixel fromPalette(uint8_t index) { return gTexturePalette32[index]; }
    static Pixel plainColour() { return gColor; }
};
struct Target16 {
    using Pixel = uint16_t;
    static uint32_t read(Pixel p) { return unpackPixel16(p); }
    static Pixel write(uint32_t c) { return packPixel16(c); }
    static Pixel fromPalette(uint8_t index) { return gTexturePalette16[index]; }
    static Pixel plainColour() { return static_cast<uint16_t>(gColor); }
};

// Clamps a blend or fog weight into the weight table (sound input never leaves it).
inline uint32_t weight(int32_t level) {
    return level < 0 ? 0 : level > 255 ? 255 : static_cast<uint32_t>(level);
}
inline uint32_t weightUnsigned(uint32_t level) {
    return level > 255 ? 255 : level;
}

// The values that run across the row, with their steps.
struct SRowValues {
    int32_t u, du, v, dv, depth, dd, fog, dfog, alpha, dalpha;
    SLanes shade, shadeStep;
    void advance() {
        u = add(u, du);
        v = add(v, dv);
        depth = add(depth, dd);
        fog = add(fog, dfog);
        alpha = add(alpha, dalpha);
        shade = stepShade(shade, shadeStep);
    }
};

// The cut to 16 bits keeps a falling step usable, since lanes add modulo 65536: -8 is stored as
// 0xFFF8, and 100 + 0xFFF8 wraps to 92.
uint16_t laneStep(int32_t l, int32_t r, uint32_t recip) {
    return static_cast<uint16_t>(stepOf(l, r, recip));
}

// Maps shade 256 .. 4351 to 0 .. 4095. The comparison is unsigned, so a shade below 256 wraps to a
// large number and comes out as 4095, just as one above 4351 does.
int32_t gouraudLevel(int32_t shade) {
    auto s = static_cast<uint32_t>(shade - 256);
    return static_cast<int32_t>(s > 4095 ? 4095 : s);
}

// Shade lanes from per-vertex red (the shade field), green and blue: half the 16.16 intensity.
void rgbLanes(const SRowSetup& s, SRowValues& r) {
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    const int32_t lv[3] = {L.blue, L.green, L.shade};
    const int32_t rv[3] = {R.blue, R.green, R.shade};
    for (int c = 0; c < 3; ++c) {
        const auto hl = static_cast<int32_t>(static_cast<uint32_t>(lv[c]) >> 1);
        const auto hr = static_cast<int32_t>(static_cast<uint32_t>(rv[c]) >> 1);
        // Halving keeps the lane within 0x7FFF for intensities up to 0xFFFF, so the signed
        // stepping rule sees it as positive: 0xFF00 becomes 0x7F80, the unshaded level.
        r.shade.l[c] = static_cast<uint16_t>(hl & 0xFFFF);
        r.shadeStep.l[c] = laneStep(hl, hr, s.recip);
    }
    r.shade.l[3] = r.shadeStep.l[3] = 0;
}

void uniformLanes(SRowValues& r, uint16_t level, uint16_t step) {
    r.shade = {{level, level, level, 0}};
    r.shadeStep = {{step, step, step, 0}};
}

// Picks one shade source in a fixed order: vertex colour, then Gouraud, then flat, then unshaded.
// linearShade repeats this choice for rows drawn by spanRowsAVX2, so a change here has to be made
// there too, or the two paths will shade the same row differently.
void shadeSetup(const SRowSetup& s, SRowValues& r, bool vertexRgbAlways) {
    const RenderMode mode = gRenderMode;
    if (vertexRgbAlways || (mode & RM_VERTEX_RGB)) {
        rgbLanes(s, r);
    } else if (mode & RM_GOURAUD) {
        const int32_t l = 8 * gouraudLevel(s.left->shade), rr = 8 * gouraudLevel(s.right->shade);
        uniformLanes(r, static_cast<uint16_t>(l), laneStep(l, rr, s.recip));
    } else if (mode & RM_FLAT_SHADE) {
        uint32_t level = static_cast<uint32_t>(gFlatShade - 256) >> 4;
        if (level >= 255) level = 255;
        uniformLanes(r, static_cast<uint16_t>(128 * level), 0);
    } else {
        // 0x7F80 is 128 x 255, the top flat level as well. The vector kernels compute channel x
        // lane / 32768, so this lane is almost neutral: 255 gives (4080 x 4080) >> 16 = 254.
        uniformLanes(r, 0x7F80, 0);
    }
}

// u, v, depth and fog with their steps across the row.
template <typename Values> void rowValues(const SRowSetup& s, Values& r, bool perspective) {
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    // The perspective step is done for the two ends of the row only; between them u and v run
    // linearly, so the pixel loops have nothing to do but add.
    if (perspective) {
        const int32_t ul = perspectiveEnd(L.u, L.depth), ur = perspectiveEnd(R.u, R.depth);
        const int32_t vl = perspectiveEnd(L.v, L.depth), vr = perspectiveEnd(R.v, R.depth);
        r.u = ul, r.du = stepOf(ul, ur, s.recip);
        r.v = vl, r.dv = stepOf(vl, vr, s.recip);
    } else {
        r.u = L.u, r.du = stepOf(L.u, R.u, s.recip);
        r.v = L.v, r.dv = stepOf(L.v, R.v, s.recip);
    }
    r.depth = L.depth, r.dd = stepOf(L.depth, R.depth, s.recip);
    r.fog = L.fog, r.dfog = stepOf(L.fog, R.fog, s.recip);
}

void valueSetup(const SRowSetup& s, SRowValues& r, bool perspective) {
    rowValues(s, r, perspective);
    r.alpha = s.left->alpha, r.dalpha = stepOf(s.left->alpha, s.right->alpha, s.recip);
}

// RM_Z_WRITE alone: depths without a test, no colour.
bool depthOnly(const SRowSetup& s, int row) {
    // The mode has to equal RM_Z_WRITE exactly; any further bit sends the row through the colour
    // path, which writes depth only for pixels it draws. Returning true tells the caller that the
    // row is finished.
    if (gRenderMode != RM_Z_WRITE) return false;
    uint32_t* z = depthRow(row, s.xl);
    int32_t depth = s.left->depth;
    const int32_t dd = stepOf(s.left->depth, s.right->depth, s.recip);
    for (int i = 0; i < s.n; ++i, depth = add(depth, dd))
        z[i] = static_cast<uint32_t>(depth);
    return true;
}

// Signed comparison in which the larger depth wins and an equal one passes: against a stored 500,
// depth 499 is rejected and 500 is drawn.
inline bool depthFails(int32_t depth, const uint32_t* z) {
    return depth < static_cast<int32_t>(*z);
}

// The shade lanes of the running pixel, stepped with the rule that a lane not above 0 becomes 0.
struct SShadeRun {
    uint16_t b, g, r, db, dg, dr;
    explicit SShadeRun(const SRowValues& v)
        : b(v.shade.l[0]), g(v.shade.l[1]), r(v.shade.l[2]), db(v.shadeStep.l[0]), dg(v.shadeStep.l[1]),
          dr(v.shadeStep.l[2]) {}
    // The sum is judged as a signed 16-bit number, so a rise past 0x7FFF drops to 0 just as a fall
    // below 1 does: 32760 + 16 = 32776 reads as negative and becomes 0. With a positive step the
    // lane then climbs again from 0.
    static uint16_t next(uint16_t lane, uint16_t step) {
        const auto v = static_cast<uint16_t>(lane + step);
        return static_cast<int16_t>(v) <= 0 ? 0 : v;
    }
    void advance() {
        b = next(b, db);
        g = next(g, dg);
        r = next(r, dr);
    }
    uint64_t packed() const { return b | static_cast<uint64_t>(g) << 16 | static_cast<uint64_t>(r) << 32; }
};

constexpr uint64_t kWeightLanes = 0x0000000100010001ull; // a weight on blue, green and red, 0 on top

// Pixels gathered for the lane arithmetic, then written back by column.
template <typename T> struct SChunkWriter {
    // linear, shadeStart and shadeStep, along with op, kernel and the row pointers below, must be
    // set before the first add, because add flushes by itself whenever the chunk fills.
    SSpanChunk chunk;
    uint32_t depth[kSpanChunk];
    int count = 0;
    typename T::Pixel* p;
    uint32_t* z;
    bool zWrite;
    SpanChunkOp op;
    uint32_t fogColour;
    SpanChunkKernel kernel;

    // Columns rejected by depth or transparency are not added, so the stored column i, and not the
    // index in the chunk, says where the result goes. The destination is read here and written in
    // flush; the delay does no harm because a row visits each column once.
    void add(int i, uint32_t colour, const SShadeRun& shade, uint32_t w, uint32_t dest, int32_t pixelDepth) {
        chunk.colour[count] = colour;
        if (!chunk.linear) chunk.shade[count] = shade.packed();
        chunk.weight[count] = w * kWeightLanes;
        chunk.dest[count] = dest;
        chunk.position[count] = static_cast<uint16_t>(i);
        depth[count] = static_cast<uint32_t>(pixelDepth);
        if (++count == kSpanChunk) flush();
    }
    void flush() {
        if (!count) return;
        // The vector kernels read whole groups of two or four entries, so with count 5 the AVX2
        // one also reads entries 5, 6 and 7. Zeroing four entries past the end gives them defined
        // input, and the arrays need kSpanChunk + 4 entries for it.
        for (int k = count; k < count + 4 && k < kSpanChunk + 4; ++k)
            chunk.colour[k] = 0, chunk.shade[k] = chunk.weight[k] = 0, chunk.dest[k] = 0,
            chunk.position[k] = 0;
        kernel(chunk, count, op, fogColour);
        for (int k = 0; k < count; ++k) {
            p[chunk.position[k]] = T::write(chunk.out[k]);
            if (zWrite) z[chunk.position[k]] = depth[k];
        }
        count = 0;
    }
};

// True when a lane starting at `start` and stepping by `step` does not wrap or reach 0 after the first of
// n pixels, or stays at a value the stepping rule keeps (0 included): then its value at column i is
// start + i x step.
bool laneIsLinear(uint16_t start, uint16_t step, int n) {
    if (n < 2 || (step == 0 && start <= 0x7FFF)) return true; // a lane that stays put, 0 included
    const int32_t second = start + static_cast<int16_t>(step),
                  last = start + (n - 1) * static_cast<int16_t>(step);
    // A straight line has its extremes at its ends, so columns 1 and n - 1 are enough to check.
    // Start 100 with step -10 is linear for n = 10 (last value 10) but not for n = 11, where the
    // last value is 0.
    return std::min(second, last) >= 1 && std::max(second, last) <= 0x7FFF;
}

bool shadeIsLinear(const SRowValues& r, int n) {
    for (int c = 0; c < 3; ++c)
        if (!laneIsLinear(r.shade.l[c], r.shadeStep.l[c], n)) return false;
    return true;
}

// One shade lane's start and step packed into the three colour lanes of shadeStart and shadeStep; false
// when the lane is not linear across the row (see shadeIsLinear).
bool packLane(int c, int32_t start, int32_t step, int n, uint64_t& shadeStart, uint64_t& shadeStep) {
    const auto first = static_cast<uint16_t>(start), delta = static_cast<uint16_t>(step);
    if (!laneIsLinear(first, delta, n)) return false;
    shadeStart |= static_cast<uint64_t>(first) << (16 * c);
    shadeStep |= static_cast<uint64_t>(delta) << (16 * c);
    return true;
}

// The shade lanes of shadeSetup, packed, for rows whose lanes are linear; false otherwise.
bool linearShade(const SRowSetup& s, RenderMode mode, uint64_t& shadeStart, uint64_t& shadeStep) {
    shadeStart = shadeStep = 0;
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    if (mode & RM_VERTEX_RGB) {
        const int32_t lv[3] = {L.blue, L.green, L.shade}, rv[3] = {R.blue, R.green, R.shade};
        for (int c = 0; c < 3; ++c) {
            const auto hl = static_cast<int32_t>(static_cast<uint32_t>(lv[c]) >> 1);
            const auto hr = static_cast<int32_t>(static_cast<uint32_t>(rv[c]) >> 1);
            if (!packLane(c, hl, stepOf(hl, hr, s.recip), s.n, shadeStart, shadeStep)) return false;
        }
        return true;
    }
    int32_t level = 0x7F80, step = 0;
    if (mode & RM_GOURAUD) {
        level = 8 * gouraudLevel(L.shade);
        step = stepOf(level, 8 * gouraudLevel(R.shade), s.recip);
    } else if (mode & RM_FLAT_SHADE) {
        uint32_t flat = static_cast<uint32_t>(gFlatShade - 256) >> 4;
        level = 128 * static_cast<int32_t>(flat >= 255 ? 255 : flat);
    }
    if (!packLane(0, level, step, s.n, shadeStart, shadeStep)) return false;
    // Only lane 0 has been filled, so copying it to bits 16 and 32 gives three equal lanes and
    // leaves the top one 0: 0x7F80 becomes 0x00007F807F807F80.
    shadeStart |= (shadeStart & 0xFFFF) * 0x10000 | (shadeStart & 0xFFFF) << 32;
    shadeStep |= (shadeStep & 0xFFFF) * 0x10000 | (shadeStep & 0xFFFF) << 32;
    return true;
}

// Rows waiting for the AVX2 row routine while a polygon is walked (between openSpanRows and
// closeSpanRows), with the state they share, read at the first of them.
struct SRowBatch {
    static constexpr int kRows = 32;
    bool open = false;
    int count = 0;
    // Modes, texture and palette have to stay as they are until the flush, because every waiting
    // row is drawn with this one state and its pointers.
    SVectorRowState state;
    SVectorRow rows[kRows];
    void flush() {
        if (count) spanRowsAVX2(state, rows, count);
        count = 0;
    }
};
SRowBatch gRowBatch;

void readRowState(SVectorRowState& o, RenderMode mode) {
    o.translucent = gTextureOpacity || (mode & RM_TRANSLUCENT);
    o.pixels = (o.translucent || (mode & RM_TEXTURE)) ? gTexturePixels : nullptr;
    o.opacity = gTextureOpacity;
    o.palette = gTexturePalette32;
    o.flat = (mode & RM_VERTEX_RGB) ? gRGBWhite : gColor;
    o.shiftU = gTexelShiftU, o.shiftV = gTexelShiftV, o.maskU = gTexelMaskU, o.maskV = gTexelMaskV;
    o.fogColour = gFogColor;
    // Translucent rows may carry vertex alpha in the fog run, so fog is not applied to them;
    // generalRow makes the same split.
    o.fogOn = !o.translucent && (mode & RM_FOG);
    o.zTest = mode & RM_Z_TEST;
    o.zWrite = mode & RM_Z_WRITE;
    o.vertexAlpha = mode & RM_VERTEX_ALPHA;
    o.blend = mode & RM_BLEND;
    o.additive = gBlendMode != 0;
    o.globalAlpha = gGlobalOpacity * 256;
}

// A row on a 32-bit target set up straight from its edges for the AVX2 row routine, as generalRow sets
// it up; false when the row needs the chunked path (depth only, perspective texture, lanes that are not
// linear, translucency without texels) or another kernel is chosen. Inside a polygon's walk the row
// waits in gRowBatch; otherwise it is drawn at once.
bool directRowAVX2(int row, SScanEdge* a, SScanEdge* b) {
    const RenderMode mode = gRenderMode;
    if (gSpanKernel != SpanKernel::AVX2 || mode == RM_Z_WRITE) return false;
    SRowSetup s;
    if (!rowSetup(a, b, s)) return true;
    SVectorRow single;
    SRowBatch& batch = gRowBatch;
    // Fills the next free batch slot in place; count rises only at the end, so when a later test
    // returns false the slot is simply used again. Such a row is then drawn at once by the chunked
    // path, ahead of the rows still waiting.
    SVectorRow& o = batch.open ? batch.rows[batch.count] : single;
    if (!linearShade(s, mode, o.shadeStart, o.shadeStep)) return false;
    if ((gTextureOpacity || (mode & RM_TRANSLUCENT)) && !gTexturePixels) return false;
    o.p = colourRow<uint32_t>(row, s.xl);
    o.z = depthRow(row, s.xl);
    o.n = s.n;
    SRowValues r;
    rowValues(s, r, gDepthMode == DM_NEAREST_PERSPECTIVE);
    // The order u, v, depth, fog is the order in which rowsAVX2 takes the four values back out,
    // and the aligned stores need both arrays on 16-byte boundaries.
    _mm_store_si128(reinterpret_cast<__m128i*>(o.start), _mm_setr_epi32(r.u, r.v, r.depth, r.fog));
    _mm_store_si128(reinterpret_cast<__m128i*>(o.step), _mm_setr_epi32(r.du, r.dv, r.dd, r.dfog));
    if (!batch.open) {
        SVectorRowState state;
        readRowState(state, mode);
        spanRowsAVX2(state, &o, 1);
        return true;
    }
    if (batch.count == 0) readRowState(batch.state, mode);
    if (++batch.count == SRowBatch::kRows) batch.flush();
    return true;
}

template <typename T> void generalRow(int row, SScanEdge* a, SScanEdge* b) {
    if constexpr (sizeof(typename T::Pixel) == 4) {
        if (directRowAVX2(row, a, b)) return;
    }
    SRowSetup s;
    if (!rowSetup(a, b, s) || depthOnly(s, row)) return;
    SRowValues r;
    valueSetup(s, r, gDepthMode == DM_NEAREST_PERSPECTIVE);
    shadeSetup(s, r, false);
    const RenderMode mode = gRenderMode;
    SChunkWriter<T> w;
    // When the lanes are linear the kernel works each one out from its column, and the loops below
    // leave shade at its first value; otherwise shade is advanced on every column, drawn or not,
    // and add stores its lanes.
    w.chunk.linear = shadeIsLinear(r, s.n);
    w.chunk.shadeStart = SShadeRun(r).packed();
    w.chunk.shadeStep = r.shadeStep.l[0] | static_cast<uint64_t>(r.shadeStep.l[1]) << 16 |
                        static_cast<uint64_t>(r.shadeStep.l[2]) << 32;
    const bool linear = w.chunk.linear;
    w.p = colourRow<typename T::Pixel>(row, s.xl);
    w.z = depthRow(row, s.xl);
    w.zWrite = mode & RM_Z_WRITE;
    w.fogColour = gFogColor;
    w.kernel = spanChunkKernel();
    typename T::Pixel* p = w.p;
    const uint32_t* z = w.z;
    const bool zTest = mode & RM_Z_TEST;
    const uint8_t* pixels = gTexturePixels;
    const uint8_t* opacity = gTextureOpacity;
    SShadeRun shade(r);
    int32_t u = r.u, v = r.v, depth = r.depth, fog = r.fog;
    const int32_t du = r.du, dv = r.dv, dd = r.dd, dfog = r.dfog;
    if (opacity || (mode & RM_TRANSLUCENT)) {
        const bool vertexAlpha = mode & RM_VERTEX_ALPHA, blend = mode & RM_BLEND;
        const bool additive = gBlendMode != 0;
        w.op = additive ? SpanChunkOp::Add : SpanChunkOp::Mix;
        const int32_t globalAlpha = gGlobalOpacity * 256;
        for (int i = 0; i < s.n; ++i, u = add(u, du), v = add(v, dv), depth = add(depth, dd),
                 fog = add(fog, dfog), linear ? void() : shade.advance()) {
            // Under RM_VERTEX_ALPHA the fog run carries the alpha. Without an opacity map the
            // weight is this value >> 8, so 0x8000 gives 128.
            const int32_t A = vertexAlpha ? fog : globalAlpha;
            if (zTest && depth < static_cast<int32_t>(z[i])) continue;
            const uint32_t t = texelIndex(u, v);
            const uint32_t c = gTexturePalette32[pixels[t]];
            if (!opacity) {
                // Without an opacity map a palette word of 0, top byte included, marks a
                // transparent texel; it writes neither colour nor depth.
                if (c == 0) continue;
                w.add(i, c, shade, weight(A >> 8), blend ? T::read(p[i]) : 0, depth);
                continue;
            }
            const uint32_t o = opacity[t];
            if (o == 0) continue;
            if constexpr (sizeof(typename T::Pixel) == 2) {
                // A fully opaque texel on a 16-bit target skips the mix and the unpacking of the
                // destination. The test needs an alpha above 0xFF00, which a global opacity of 255
                // (exactly 0xFF00) does not reach. For alphas up to 0xFFFF the general path would
                // give weight 254 here and let a little of the old pixel through.
                if (A > 0xFF00 && o == 255 && !additive) {
                    SLanes lanes{{shade.b, shade.g, shade.r, 0}};
                    // shade has not been stepped when the row is linear, so the lanes come from
                    // start + i x step, cut to 16 bits so that negative steps wrap correctly.
                    if (linear)
                        for (int c = 0; c < 3; ++c)
                            lanes.l[c] = static_cast<uint16_t>(r.shade.l[c] + i * r.shadeStep.l[c]);
                    p[i] = T::write(packLanes(shadeLanes(unpackLanes(c), lanes)));
                    if (w.zWrite) w.z[i] = static_cast<uint32_t>(depth);
                    continue;
                }
            }
            // The weight is the upper half of o x A: opacity 128 with alpha 0xFF00 gives 8355840
            // >> 16 = 127. The destination is read whether or not RM_BLEND is set.
            w.add(i, c, shade, weightUnsigned((o * static_cast<uint32_t>(A)) >> 16), T::read(p[i]), depth);
        }
        w.flush();
        return;
    }
    const bool fogOn = mode & RM_FOG;
    w.op = fogOn ? SpanChunkOp::Fog : SpanChunkOp::Shade;
    const uint32_t flat = (mode & RM_VERTEX_RGB) ? gRGBWhite : gColor;
    const bool textured = mode & RM_TEXTURE;
    for (int i = 0; i < s.n; ++i, u = add(u, du), v = add(v, dv), depth = add(depth, dd),
             fog = add(fog, dfog), linear ? void() : shade.advance()) {
        if (zTest && depth < static_cast<int32_t>(z[i])) continue;
        const uint32_t c = textured ? gTexturePalette32[pixels[texelIndex(u, v)]] : flat;
        w.add(i, c, shade, fogOn ? weight(fog >> 8) : 0, 0, depth);
    }
    w.flush();
}

// The mini-3D variant: per-vertex colour always, blending chosen by RM_BLEND, 32-bit texels.
template <typename T> void rgbRow(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    if (!rowSetup(a, b, s) || depthOnly(s, row)) return;
    SRowValues r;
    valueSetup(s, r, false);
    shadeSetup(s, r, true);
    const RenderMode mode = gRenderMode;
    typename T::Pixel* p = colourRow<typename T::Pixel>(row, s.xl);
    uint32_t* z = depthRow(row, s.xl);
    const bool zTest = mode & RM_Z_TEST, zWrite = mode & RM_Z_WRITE, fog = mode & RM_FOG;
    const SLanes fogColour = unpackLanes(gFogColor);
    const uint8_t* pixels = gTexturePixels;
    const uint8_t* opacity = gTextureOpacity;
    const bool trueColour = gTextureTrueColor;
    // Reads the texel at the running u and v, since r is captured by reference. True-colour texels
    // bring their alpha in the top byte and ignore the opacity map; paletted ones take 255 when
    // there is no map.
    const auto texel = [&](uint32_t& alpha) {
        const uint32_t t = texelIndex(r.u, r.v);
        if (trueColour) {
            uint32_t c;
            std::memcpy(&c, pixels + 4 * static_cast<size_t>(t), 4);
            alpha = c >> 24;
            return c;
        }
        alpha = opacity ? opacity[t] : 255;
        return gTexturePalette32[pixels[t]];
    };
    if (mode & RM_BLEND) {
        const int32_t blendMode = gBlendMode;
        for (int i = 0; i < s.n; ++i, p++, z++, r.advance()) {
            if (zTest && depthFails(r.depth, z)) continue;
            uint32_t texelAlpha;
            const uint32_t c = texel(texelAlpha);
            if (texelAlpha == 0) continue;
            const SLanes d = unpackLanes(T::read(*p));
            SLanes sh = shadeLanes(unpackLanes(c), r.shade);
            // Alpha has a run of its own here, apart from fog, so a pixel can be both fogged and
            // blended; the fog goes in first and the blend works on the fogged colour.
            const uint32_t alpha = weightUnsigned((texelAlpha * static_cast<uint32_t>(r.alpha)) >> 16);
            if (fog) sh = mixLanes(fogColour, weight(r.fog >> 8), sh);
            SLanes out;
            switch (blendMode) {
            case 0:
                out = mixLanes(sh, alpha, d);
                break;
            case 1:
                out = addLanes(sh, alpha, d);
                break;
            case 2:
                out = modulateLanes(sh, alpha, d, false);
                break;
            default:
                out = modulateLanes(sh, alpha, d, true);
                break;
            }
            *p = T::write(packLanes(out));
            if (zWrite) *z = static_cast<uint32_t>(r.depth);
        }
        return;
    }
    const uint32_t flat = (mode & RM_VERTEX_RGB) ? gRGBWhite : gColor;
    const bool textured = mode & RM_TEXTURE;
    for (int i = 0; i < s.n; ++i, p++, z++, r.advance()) {
        if (zTest && depthFails(r.depth, z)) continue;
        uint32_t texelAlpha;
        const uint32_t c = textured ? texel(texelAlpha) : flat;
        SLanes out = shadeLanes(unpackLanes(c), r.shade);
        if (fog) out = mixLanes(fogColour, weight(r.fog >> 8), out);
        *p = T::write(packLanes(out));
        if (zWrite) *z = static_cast<uint32_t>(r.depth);
    }
}

// Without MMX: opaque textured or flat, unshaded.
template <typename T> void plainRow(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    if (!rowSetup(a, b, s) || depthOnly(s, row)) return;
    const RenderMode mode = gRenderMode;
    // Translucent modes draw nothing at all here, neither colour nor depth.
    if (gTextureOpacity || (mode & RM_TRANSLUCENT)) return;
    SRowValues r;
    valueSetup(s, r, gDepthMode == DM_NEAREST_PERSPECTIVE);
    r.shade = r.shadeStep = SLanes{};
    typename T::Pixel* p = colourRow<typename T::Pixel>(row, s.xl);
    uint32_t* z = depthRow(row, s.xl);
    const bool zTest = mode & RM_Z_TEST, zWrite = mode & RM_Z_WRITE, textured = mode & RM_TEXTURE;
    const typename T::Pixel flat = T::plainColour();
    for (int i = 0; i < s.n; ++i, p++, z++, r.advance()) {
        if (zTest && depthFails(r.depth, z)) continue;
        *p = textured ? T::fromPalette(gTexturePixels[texelIndex(r.u, r.v)]) : flat;
        if (zWrite) *z = static_cast<uint32_t>(r.depth);
    }
}

} // namespace

void span32(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return span16(row, a, b);
    if (FrameBuffer.bitsPerPixel != 32) return;
    generalRow<Target32>(row, a, b);
}

void span16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 8) return;
    generalRow<Target16>(row, a, b);
}

void spanRGB32(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return spanRGB16(row, a, b);
    if (FrameBuffer.bitsPerPixel != 32) return;
    rgbRow<Target32>(row, a, b);
}

void spanRGB16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 8) return;
    rgbRow<Target16>(row, a, b);
}

void spanPlain32(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return spanPlain16(row, a, b);
    if (FrameBuffer.bitsPerPixel != 32) return;
    plainRow<Target32>(row, a, b);
}

void spanPlain16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 8) return;
    plainRow<Target16>(row, a, b);
}

void openSpanRows() {
    // Rows left from an earlier walk are drawn first, so they keep their own state. Until
    // closeSpanRows, accepted rows may not have reached the frame or the depth buffer.
    gRowBatch.flush();
    gRowBatch.open = true;
}

void closeSpanRows() {
    // Draws the last partial batch. Without this call up to 31 rows would stay undrawn.
    gRowBatch.flush();
    gRowBatch.open = false;
}

// Until this has run, rows go through the scalar kernel. SSE2 is taken without a test, as every
// x86-64 processor has it, while AVX2 and the mask registers are used only after the processor
// reports them.
void initSpanKernels() {
    initLaneLevels();
    gSpanKernel = cpuHasAVX2() ? SpanKernel::AVX2 : SpanKernel::SSE2;
    gSpanMaskRegisters = cpuHasMaskRegisters();
}
