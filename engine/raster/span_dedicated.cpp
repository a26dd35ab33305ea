// The dedicated span routines: one fixed job each, most of them on the depth-only converters' depth
// (256 times the depth buffer's scale).
#include <cstring>

#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/raster/span_local.h"

using namespace span_detail;

namespace {

// perspectiveRow fills one colour beyond the row's n pixels, so a row of this width already needs
// 4097 entries.
constexpr int kWidestRow = 4096;
uint32_t gRowColours[kWidestRow + 17]; // the perspective routine's colours for one row

inline int32_t difference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The unsigned shift clears the top byte, so the result lies between 0 and 0xFFFFFF and counts as
// positive in signed depth tests; a depth of -256 gives 0xFFFFFF.
inline uint32_t logicalDepth(int32_t depth) {
    return static_cast<uint32_t>(depth) >> 8;
}
// Keeps the sign: -256 gives -1, which read as unsigned is larger than any 16-bit map entry.
inline int32_t arithmeticDepth(int32_t depth) {
    return depth >> 8;
}

template <typename Pixel> Pixel flatColour();
template <> uint32_t flatColour<uint32_t>() {
    return gColor;
}
template <> uint16_t flatColour<uint16_t>() {
    return packPixel16(gColor);
}
template <typename Pixel> Pixel toTarget(uint32_t c);
template <> uint32_t toTarget<uint32_t>(uint32_t c) {
    return c;
}
template <> uint16_t toTarget<uint16_t>(uint32_t c) {
    return packPixel16(c);
}

// Calls pixel(column offset, depth) for the n pixels of a row that carries only a depth.
template <typename PixelWork> void depthSpan(SScanEdge* a, SScanEdge* b, SRowSetup& s, PixelWork pixel) {
    // Fills the caller's s before the first pixel call, so a pixel function may use s.xl while
    // code ahead of depthSpan may not.
    if (!rowSetup(a, b, s)) return;
    int32_t depth = s.left->depth;
    const int32_t dd = stepOf(s.left->depth, s.right->depth, s.recip);
    for (int i = 0; i < s.n; ++i, depth = add(depth, dd))
        pixel(i, depth);
}

template <typename Pixel> void flatRow(int row, SScanEdge* a, SScanEdge* b) {
    const Pixel colour = flatColour<Pixel>();
    SRowSetup s;
    Pixel* p = nullptr;
    uint32_t* z = nullptr;
    depthSpan(a, b, s, [&](int i, int32_t depth) {
        // The row pointers depend on s.xl, so they are fetched at the first pixel.
        if (!p) p = colourRow<Pixel>(row, s.xl), z = depthRow(row, s.xl);
        const uint32_t v = logicalDepth(depth);
        // Larger depths win and equal ones pass, so of two polygons at the same depth the later
        // one shows.
        if (static_cast<int32_t>(v) >= static_cast<int32_t>(z[i])) {
            z[i] = v;
            p[i] = colour;
        }
    });
}

// The texel of the 256 x 256 addressing; smaller textures wrap inside their own texels.
inline uint32_t perspectiveTexel(uint16_t u, uint16_t v, uint32_t mask) {
    // The high bytes of v and u form the index. With side 64 the mask is 4095, and v byte 5 with u
    // byte 70 gives 5 x 256 + 70 = 1350.
    return gTexturePalette32[gTexturePixels[((static_cast<uint32_t>(v >> 8) << 8) | (u >> 8)) & mask]];
}

// Does the perspective division only at the ends of 16-pixel blocks and steps u and v evenly in
// between. The whole row's colours are gathered in gRowColours first, then the depth test decides
// which are written.
template <typename Pixel> void perspectiveRow(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    // A wider row is dropped, since it would overrun gRowColours.
    if (!rowSetup(a, b, s) || s.n > kWidestRow) return;
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    const int32_t du = stepOf(L.u, R.u, s.recip), dv = stepOf(L.v, R.v, s.recip);
    const int32_t dw = stepOf(L.depth, R.depth, s.recip);
    // Works as a wrap only if side x side is a power of two. Textures wider than 256 are addressed
    // through their first 65536 texels.
    const uint32_t mask =
        gTextureSide >= 256 ? 0xFFFFu : static_cast<uint32_t>(gTextureSide * gTextureSide - 1);
    int32_t u = L.u, v = L.v, w = L.depth;
    int32_t u0 = perspectiveEnd(u, w), v0 = perspectiveEnd(v, w);
    int done = 0;
    for (; s.n - done >= 16; done += 16) {
        u = add(u, static_cast<int32_t>(static_cast<uint32_t>(du) * 16));
        v = add(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * 16));
        w = add(w, static_cast<int32_t>(static_cast<uint32_t>(dw) * 16));
        const int32_t u1 = perspectiveEnd(u, w), v1 = perspectiveEnd(v, w);
        auto ur = static_cast<uint16_t>(u0 >> 8), vr = static_cast<uint16_t>(v0 >> 8);
        // The shift by 12 combines the change to 8.8 format with the division by 16 pixels: a
        // difference of 65536 gives 16 per pixel, which adds up to 256, one texel, over the block.
        const auto us = static_cast<uint16_t>(difference(u1, u0) >> 12),
                   vs = static_cast<uint16_t>(difference(v1, v0) >> 12);
        for (int k = 0; k < 16; ++k, ur = static_cast<uint16_t>(ur + us), vr = static_cast<uint16_t>(vr + vs))
            gRowColours[done + k] = perspectiveTexel(ur, vr, mask);
        u0 = u1, v0 = v1;
    }
    const int rest = s.n - done;
    // The last 0 to 15 pixels aim at the right edge's own values, so rounding from the block steps
    // does not reach the end of the row.
    const int32_t u1 = perspectiveEnd(R.u, R.depth), v1 = perspectiveEnd(R.v, R.depth);
    const uint32_t recip = gReciprocals[rest + 1];
    auto ur = static_cast<uint16_t>(u0 >> 8), vr = static_cast<uint16_t>(v0 >> 8);
    const auto us = static_cast<uint16_t>(stepOf(u0, u1, recip) >> 8);
    const auto vs = static_cast<uint16_t>(stepOf(v0, v1, recip) >> 8);
    for (int k = 0; k <= rest; ++k, ur = static_cast<uint16_t>(ur + us), vr = static_cast<uint16_t>(vr + vs))
        gRowColours[done + k] = perspectiveTexel(ur, vr, mask);
    Pixel* p = colourRow<Pixel>(row, s.xl);
    uint32_t* z = depthRow(row, s.xl);
    // The depth buffer gets a sixteenth of the edge depth. The step is scaled to match: a dw of
    // 4096 becomes 4096 x 16 >> 8 = 256.
    int32_t depth = L.depth >> 4;
    const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(dw) * 16) >> 8;
    for (int i = 0; i < s.n; ++i, depth = add(depth, step))
        if (depth >= static_cast<int32_t>(z[i])) {
            z[i] = static_cast<uint32_t>(depth);
            p[i] = toTarget<Pixel>(gRowColours[i]);
        }
}

