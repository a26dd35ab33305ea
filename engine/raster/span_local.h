// Internals the span routines share: the common row set-up and the 16-bit lane arithmetic.
#pragma once

#include <cstdint>

#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "wincore/display/frame_buffer.h"

namespace span_detail {

struct SRowSetup {
    SScanEdge* left;
    SScanEdge* right;
    int xl;         // first column
    int n;          // columns xl .. xl + n - 1
    uint32_t recip; // gReciprocals[n + 1]
};

// The edge with the smaller x (unsigned) is the left one; false when nothing is to be drawn.
inline bool rowSetup(SScanEdge* a, SScanEdge* b, SRowSetup& s) {
    s.left = static_cast<uint32_t>(a->x) < static_cast<uint32_t>(b->x) ? a : b;
    s.right = s.left == a ? b : a;
    s.xl = static_cast<int>(static_cast<uint32_t>(s.left->x) >> 16);
    s.n = static_cast<int>(static_cast<uint32_t>(s.right->x) >> 16) - s.xl;
    if (s.n <= 0 || s.n + 1 >= kReciprocalCount) return false;
    s.recip = gReciprocals[s.n + 1];
    return true;
}

// The per-pixel step from l to r across the row: upper half of (r - l) x reciprocal.
inline int32_t stepOf(int32_t l, int32_t r, uint32_t recip) {
    const auto diff = static_cast<int32_t>(static_cast<uint32_t>(r) - static_cast<uint32_t>(l));
    return static_cast<int32_t>((static_cast<int64_t>(diff) * static_cast<int64_t>(recip)) >> 32);
}

inline int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// value x 2^24 / depth, truncating; 0 for a zero depth (never reached with sound input).
inline int32_t perspectiveEnd(int32_t value, int32_t depth) {
    if (!depth) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(value) * (int64_t{1} << 24) / depth);
}

template <typename Pixel> inline Pixel* colourRow(int row, int xl) {
    return reinterpret_cast<Pixel*>(FrameBuffer.rows[row]) + xl;
}
inline uint32_t* depthRow(int row, int xl) {
    return FrameBuffer.zRows[row] + xl;
}

inline uint32_t texelIndex(int32_t u, int32_t v) {
    return ((static_cast<uint32_t>(u) >> gTexelShiftU) & gTexelMaskU) +
           ((static_cast<uint32_t>(v) >> gTexelShiftV) & gTexelMaskV);
}

} // namespace span_detail
