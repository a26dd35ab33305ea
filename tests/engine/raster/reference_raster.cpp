/*
 * Draws one polygon into plain colour and depth buffers, doing the arithmetic in 64 bits and
 * wrapping to 32 where the result must wrap. referenceDraw culls the polygon, converts its depths,
 * builds an edge list and walks down the rows, passing the values of two edges to Painter::span.
 * That method puts them in left to right order and runs the pixel loop for the requested RefSpan
 * kind; the General kind goes on to Painter::general, which combines texture, shade, fog and
 * blending according to the mode bits. The order of culling, conversion and edge set-up matters,
 * since edges take their depth and texture values from the converted vertices.
 */
#include "tests/engine/raster/reference_raster.h"

#include <cstring>

namespace {

using i64 = long long;

// Keeps the low 32 bits, so 0x7FFFFFFF + 1 becomes -2147483648. Going through unsigned types
// avoids signed overflow.
int32_t w32(i64 v) { // two's-complement wrap to 32 bits
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}
// Brings the product of two 16.16 numbers back to 16.16. The shift rounds down, so a product of -1
// gives -1 and not 0.
int32_t mid(i64 product) { // bits 16 .. 47
    return w32(product >> 16);
}

// 565 as the tests set it up.
uint16_t pack565(uint32_t c) {
    // The low 3, 2 and 3 bits of red, green and blue are dropped, and unpack565 leaves them zero:
    // 0xFFFFFF packs to 0xFFFF and comes back as 0xF8FCF8.
    return static_cast<uint16_t>(((c & 0xF80000) >> 8) | ((c & 0xFC00) >> 5) | ((c & 0xF8) >> 3));
}
uint32_t unpack565(uint32_t p) {
    return ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
}

// Channel 0 is the low byte, so in a 0x00RRGGBB word k runs blue, green, red. The shade lanes use
// the same order.
uint32_t channel(uint32_t c, int k) {
    return (c >> (8 * k)) & 0xFF;
}

// Covers the rows from top up to but not including bottom. The start values are those for row top,
// already moved down from the vertex to that row's sampling point.
struct Edge {
    int top, bottom;
    int32_t start[8], step[8]; // x, shade, u, v, depth, fog, green, blue
};

enum { X, SHADE, U, V, DEPTH, FOG, GREEN, BLUE };

int32_t attribute(const SRenderVertex& p, int k, bool depthScaled, int bias, bool colour) {
    if (!colour && (k == GREEN || k == BLUE)) return 0; // only the RGB converter carries them
    switch (k) {
    case X:
        return p.screenX;
    case SHADE:
        return p.shade;
    case U:
        return p.u;
    case V:
        return p.v;
    case DEPTH:
        // The depth-only kinds carry 256 times z less the bias, wrapped to 32 bits. Their span
        // loops decide whether to shift the factor out again.
        return depthScaled ? w32(static_cast<i64>(static_cast<uint32_t>(p.z) * 256u) - bias) : p.z;
    case FOG:
        return p.fog;
    case GREEN:
        return p.green;
    default:
        return p.blue;
    }
}

// Edge differences wrap to 32 bits before the cross product is formed. A result of 0 fails in both
// directions, so a triangle with no area is culled whichever mode is set.
bool front(const SRenderVertex& a, const SRenderVertex& b, const SRenderVertex& c, int cull) {
    const i64 ex1 = w32(static_cast<i64>(b.screenX) - a.screenX),
              ey1 = w32(static_cast<i64>(b.screenY) - a.screenY);
    const i64 ex2 = w32(static_cast<i64>(c.screenX) - b.screenX),
              ey2 = w32(static_cast<i64>(c.screenY) - b.screenY);
    const __int128 cross = static_cast<__int128>(ex1) * ey2 - static_cast<__int128>(ey1) * ex2;
    return cull == 1 ? cross > 0 : cross < 0;
}

// Modes 1 and 6 replace z alone and apply to all kinds. The depth-only kinds return before the
// other modes, whose main work is scaling u and v. A mode not listed leaves the vertices as they
// are.
void convert(std::vector<SRenderVertex>& p, const SRefState& s, bool depthOnly) {
    const int m = s.depthMode;
    if (m == 1) {
        for (auto& v : p)
            v.z = s.invertedDepth ? (v.z == 0 ? 0x7FFFFFFF : w32(0x7FFFFFFFLL - v.z))
                                  : (static_cast<uint32_t>(v.z) < 16 ? 0x7FFFFFFF : v.inverseZ);
    } else if (m == 6) {
        for (auto& v : p)
            v.z = v.z == 0 ? 0x7FFFFFFF : v.inverseZ;
    } else if (depthOnly) {
        return;
    } else if (m == 2 || m == 5) {
        // Vertices are scaled by nearest / z: with depths 512 and 1024 the second has u and v
        // halved and gets z = 2^23. A zero z is skipped to avoid the division.
        int32_t nearest = p[0].z;
        for (auto& v : p)
            nearest = v.z < nearest ? v.z : nearest;
        for (auto& v : p) {
            if (v.z == 0) continue;
            v.u = w32(static_cast<i64>(v.u) * nearest / v.z);
            v.v = w32(static_cast<i64>(v.v) * nearest / v.z);
            v.z = w32(static_cast<i64>(nearest) * 16777216 / v.z);
        }
    } else if (m == 3) {
        for (auto& v : p) {
            // The cut-off at 256 also keeps the divisor above zero; the smallest one used is 257
            // >> 4 = 16.
            const i64 w = v.z <= 256 ? 0x7FFFFFFF : 0x7FFFFFFF / (v.z >> 4);
            v.u = w32((w * (v.u >> 8)) >> 16);
            v.v = w32((w * (v.v >> 8)) >> 16);
            v.z = w32(w);
        }
    }
}

// The shade multiply of one channel: high half of (16 c) x (s >> 3), saturated.
uint32_t shaded(uint32_t c, uint32_t lane) {
    const i64 p = (static_cast<i64>(16 * c) * static_cast<i64>(lane >> 3)) >> 16;
    return static_cast<uint32_t>(p < 0 ? 0 : p > 255 ? 255 : p);
}
uint32_t sat16(uint32_t v) {
    return v > 65535 ? 65535 : v;
}
uint32_t clampWeight(i64 w) {
    return static_cast<uint32_t>(w < 0 ? 0 : w > 255 ? 255 : w);
}

// Holds references to the target and the state, so both must outlive it. It does no clipping:
// callers pass rows inside the target and x values that fit the width.
class Painter {
  public:
    Painter(SRefTarget& t, const SRefState& s) : t_(t), s_(s) {}