// Tests depth but does not store it, so a decal lying exactly on a surface shows and later
// polygons still compare with that surface.
template <typename Pixel> void decalRow(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    if (!rowSetup(a, b, s)) return;
    Pixel* p = colourRow<Pixel>(row, s.xl);
    uint32_t* z = depthRow(row, s.xl);
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    int32_t u = L.u, v = L.v, depth = L.depth;
    const int32_t du = stepOf(L.u, R.u, s.recip), dv = stepOf(L.v, R.v, s.recip);
    const int32_t dd = stepOf(L.depth, R.depth, s.recip);
    // Runs to n inclusive, one pixel further than the spans built on depthSpan.
    for (int i = 0; i <= s.n; ++i, u = add(u, du), v = add(v, dv), depth = add(depth, dd))
        if (depth >= static_cast<int32_t>(z[i]))
            p[i] = toTarget<Pixel>(gTexturePalette32[gTexturePixels[texelIndex(u, v)]]);
}

// Reads the texture as 32-bit texels, four bytes each, and neither tests nor writes depth. memcpy
// reads them without asking for alignment.
template <typename Pixel> void copyRow(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    if (!rowSetup(a, b, s)) return;
    Pixel* p = colourRow<Pixel>(row, s.xl);
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    int32_t u = L.u, v = L.v;
    const int32_t du = stepOf(L.u, R.u, s.recip), dv = stepOf(L.v, R.v, s.recip);
    for (int i = 0; i < s.n; ++i, u = add(u, du), v = add(v, dv)) {
        uint32_t texel;
        std::memcpy(&texel, gTexturePixels + 4 * static_cast<size_t>(texelIndex(u, v)), 4);
        p[i] = toTarget<Pixel>(texel);
    }
}

