// A pixel as four unsigned 16-bit lanes (blue, green, red, top byte) and the lane arithmetic of the
// general span routines: the shade multiply, the weighted sums with their saturation, and packing.
#pragma once

#include <cstdint>

struct SLanes {
    uint16_t l[4];
};

inline SLanes unpackLanes(uint32_t c) {
    return {{static_cast<uint16_t>(c & 0xFF), static_cast<uint16_t>((c >> 8) & 0xFF),
             static_cast<uint16_t>((c >> 16) & 0xFF), static_cast<uint16_t>(c >> 24)}};
}
// Lanes hold 0..255 when packed.
inline uint32_t packLanes(const SLanes& x) {
    return static_cast<uint32_t>(x.l[0]) | static_cast<uint32_t>(x.l[1]) << 8 |
           static_cast<uint32_t>(x.l[2]) << 16 | static_cast<uint32_t>(x.l[3]) << 24;
}

// Shade lane s on colour lane c: the high half of (16 c) x (s >> 3), saturated to 0..255.
inline SLanes shadeLanes(const SLanes& c, const SLanes& s) {
    SLanes out;
    for (int i = 0; i < 4; ++i) {
        const int32_t p = (static_cast<int32_t>(static_cast<int16_t>(16 * c.l[i])) *
                           static_cast<int32_t>(static_cast<int16_t>(s.l[i] >> 3))) >>
                          16;
        out.l[i] = static_cast<uint16_t>(p < 0 ? 0 : p > 255 ? 255 : p);
    }
    return out;
}

// Adds a step to each shade lane; a lane that is then not above 0 as a signed 16-bit value becomes 0.
inline SLanes stepShade(const SLanes& s, const SLanes& step) {
    SLanes out;
    for (int i = 0; i < 4; ++i) {
        const auto v = static_cast<uint16_t>(s.l[i] + step.l[i]);
        out.l[i] = static_cast<int16_t>(v) <= 0 ? 0 : v;
    }
    return out;
}

inline uint16_t saturatedSum(uint32_t a, uint32_t b) {
    const uint32_t sum = (a & 0xFFFF) + (b & 0xFFFF);
    return static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
}

// (x a + y (255 - a)) >> 8 on the colour lanes; the top lane weighs 0 on both sides.
inline SLanes mixLanes(const SLanes& x, uint32_t a, const SLanes& y) {
    SLanes out;
    for (int i = 0; i < 3; ++i)
        out.l[i] = static_cast<uint16_t>(saturatedSum(x.l[i] * a, y.l[i] * (255 - a)) >> 8);
    out.l[3] = 0;
    return out;
}

// (x a + 256 y) >> 8: additive; the destination's top lane passes through.
inline SLanes addLanes(const SLanes& x, uint32_t a, const SLanes& y) {
    SLanes out;
    for (int i = 0; i < 3; ++i) {
        const uint16_t v = static_cast<uint16_t>(saturatedSum(x.l[i] * a, y.l[i] * 256u) >> 8);
        out.l[i] = v;
    }
    out.l[3] = static_cast<uint16_t>(saturatedSum(0, y.l[3] * 256u) >> 8);
    return out;
}

// (x a + y x) >> 8, or (x a + y (255 - x)) >> 8 with inverse; the top lane becomes 0.
inline SLanes modulateLanes(const SLanes& x, uint32_t a, const SLanes& y, bool inverse) {
    SLanes out;
    for (int i = 0; i < 3; ++i) {
        const uint32_t w = inverse ? 255u - x.l[i] : x.l[i];
        out.l[i] = static_cast<uint16_t>(saturatedSum(x.l[i] * a, y.l[i] * w) >> 8);
    }
    out.l[3] = 0;
    return out;
}