    uint32_t readColour(int x, int y) const {
        const uint8_t* p = &t_.colour[(static_cast<size_t>(y) * t_.width + x) * (t_.bits / 8)];
        if (t_.bits == 32) return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        return unpack565(p[0] | p[1] << 8);
    }
    void writeColour(int x, int y, uint32_t c) { // a 0x00RRGGBB word, packed at 16 bits
        uint8_t* p = &t_.colour[(static_cast<size_t>(y) * t_.width + x) * (t_.bits / 8)];
        if (t_.bits == 32) {
            std::memcpy(p, &c, 4);
        } else {
            const uint16_t v = pack565(c);
            std::memcpy(p, &v, 2);
        }
    }
    // For values already in the 16-bit format; writeColour would pack them a second time.
    void writeRaw16(int x, int y, uint16_t v) {
        std::memcpy(&t_.colour[(static_cast<size_t>(y) * t_.width + x) * (t_.bits / 8)], &v, 2);
    }
    // Entries are two bytes wide whatever the pixel depth, so x advances by 2 bytes while the row
    // stride still follows the colour depth.
    uint16_t& map(int x, int y) { // a light map entry in the colour rows
        return *reinterpret_cast<uint16_t*>(
            &t_.colour[(static_cast<size_t>(y) * t_.width) * (t_.bits / 8) + 2 * x]);
    }
    uint32_t& depth(int x, int y) { return t_.depth[static_cast<size_t>(y) * t_.width + x]; }