// The light depth map is reached through the frame buffer's colour rows, so these must point at
// 16-bit map entries while the shadow spans run; xl counts entries, not bytes.
uint16_t* lightRow(int row, int xl) {
    return reinterpret_cast<uint16_t*>(FrameBuffer.rows[row]) + xl;
}

// Samples every other pixel of even rows; stops the polygon at the threshold.
template <typename Visible> void countGrid(int row, SScanEdge* a, SScanEdge* b, Visible visible) {
    // Skipping odd rows and every other pixel leaves about one sample per four pixels, so a
    // threshold of 100 stands for roughly 400 visible pixels.
    if (row & 1) return;
    SRowSetup s;
    if (!rowSetup(a, b, s)) return;
    int32_t depth = s.left->depth;
    const int32_t dd = stepOf(s.left->depth, s.right->depth, s.recip);
    // The loop advances two pixels at a time, so the depth step is doubled to match.
    const int32_t dd2 = static_cast<int32_t>(static_cast<uint32_t>(dd) * 2);
    for (int i = 0; i < s.n; i += 2, depth = add(depth, dd2))
        if (visible(s.xl + i, logicalDepth(depth)) && ++gPixelCount >= gPixelThreshold) {
            // walkEdges sees this after the row and ends the polygon if its converter honours
            // stops. gPixelCount is not cleared here and goes on adding up across polygons.
            gSpanStop = 1;
            return;
        }
}

} // namespace

// Picks the pixel type from the target's depth; an 8-bit target matches neither case and stays
// untouched.
void spanFlat(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return flatRow<uint16_t>(row, a, b);
    if (FrameBuffer.bitsPerPixel == 32) flatRow<uint32_t>(row, a, b);
}

void spanFlat16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel != 8) flatRow<uint16_t>(row, a, b);
}

// Overwrites the stored depth without a comparison, so the last polygon drawn wins.
void spanDepthWrite(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    depthSpan(a, b, s, [&](int i, int32_t depth) { depthRow(row, s.xl)[i] = logicalDepth(depth); });
}

// Keeps the larger of the two depths. It stores the edge depth without the shift by 8, so the
// edges must already carry the buffer's own scale.
void spanDepthMax(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    depthSpan(a, b, s, [&](int i, int32_t depth) {
        uint32_t& z = depthRow(row, s.xl)[i];
        if (depth >= static_cast<int32_t>(z)) z = static_cast<uint32_t>(depth);
    });
}

void spanPerspective(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return perspectiveRow<uint16_t>(row, a, b);
    if (FrameBuffer.bitsPerPixel == 32) perspectiveRow<uint32_t>(row, a, b);
}

void spanPerspective16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel != 8) perspectiveRow<uint16_t>(row, a, b);
}

