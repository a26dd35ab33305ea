/*
 * Cuts a polygon to the view pyramid in four passes, one for each side plane, each working on the
 * output of the one before. A polygon with no corner flagged by isOutside is copied unchanged. The
 * short overload writes into the shared gClippedPolygon, so a call overwrites the result of the
 * previous one.
 */
#include "engine/fixed/clipper.h"

SClippedPolygon gClippedPolygon;

namespace {

enum class Plane { Right, Left, Bottom, Top }; // x = z, x = -z, y = z, y = -z

// Signed distance to the plane, positive inside.
int64_t planeDistance(const SRenderVertex& v, Plane plane) {
    switch (plane) {
    case Plane::Right:
        // Widened before subtracting, since the difference of two 32-bit values can need 33 bits.
        return (int64_t)v.z - v.x;
    case Plane::Left:
        return (int64_t)v.z + v.x;
    case Plane::Bottom:
        return (int64_t)v.z - v.y;
    case Plane::Top:
        return (int64_t)v.z + v.y;
    }
    return 0;
}

// Outside includes lying on the plane.
bool outsidePlane(const SRenderVertex& v, Plane plane) {
    return planeDistance(v, plane) <= 0;
}

int32_t negate(int32_t a) {
    return (int32_t)(uint32_t)(-(int64_t)a);
}

// Moves from a toward b by t / 2^31: a = 0, b = 100 and t = 0x40000000 give 50. A 33-bit
// difference times t can pass 64 bits, hence the 128-bit product.
int32_t lerp31(int32_t a, int32_t b, int64_t t) {
    return (int32_t)(uint32_t)(a + (int64_t)((((__int128)b - a) * t) >> 31));
}

// The crossing point from a toward b, t a signed 1.31 fraction.
SRenderVertex crossing(const SRenderVertex& a, const SRenderVertex& b, Plane plane, bool shade,
                       const SRenderVertex& slotContents) {
    // Callers pass the inside vertex as a, so num is positive and den is at least num. Distances
    // 30 and -10 give 30 / 40, a t of 0.75. When b lies on the plane the fraction would be 1, and
    // t takes the largest 1.31 value instead.
    const int64_t num = planeDistance(a, plane);
    const int64_t den = num - planeDistance(b, plane);
    int64_t t;
    if (num >= den)
        t = 0x7FFFFFFF;
    else if (num <= -den)
        t = -0x80000000LL;
    else
        t = (int64_t)(((__int128)num << 31) / den);
    SRenderVertex v = slotContents; // attribute words other than the shade are left as they were
    v.z = lerp31(a.z, b.z, t);
    switch (plane) {
    case Plane::Right:
        // x is set from z and not interpolated, so the new point lies exactly on the plane despite
        // rounding.
        v.x = v.z, v.y = lerp31(a.y, b.y, t);
        break;
    case Plane::Left:
        v.x = negate(v.z), v.y = lerp31(a.y, b.y, t);
        break;
    case Plane::Bottom:
        v.y = v.z, v.x = lerp31(a.x, b.x, t);
        break;
    case Plane::Top:
        v.y = negate(v.z), v.x = lerp31(a.x, b.x, t);
        break;
    }
    v.screenX = -1;
    if (shade) v.shade = lerp31(a.shade, b.shade, t);
    return v;
}

// One stage; returns the output count, or -1 when the output would outgrow the buffer.
int clipStage(const SRenderVertex* in, int n, SRenderVertex* out, Plane plane, bool shade) {
    int m = 0;
    const auto emit = [&](const SRenderVertex& v) {
        if (m >= kClipMaxVertices) return false;
        out[m++] = v;
        return true;
    };
    for (int i = 0; i < n; ++i) {
        const SRenderVertex& cur = in[i];
        const SRenderVertex& next = in[i + 1 < n ? i + 1 : 0];
        const bool curOut = outsidePlane(cur, plane), nextOut = outsidePlane(next, plane);
        // An inside vertex is emitted on its own turn, and an edge that crosses the plane adds the
        // crossing point. Both crossing cases start from the inside vertex, so an edge walked in
        // either direction is cut at the same position.
        if (!curOut && !nextOut) {
            if (!emit(cur)) return -1;
        } else if (curOut && !nextOut) {
            // The size test must come first, because out[m] is read as an argument before emit
            // does its own test.
            if (m >= kClipMaxVertices || !emit(crossing(next, cur, plane, shade, out[m]))) return -1;
        } else if (!curOut && nextOut) {
            if (!emit(cur)) return -1;
            if (m >= kClipMaxVertices || !emit(crossing(cur, next, plane, shade, out[m]))) return -1;
        }
    }
    return m;
}

} // namespace

int clipPolygonToFrustum(int count, const int* slots, const SRenderVertex* table, int tableSize,
                         bool interpolateShade, SClippedPolygon& out) {
    // Cleared first, so each early return leaves an empty polygon behind.
    out.count = 0;
    if (count <= 0 || count > kClipMaxInput) return 0;
    bool anyOutside = false;
    for (int i = 0; i < count; ++i) {
        if (slots[i] < 0 || slots[i] >= tableSize) return 0;
        anyOutside |= isOutside(table[slots[i]]);
    }
    if (!anyOutside) {
        for (int i = 0; i < count; ++i)
            out.vertex[i] = table[slots[i]];
        return out.count = count;
    }
    for (int i = 0; i < count; ++i)
        out.work[0][i] = table[slots[i]];
    const Plane planes[4] = {Plane::Right, Plane::Left, Plane::Bottom, Plane::Top};
    // The passes write work[1], work[0], work[1] and finally vertex, so none overwrites its own
    // input.
    SRenderVertex* const buffers[5] = {out.work[0], out.work[1], out.work[0], out.work[1], out.vertex};
    int n = count;
    for (int stage = 0; stage < 4; ++stage) {
        n = clipStage(buffers[stage], n, buffers[stage + 1], planes[stage], interpolateShade);
        // Also catches the -1 of a full buffer.
        if (n < 3) return 0;
    }
    // Pull rounding strays onto the view.
    for (int i = 0; i < n; ++i) {
        SRenderVertex& v = out.vertex[i];
        // Gives a later projection a nonzero divisor.
        if (v.z == 0) {
            v.z = 1;
            v.x = v.y = 0;
        } else if (v.x > v.z) {
            v.x = v.z;
        } else if (v.x < -(int64_t)v.z) {
            v.x = negate(v.z);
        } else if (v.y > v.z) {
            v.y = v.z;
        } else if (v.y < -(int64_t)v.z) {
            v.y = negate(v.z);
        }
    }
    return out.count = n;
}

int clipPolygonToFrustum(int count, const int* slots) {
    return clipPolygonToFrustum(count, slots, gRenderVertices, GLOBAL_VERTEX_COUNT,
                                (gRenderMode & RM_GOURAUD) != 0, gClippedPolygon);
}