    // Bits below 24 hold the position within one repeat of the texture, and higher bits drop out,
    // which makes it wrap. The side must be a power of two. With side 64, u = v = 0x800000 gives
    // column 32 and row offset 32 x 64 = 2048, so index 2080.
    uint32_t texelIndex(int32_t u, int32_t v) const {
        int k = 0;
        while ((1 << k) < s_.texture.side)
            ++k;
        const uint32_t side = static_cast<uint32_t>(s_.texture.side);
        return ((static_cast<uint32_t>(u) >> (24 - k)) & (side - 1)) +
               ((static_cast<uint32_t>(v) >> (24 - 2 * k)) & ((side - 1) * side));
    }
    uint32_t paletteTexel(uint32_t t) const { return s_.texture.palette32[s_.texture.pixels[t]]; }
    uint32_t texel32(uint32_t t) const {
        uint32_t c;
        std::memcpy(&c, s_.texture.pixels + 4 * static_cast<size_t>(t), 4);
        return c;
    }

    void span(RefSpan kind, int row, const int32_t* l, const int32_t* r);

  private:
    SRefTarget& t_;
    const SRefState& s_;
    void general(int row, int xl, int n, uint32_t recip, const int32_t* l, const int32_t* r);
};

// Value at pixel i, counted from the left edge, with the step rounded down. From 0 to 1000 over 9
// pixels, recip is 0xFFFFFFFF / 10, the step is 99 and pixel 5 reads 495.
int32_t across(int32_t l, int32_t r, uint32_t recip, int i) {
    const i64 step = (static_cast<i64>(w32(static_cast<i64>(r) - l)) * static_cast<i64>(recip)) >> 32;
    return w32(static_cast<i64>(l) + static_cast<i64>(i) * step);
}
int32_t stepAcross(int32_t l, int32_t r, uint32_t recip) {
    return w32((static_cast<i64>(w32(static_cast<i64>(r) - l)) * static_cast<i64>(recip)) >> 32);
}
// Undoes the scaling by depth, where 2^24 stands for 1. A zero depth yields 0 instead of dividing.
int32_t perspectiveEnd(int32_t value, int32_t depth) {
    return depth ? w32(static_cast<i64>(value) * 16777216 / depth) : 0;
}

// The mode bits tested here are 1 for texture, 2 for translucency, 4 for interpolated shade, 8 for
// fog, 0x10 for flat shade, 0x20 for blending with the target, 0x40 for the depth test, 0x80 for
// the depth write, 0x100 for alpha taken from the fog value, and 0x200 for separate red, green and
// blue shade. With 0x80 alone it writes depth without a test and leaves colour alone.
void Painter::general(int row, int xl, int n, uint32_t recip, const int32_t* l, const int32_t* r) {
    const uint32_t mode = s_.mode;
    if (mode == 0x80) {
        for (int i = 0; i < n; ++i)
            depth(xl + i, row) = static_cast<uint32_t>(across(l[DEPTH], r[DEPTH], recip, i));
        return;
    }
    int32_t ul = l[U], ur = r[U], vl = l[V], vr = r[V];
    // Only the two ends are divided by depth; the pixels between them are interpolated linearly.
    if (s_.depthMode == 5) {
        ul = perspectiveEnd(l[U], l[DEPTH]), ur = perspectiveEnd(r[U], r[DEPTH]);
        vl = perspectiveEnd(l[V], l[DEPTH]), vr = perspectiveEnd(r[V], r[DEPTH]);
    }
    // Shade lanes per channel (blue, green, red) and their steps.
    uint32_t lane[3], laneStep[3];
    if (mode & 0x200) {
        const int32_t lv[3] = {l[BLUE], l[GREEN], l[SHADE]}, rv[3] = {r[BLUE], r[GREEN], r[SHADE]};
        for (int k = 0; k < 3; ++k) {
            const auto hl = static_cast<int32_t>(static_cast<uint32_t>(lv[k]) >> 1);
            const auto hr = static_cast<int32_t>(static_cast<uint32_t>(rv[k]) >> 1);
            lane[k] = static_cast<uint32_t>(hl) & 0xFFFF;
            laneStep[k] = static_cast<uint32_t>(stepAcross(hl, hr, recip)) & 0xFFFF;
        }
    } else if (mode & 4) {
        const auto level = [](int32_t shade) {
            // The subtraction is unsigned, so a shade below 256 wraps to a huge number and is
            // limited to 4095, the brightest level, while 256 itself gives 0.
            const uint32_t s = static_cast<uint32_t>(shade) - 256u;
            return static_cast<int32_t>(s > 4095 ? 4095 : s);
        };
        const int32_t a = 8 * level(l[SHADE]), b = 8 * level(r[SHADE]);
        for (int k = 0; k < 3; ++k)
            lane[k] = static_cast<uint32_t>(a) & 0xFFFF,
            laneStep[k] = static_cast<uint32_t>(stepAcross(a, b, recip)) & 0xFFFF;
    } else if (mode & 0x10) {
        uint32_t level = (static_cast<uint32_t>(s_.flatShade) - 256u) >> 4;
        // The brightest flat level gives 128 x 255 = 0x7F80, the same lane as the unshaded case
        // below.
        if (level >= 255) level = 255;
        for (int k = 0; k < 3; ++k)
            lane[k] = 128 * level, laneStep[k] = 0;
    } else {
        for (int k = 0; k < 3; ++k)
            lane[k] = 0x7F80, laneStep[k] = 0;
    }
    const bool translucent = s_.texture.opacity || (mode & 2);
    for (int i = 0; i < n; ++i) {
        const int x = xl + i;
        // Lanes advance before the depth and transparency checks, so a skipped pixel still moves
        // the shade along. A sum that reaches 0x8000 or more in 16 bits is treated as negative and
        // set to 0. The first pixel uses its lane without this check.
        if (i > 0)
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = (lane[k] + laneStep[k]) & 0xFFFF;
                lane[k] = (v == 0 || v >= 0x8000) ? 0 : v;
            }
        const int32_t z = across(l[DEPTH], r[DEPTH], recip, i);
        const int32_t fogValue = across(l[FOG], r[FOG], recip, i);
        const uint32_t t = texelIndex(across(ul, ur, recip, i), across(vl, vr, recip, i));
        // Depths compare as signed numbers and a larger value is nearer; an equal depth passes.
        if ((mode & 0x40) && z < static_cast<int32_t>(depth(x, row))) continue;
        const uint32_t texelColour = paletteTexel(t);
        const uint32_t dest = readColour(x, row);
        uint32_t out = 0;
        if (translucent) {
            const int32_t alphaValue = (mode & 0x100) ? fogValue : s_.globalOpacity * 256;
            uint32_t d, a;
            if (!s_.texture.opacity) {
                // Without an opacity map, a palette colour of 0 marks a transparent texel. With a
                // map, an opacity of 0 does.
                if (texelColour == 0) continue;
                d = (mode & 0x20) ? dest : 0;
                a = clampWeight(alphaValue >> 8);
            } else {
                const uint32_t o = s_.texture.opacity[t];
                if (o == 0) continue;
                // An opaque texel skips blending at 16 bits. Blending would give it a weight of
                // (255 x 0xFF01) >> 16 = 254 and let a little of the target through.
                if (t_.bits == 16 && alphaValue > 0xFF00 && o == 255 && s_.blendMode == 0) {
                    for (int k = 0; k < 3; ++k)
                        out |= shaded(channel(texelColour, k), lane[k]) << (8 * k);
                    writeColour(x, row, out);
                    if (mode & 0x80) depth(x, row) = static_cast<uint32_t>(z);
                    continue;
                }
                d = dest;
                a = clampWeight(static_cast<i64>(
                    (static_cast<unsigned long long>(o) * static_cast<uint32_t>(alphaValue)) >> 16));
            }
            for (int k = 0; k < 3; ++k) {
                const uint32_t s = shaded(channel(texelColour, k), lane[k]);
                const uint32_t dc = channel(d, k);
                // With s = 200, weight 128 and target 100, mode 0 gives (25600 + 12700) >> 8 =
                // 149, and the other modes add the full target, (25600 + 25600) >> 8 = 200.
                // Saturating at 65535 keeps the result within one byte.
                const uint32_t sum =
                    s_.blendMode == 0 ? sat16(s * a + dc * (255 - a)) : sat16(s * a + 256 * dc);
                out |= (sum >> 8) << (8 * k);
            }
            if (s_.blendMode != 0 && t_.bits == 32) out |= d & 0xFF000000u; // additive keeps d's top byte
        } else {
            // Untextured RGB shading starts from white, so the lanes alone set the colour.
            const uint32_t c = (mode & 1) ? texelColour : (mode & 0x200) ? 0x00FFFFFFu : s_.colour;
            const uint32_t f = (mode & 8) ? clampWeight(fogValue >> 8) : 0;
            for (int k = 0; k < 3; ++k) {
                const uint32_t s = shaded(channel(c, k), lane[k]);
                // The weights add up to 255 but the shift divides by 256, so a shade of 200 with
                // no fog becomes 51000 >> 8 = 199. Setting the fog bit can therefore change a
                // pixel even at weight 0.
                const uint32_t v = (mode & 8) ? sat16(s * (255 - f) + channel(s_.fogColour, k) * f) >> 8 : s;
                out |= v << (8 * k);
            }
        }
        writeColour(x, row, out);
        // Reached only by pixels that were drawn, so rejected and transparent ones leave the depth
        // buffer unchanged.
        if (mode & 0x80) depth(x, row) = static_cast<uint32_t>(z);
    }
}

} // namespace