void spanDecal(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return decalRow<uint16_t>(row, a, b);
    if (FrameBuffer.bitsPerPixel == 32) decalRow<uint32_t>(row, a, b);
}

void spanDecal16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel != 8) decalRow<uint16_t>(row, a, b);
}

void spanCopy32(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel == 16) return copyRow<uint16_t>(row, a, b);
    if (FrameBuffer.bitsPerPixel == 32) copyRow<uint32_t>(row, a, b);
}

void spanCopy16(int row, SScanEdge* a, SScanEdge* b) {
    if (FrameBuffer.bitsPerPixel != 8) copyRow<uint16_t>(row, a, b);
}

// Keeps the smallest depth in the 16-bit map. A negative depth or one above 0xFFFF is, as
// unsigned, never below an entry, so the narrowing cast loses nothing.
void spanShadowDepth(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    depthSpan(a, b, s, [&](int i, int32_t depth) {
        uint16_t& m = lightRow(row, s.xl)[i];
        const auto v = static_cast<uint32_t>(arithmeticDepth(depth));
        if (v < m) m = static_cast<uint16_t>(v);
    });
}

// Replaces entries without comparing depths, but only where the map is not 0, so zero entries act
// as a mask. Depths that do not fit, negative ones included, are stored as 0xFFFF.
void spanShadowStamp(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    depthSpan(a, b, s, [&](int i, int32_t depth) {
        uint16_t& m = lightRow(row, s.xl)[i];
        if (!m) return;
        const auto v = static_cast<uint32_t>(arithmeticDepth(depth));
        m = static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
    });
}

// Like spanShadowDepth, but texels whose key is 0 leave the map alone. The edge depth is compared
// unshifted, the scale scanPolygon supplies under gShadowMode.
void spanShadowKeyed(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    if (!rowSetup(a, b, s)) return;
    uint16_t* m = lightRow(row, s.xl);
    const SScanEdge& L = *s.left;
    const SScanEdge& R = *s.right;
    // Without a separate opacity table the texture's own bytes serve as the key, so index 0 is the
    // see-through one.
    const uint8_t* key = gTextureOpacity ? gTextureOpacity : gTexturePixels;
    int32_t u = L.u, v = L.v, depth = L.depth;
    const int32_t du = stepOf(L.u, R.u, s.recip), dv = stepOf(L.v, R.v, s.recip);
    const int32_t dd = stepOf(L.depth, R.depth, s.recip);
    for (int i = 0; i <= s.n; ++i, u = add(u, du), v = add(v, dv), depth = add(depth, dd))
        if (static_cast<uint32_t>(depth) < m[i] && key[texelIndex(u, v)]) m[i] = static_cast<uint16_t>(depth);
}

void spanCountVisible(int row, SScanEdge* a, SScanEdge* b) {
    // countGrid passes absolute columns, so the row is taken from column 0 and not from s.xl.
    const uint32_t* z = FrameBuffer.zRows[row];
    countGrid(row, a, b,
              [z](int x, uint32_t v) { return static_cast<int32_t>(v) >= static_cast<int32_t>(z[x]); });
}

// The comparison is reversed from spanCountVisible because a light map holds the smallest depth; a
// sample counts only when strictly nearer than its entry.
void spanCountVisibleShadow(int row, SScanEdge* a, SScanEdge* b) {
    const uint16_t* m = lightRow(row, 0);
    countGrid(row, a, b, [m](int x, uint32_t v) { return v < m[x]; });
}

// Counts every covered pixel of every row, with no sampling grid, and ignores gPixelThreshold, so
// it never stops a polygon early.
void spanCountPixels(int row, SScanEdge* a, SScanEdge* b) {
    SRowSetup s;
    depthSpan(a, b, s, [&](int i, int32_t depth) {
        if (logicalDepth(depth) >= depthRow(row, s.xl)[i]) ++gPixelCount;
    });
}