namespace {

void Painter::span(RefSpan kind, int row, const int32_t* a, const int32_t* b) {
    const bool aLeft = static_cast<uint32_t>(a[X]) < static_cast<uint32_t>(b[X]);
    const int32_t* l = aLeft ? a : b;
    const int32_t* r = aLeft ? b : a;
    const int xl = static_cast<int>(static_cast<uint32_t>(l[X]) >> 16);
    // The right pixel is exclusive, so edges within the same pixel column draw nothing.
    const int n = static_cast<int>(static_cast<uint32_t>(r[X]) >> 16) - xl;
    if (n <= 0 || t_.bits == 8) return;
    // Dividing by n + 1 keeps the interpolation short of the right edge's value on the last pixel.
    const uint32_t recip = 0xFFFFFFFFu / static_cast<uint32_t>(n + 1);
    const auto at = [&](int k, int i) { return across(l[k], r[k], recip, i); };
    const auto store = [&](int x, uint32_t c32) { writeColour(x, row, c32); };
    switch (kind) {
    case RefSpan::General:
        general(row, xl, n, recip, l, r);
        return;
    case RefSpan::Plain: {
        // This kind has no blending, so translucent states draw nothing, and a mode of 0x80 alone
        // is handed to the depth-only loop in general.
        if (s_.mode == 0x80 || s_.texture.opacity || (s_.mode & 2)) {
            if (s_.mode == 0x80) general(row, xl, n, recip, l, r);
            return;
        }
        int32_t ul = l[U], ur = r[U], vl = l[V], vr = r[V];
        if (s_.depthMode == 5) {
            ul = perspectiveEnd(l[U], l[DEPTH]), ur = perspectiveEnd(r[U], r[DEPTH]);
            vl = perspectiveEnd(l[V], l[DEPTH]), vr = perspectiveEnd(r[V], r[DEPTH]);
        }
        for (int i = 0; i < n; ++i) {
            const int x = xl + i;
            const int32_t z = at(DEPTH, i);
            if ((s_.mode & 0x40) && z < static_cast<int32_t>(depth(x, row))) continue;
            const uint32_t t = texelIndex(across(ul, ur, recip, i), across(vl, vr, recip, i));
            if (t_.bits == 32)
                store(x, (s_.mode & 1) ? s_.texture.palette32[s_.texture.pixels[t]] : s_.colour);
            else
                writeRaw16(x, row,
                           (s_.mode & 1) ? s_.texture.palette16[s_.texture.pixels[t]]
                                         : static_cast<uint16_t>(s_.colour));
            if (s_.mode & 0x80) depth(x, row) = static_cast<uint32_t>(z);
        }
        return;
    }
    case RefSpan::Flat:
        for (int i = 0; i < n; ++i) {
            // Shifts out the factor of 256 that the depth-only set-up put in, so the buffer holds
            // plain z units.
            const uint32_t v = static_cast<uint32_t>(at(DEPTH, i)) >> 8;
            if (static_cast<int32_t>(v) >= static_cast<int32_t>(depth(xl + i, row))) {
                depth(xl + i, row) = v;
                store(xl + i, s_.colour);
            }
        }
        return;
    case RefSpan::DepthWrite:
        for (int i = 0; i < n; ++i)
            depth(xl + i, row) = static_cast<uint32_t>(at(DEPTH, i)) >> 8;
        return;
    case RefSpan::DepthMax:
        for (int i = 0; i < n; ++i)
            if (at(DEPTH, i) >= static_cast<int32_t>(depth(xl + i, row)))
                depth(xl + i, row) = static_cast<uint32_t>(at(DEPTH, i));
        return;
    case RefSpan::Decal:
        // Runs one pixel further than the other colour loops, up to and including the right edge.
        // Depth is tested but not written.
        for (int i = 0; i <= n; ++i)
            if (at(DEPTH, i) >= static_cast<int32_t>(depth(xl + i, row)))
                store(xl + i, paletteTexel(texelIndex(at(U, i), at(V, i))));
        return;
    case RefSpan::Copy:
        for (int i = 0; i < n; ++i)
            store(xl + i, texel32(texelIndex(at(U, i), at(V, i))));
        return;
    case RefSpan::ShadowDepth:
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<uint32_t>(at(DEPTH, i) >> 8);
            // Keeps the smaller depth. A negative value becomes a huge unsigned number, so it does
            // not replace an entry.
            if (v < map(xl + i, row)) map(xl + i, row) = static_cast<uint16_t>(v);
        }
        return;
    case RefSpan::ShadowStamp:
        for (int i = 0; i < n; ++i) {
            // Only entries that are already nonzero are overwritten, with the depth limited to
            // 0xFFFF.
            if (!map(xl + i, row)) continue;
            const auto v = static_cast<uint32_t>(at(DEPTH, i) >> 8);
            map(xl + i, row) = static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
        }
        return;
    case RefSpan::ShadowKeyed: {
        // Texels whose key is 0 are holes and leave the map alone. This kind is not depth-only, so
        // its depth has no factor of 256 and is compared without a shift.
        const uint8_t* key = s_.texture.opacity ? s_.texture.opacity : s_.texture.pixels;
        for (int i = 0; i <= n; ++i)
            if (static_cast<uint32_t>(at(DEPTH, i)) < map(xl + i, row) && key[texelIndex(at(U, i), at(V, i))])
                map(xl + i, row) = static_cast<uint16_t>(at(DEPTH, i));
        return;
    }
    // Divides by depth at every sixteenth pixel and steps linearly in between. Colours for the
    // whole span are worked out first, and the depth test then decides which are stored.
    case RefSpan::Perspective: {
        const uint32_t mask =
            s_.texture.side >= 256 ? 0xFFFF : static_cast<uint32_t>(s_.texture.side * s_.texture.side - 1);
        const auto fetch = [&](uint32_t u16, uint32_t v16) {
            return s_.texture
                .palette32[s_.texture.pixels[((((v16 >> 8) & 0xFF) << 8) | ((u16 >> 8) & 0xFF)) & mask]];
        };
        // The tail loop writes one entry past the span, so n entries would not be enough.
        std::vector<uint32_t> colours(static_cast<size_t>(n) + 17);
        const int32_t du = stepAcross(l[U], r[U], recip), dv = stepAcross(l[V], r[V], recip);
        const int32_t dw = stepAcross(l[DEPTH], r[DEPTH], recip);
        int32_t uu = l[U], vv = l[V], ww = l[DEPTH];
        int32_t u0 = perspectiveEnd(uu, ww), v0 = perspectiveEnd(vv, ww);
        int done = 0;
        for (; n - done >= 16; done += 16) {
            uu = w32(static_cast<i64>(uu) + 16LL * du);
            vv = w32(static_cast<i64>(vv) + 16LL * dv);
            ww = w32(static_cast<i64>(ww) + 16LL * dw);
            const int32_t u1 = perspectiveEnd(uu, ww), v1 = perspectiveEnd(vv, ww);
            // A shift of 12 divides by the 16 pixels and then by 256, which matches the start
            // value u0 >> 8.
            const uint32_t su = static_cast<uint32_t>(w32(static_cast<i64>(u1) - u0) >> 12) & 0xFFFF;
            const uint32_t sv = static_cast<uint32_t>(w32(static_cast<i64>(v1) - v0) >> 12) & 0xFFFF;
            for (int k = 0; k < 16; ++k)
                colours[static_cast<size_t>(done + k)] =
                    fetch((static_cast<uint32_t>(u0 >> 8) + k * su) & 0xFFFF,
                          (static_cast<uint32_t>(v0 >> 8) + k * sv) & 0xFFFF);
            u0 = u1, v0 = v1;
        }
        const int rest = n - done;
        const uint32_t rr = 0xFFFFFFFFu / static_cast<uint32_t>(rest + 1);
        // The tail aims at the right edge's own values instead of the stepped ones, so rounding
        // gathered over the earlier blocks does not carry on to the end.
        const int32_t u1 = perspectiveEnd(r[U], r[DEPTH]), v1 = perspectiveEnd(r[V], r[DEPTH]);
        const uint32_t su = static_cast<uint32_t>(stepAcross(u0, u1, rr) >> 8) & 0xFFFF;
        const uint32_t sv = static_cast<uint32_t>(stepAcross(v0, v1, rr) >> 8) & 0xFFFF;
        for (int k = 0; k <= rest; ++k)
            colours[static_cast<size_t>(done + k)] =
                fetch((static_cast<uint32_t>(u0 >> 8) + k * su) & 0xFFFF,
                      (static_cast<uint32_t>(v0 >> 8) + k * sv) & 0xFFFF);
        // Stored depth is the interpolated value divided by 16. A step of 100 gives 1600 >> 8 = 6,
        // slightly under the exact 6.25.
        const int32_t dstep = w32(static_cast<i64>(w32(16LL * dw)) >> 8);
        for (int i = 0; i < n; ++i) {
            const int32_t d = w32(static_cast<i64>(l[DEPTH] >> 4) + static_cast<i64>(i) * dstep);
            if (d >= static_cast<int32_t>(depth(xl + i, row))) {
                depth(xl + i, row) = static_cast<uint32_t>(d);
                store(xl + i, colours[static_cast<size_t>(i)]);
            }
        }
        return;
    }
    }
}

// These kinds get depth scaled by 256, are culled on the first triangle alone, and ignore the row
// limit.
bool depthOnlyConverter(RefSpan kind) {
    return kind == RefSpan::Flat || kind == RefSpan::DepthWrite || kind == RefSpan::DepthMax ||
           kind == RefSpan::ShadowDepth || kind == RefSpan::ShadowStamp;
}

} // namespace

// Takes the vertices by value, because convert rewrites them and the caller's copy must stay as it
// was.
void referenceDraw(SRefTarget& target, const SRefState& state, RefSpan kind, std::vector<SRenderVertex> p) {
    const int count = static_cast<int>(p.size());
    if (count < 3 || count > 32) return;
    const bool depthOnly = depthOnlyConverter(kind);
    const bool rgb = !depthOnly && (state.mode & 0x200);
    if (state.cullMode) {
        bool visible = false;
        // The other kinds keep a polygon if at least one triangle of its fan faces the right way,
        // so a degenerate first triangle does not drop it.
        if (depthOnly || count == 3) {
            visible = front(p[0], p[1], p[2], state.cullMode);
        } else {
            for (int i = 1; i + 1 < count; ++i)
                visible = visible || front(p[0], p[static_cast<size_t>(i)], p[static_cast<size_t>(i) + 1],
                                           state.cullMode);
        }
        if (!visible) return;
    }
    convert(p, state, depthOnly);
    std::vector<Edge> edges;
    // If no edge is stored this stays at 1200 and the row loop does not run.
    int first = 1200;
    for (int i = 0; i < count; ++i) {
        const SRenderVertex& a = p[static_cast<size_t>(i)];
        const SRenderVertex& b = p[static_cast<size_t>((i + 1) % count)];
        // An edge that starts and ends in the same row crosses no row boundary, so it adds
        // nothing.
        if ((a.screenY >> 16) == (b.screenY >> 16)) continue;
        const SRenderVertex& top = a.screenY < b.screenY ? a : b;
        const SRenderVertex& bottom = a.screenY < b.screenY ? b : a;
        Edge e{};
        e.top = top.screenY >> 16;
        e.bottom = bottom.screenY >> 16;
        first = e.top < first ? e.top : first;
        const uint32_t h = static_cast<uint32_t>(bottom.screenY) - static_cast<uint32_t>(top.screenY);
        // A 16.16 reciprocal of the height: 10 rows give 0xFFFFFFFF / 655360 = 6553. An edge
        // shorter than one row gets 0, so its values stay at those of the upper vertex.
        const uint32_t inv = h >= 0x10000 ? 0xFFFFFFFFu / h : 0;
        // Distance from the upper vertex to the row's sampling point, just above the next row. For
        // y = 10.25 it is 0xFFFF - 0x4000 = 0xBFFF.
        const uint32_t pre = 0xFFFF - (static_cast<uint32_t>(top.screenY) & 0xFFFF);
        for (int k = 0; k < 8; ++k) {
            const int32_t ta = attribute(top, k, depthOnly, state.depthBias, rgb);
            const int32_t ba = attribute(bottom, k, depthOnly, state.depthBias, rgb);
            e.step[k] = mid(static_cast<i64>(w32(static_cast<i64>(ba) - ta)) * static_cast<i64>(inv));
            e.start[k] = w32(static_cast<i64>(ta) + mid(static_cast<i64>(pre) * e.step[k]));
        }
        edges.push_back(e);
    }
    Painter painter(target, state);
    const int limit = depthOnly || rgb ? 1200 : (state.rowLimit < 1200 ? state.rowLimit : 1200);
    for (int row = first; row < limit; ++row) {
        int32_t values[2][8];
        int found = 0;
        for (const Edge& e : edges) {
            // The first two edges in vertex order that cover the row are used and further ones are
            // ignored, so the polygon should cross a row no more than twice.
            if (found == 2 || row < e.top || row >= e.bottom) continue;
            for (int k = 0; k < 8; ++k)
                values[found][k] =
                    w32(static_cast<i64>(e.start[k]) + static_cast<i64>(row - e.top) * e.step[k]);
            ++found;
        }
        // A row with fewer than two edges ends the polygon, even if later edges start further
        // down.
        if (found < 2) return;
        // Rows outside the target are skipped but the walk goes on, so a polygon that starts above
        // the top still reaches the visible rows with the right values.
        if (row >= 0 && row < target.height) painter.span(kind, row, values[0], values[1]);
    }
}
