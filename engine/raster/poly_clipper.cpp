/*
 * Clips polygons, given as indices into gRenderVertices, to the view pyramid where x and y lie
 * between -z and z, and passes what remains to the scan routines. Flags kept in screenX first
 * settle polygons that are wholly outside or need no clipping; the others go through one plane at
 * a time, and the plain variant also cuts at a far depth. A clip call returns 0 when
 * gClippedPolygon is ready to scan and 1 when nothing is left to scan, which includes polygons the
 * plug-in has taken. The working storage is static, so a result must be used before the next
 * polygon is clipped.
 */
#include "engine/raster/poly_clipper.h"

#include <cstring>

#include "core/base/fatal.h"
#include "engine/2d/display_list.h"
#include "engine/raster/raster_plugin.h"
#include "engine/raster/rasterizer.h"
#include "wincore/display/frame_buffer.h" // gAccelerated

int32_t gFarClip = 0x7FFFFFFF;

namespace {

constexpr int kListSize = 32;

SRenderVertex gScratch[kClipScratchVertices];
int gScratchCount = 0;
SRenderVertex* gLists[2][kListSize];
SRenderVertex gFarCopy[kListSize + 1];
SRenderVertex gStages[4][kListSize + 1]; // the RGB variant's input copy and first three results
SRenderVertex* gPlugInList[kListSize];

enum class Plane { Right, Left, Bottom, Top, Far };

// Goes through unsigned so that overflow wraps modulo 2^32; signed overflow would be undefined.
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Positive inside, zero or less outside.
int64_t distance(const SRenderVertex& v, Plane plane) {
    switch (plane) {
    case Plane::Right:
        return static_cast<int64_t>(v.z) - v.x;
    case Plane::Left:
        return static_cast<int64_t>(v.x) + v.z;
    case Plane::Bottom:
        return static_cast<int64_t>(v.z) - v.y;
    case Plane::Top:
        return static_cast<int64_t>(v.y) + v.z;
    case Plane::Far:
        return static_cast<int64_t>(gFarClip) - v.z;
    }
    return 0;
}

// A vertex exactly on a plane counts as outside: with z 100, x 99 is kept by the right plane and x
// 100 is cut.
bool inside(const SRenderVertex& v, Plane plane) {
    return distance(v, plane) > 0;
}

// t = dA x 2^31 / (dA - dB) as a signed 1.31 fraction, saturated.
int64_t fraction(int64_t dA, int64_t den) {
    // When b lies on the plane, dA equals den and t would be 2^31, one more than the fraction can
    // hold. The two tests together also catch a den of zero or below, so the division always has a
    // positive divisor.
    if (dA >= den) return 0x7FFFFFFF;
    if (dA <= -den) return -0x80000000LL;
    return (dA * (int64_t{1} << 31)) / den;
}

// With a 0, b 100 and t 2^30 this gives 50. The shift rounds down, so a saturated t gives 99, not
// 100.
inline int32_t lerp(int32_t a, int32_t b, int64_t t) {
    return wrapAdd(a, static_cast<int32_t>((static_cast<int64_t>(wrapSub(b, a)) * t) >> 31));
}

// The clip loops pass the inside vertex as a, whichever way the edge runs, so two polygons sharing
// an edge compute the same rounded point and no crack opens between them.
void intersect(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, Plane plane, bool rgb) {
    const int64_t dA = distance(a, plane);
    int64_t den = dA - distance(b, plane);
    if (plane == Plane::Far) den = static_cast<int64_t>(b.z) - a.z;
    const int64_t t = fraction(dA, den);
    out.z = lerp(a.z, b.z, t);
    const int32_t negZ = wrapSub(0, out.z);
    switch (plane) {
    case Plane::Right:
    case Plane::Left:
        // Taken from the new z instead of interpolated, so that rounding cannot move the point off
        // the plane.
        out.x = plane == Plane::Right ? out.z : negZ;
        out.y = lerp(a.y, b.y, t);
        break;
    case Plane::Bottom:
    case Plane::Top:
        out.y = plane == Plane::Bottom ? out.z : negZ;
        out.x = lerp(a.x, b.x, t);
        break;
    case Plane::Far:
        out.x = lerp(a.x, b.x, t);
        out.y = lerp(a.y, b.y, t);
        break;
    }
    out.u = lerp(a.u, b.u, t);
    out.v = lerp(a.v, b.v, t);
    out.shade = lerp(a.shade, b.shade, t);
    out.fog = lerp(a.fog, b.fog, t);
    if (rgb) {
        out.green = lerp(a.green, b.green, t);
        out.blue = lerp(a.blue, b.blue, t);
    }
    // Sets bit 31, the mark decide() counts as flagged, and replaces whatever screenX the reused
    // slot still held.
    out.screenX = -1;
}

// One plane over a pointer list; intersections take scratch vertices.
int clipPointers(SRenderVertex* const* in, int n, SRenderVertex** out, Plane plane) {
    // Walks the edges from previous to current vertex; an inside vertex is emitted once, as the
    // start of its edge. With A and B inside and C outside, the edges CA, AB, BC yield a new
    // point, A, B and a second new point: a triangle becomes a quad.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SRenderVertex& p = *in[i == 0 ? n - 1 : i - 1];
        const SRenderVertex& c = *in[i];
        const bool pIn = inside(p, plane), cIn = inside(c, plane);
        if (pIn && cIn) {
            out[m++] = in[i == 0 ? n - 1 : i - 1];
        } else if (!pIn && cIn) {
            SRenderVertex* v = allocClipVertex();
            intersect(c, p, *v, plane, false);
            out[m++] = v;
        } else if (pIn && !cIn) {
            out[m++] = in[i == 0 ? n - 1 : i - 1];
            SRenderVertex* v = allocClipVertex();
            intersect(p, c, *v, plane, false);
            out[m++] = v;
        }
    }
    return m;
}

// One plane over whole vertices (the RGB variant and the far plane).
int clipCopies(const SRenderVertex* in, int n, SRenderVertex* out, Plane plane, bool rgb) {
    // The same walk as clipPointers. The output can run ahead of the input, so the two arrays must
    // not overlap.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SRenderVertex& p = in[i == 0 ? n - 1 : i - 1];
        const SRenderVertex& c = in[i];
        const bool pIn = inside(p, plane), cIn = inside(c, plane);
        if (pIn && cIn) {
            out[m++] = p;
        } else if (!pIn && cIn) {
            intersect(c, p, out[m++], plane, rgb); // the slot's other fields stay as they were
        } else if (pIn && !cIn) {
            out[m++] = p;
            intersect(p, c, out[m++], plane, rgb);
        }
    }
    return m;
}

// Repairs rounding left by the interpolation, where each coordinate is rounded down on its own.
// Halfway between x -10, z 10 and x -5, z 5, x becomes -8 but z becomes 7, so x is pulled back to
// -7.
void roundOntoTheView(SRenderVertex* v, int n) {
    for (int i = 0; i < n; ++i) {
        SRenderVertex& w = v[i];
        const int64_t negZ = -static_cast<int64_t>(w.z);
        // Comes first so that no vertex leaves here with a depth of zero.
        if (w.z == 0) {
            w.z = 1;
            w.x = w.y = 0;
        } else if (w.x > w.z) {
            w.x = w.z;
        } else if (w.x < negZ) {
            w.x = wrapSub(0, w.z);
        } else if (w.y > w.z) {
            w.y = w.z;
        } else if (w.y < negZ) {
            w.y = wrapSub(0, w.z);
        }
    }
}

enum class Decision { Reject, Clip, Unclipped };

// A screenX with bit 31 set is read as a flag word whose low byte tells what the vertex fails;
// vertices failing the same test share a bit there.
Decision decide(const int* indices, int count) {
    uint32_t common = 0xFFFFFFFFu;
    int flagged = 0;
    for (int i = 0; i < count; ++i) {
        const auto word = static_cast<uint32_t>(gRenderVertices[indices[i]].screenX);
        common &= word;
        flagged += (word & 0x80000000u) != 0;
    }
    // Without the flagged count, the low bits of an ordinary screenX could match by chance:
    // 0x80000001, 0x80000001 and 5 share bit 0, yet the third vertex is not flagged.
    if (flagged == count && (common & 0xFF)) return Decision::Reject;
    return flagged ? Decision::Clip : Decision::Unclipped;
}

// A refused polygon is reported as clipped away. The count limit also guards the fixed-size lists,
// which are filled without further checks.
bool validInput(const int* indices, int count) {
    if (count < 3 || count > kClipInputLimit) return false;
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return false;
    return true;
}

// Unclipped polygons in accelerated mode: the fan test, then the plug-in. True when handled.
bool forwardUnclipped(const int* indices, int count) {
    for (int i = 0; i < count; ++i)
        gPlugInList[i] = &gRenderVertices[indices[i]];
    if (gCullMode) {
        bool front = false;
        if (count <= 3) {
            front = isFrontFacing(gPlugInList[0], gPlugInList[1], gPlugInList[2]);
        } else {
            // One front-facing triangle of the fan is enough to keep the whole polygon.
            for (int i = 0; i + 2 < count && !front; ++i)
                front = isFrontFacing(gPlugInList[0], gPlugInList[i + 1], gPlugInList[i + 2]);
        }
        // A culled polygon counts as handled too, so the caller does not go on to scan it.
        if (!front) return true;
    }
    gPolygonCount += count - 2;
    gRasterPlugin.drawPolygon2(count, gPlugInList, gRenderMode);
    return true;
}

void copyUnclipped(const int* indices, int count) {
    for (int i = 0; i < count; ++i)
        gClippedPolygon.vertex[i] = gRenderVertices[indices[i]];
    gClippedPolygon.count = count;
}

// A count of 1 or 2 may stay in gClippedPolygon, so callers must heed the return value or test for
// more than 2.
int finish(int count) {
    gClippedPolygon.count = count;
    if (count <= 2) return 1;
    roundOntoTheView(gClippedPolygon.vertex, count);
    return 0;
}

// The RGB clipping half into gClippedPolygon; returns 1 when nothing is left.
int clipRGB(const int* indices, int count) {
    for (int i = 0; i < count; ++i)
        gStages[0][i] = gRenderVertices[indices[i]];
    const Plane planes[4] = {Plane::Right, Plane::Left, Plane::Bottom, Plane::Top};
    // The last plane writes straight into gClippedPolygon, which saves a final copy.
    SRenderVertex* const targets[4] = {gStages[1], gStages[2], gStages[3], gClippedPolygon.vertex};
    const SRenderVertex* in = gStages[0];
    int n = count;
    for (int k = 0; k < 4; ++k) {
        n = clipCopies(in, n, targets[k], planes[k], true);
        if (n <= 2) {
            gClippedPolygon.count = 0;
            return 1;
        }
        in = targets[k];
    }
    return finish(n);
}

} // namespace

// Vertices are handed out in sequence and never freed singly; clipPolygon takes them all back when
// it starts clipping, so a pointer from here does not outlive that.
SRenderVertex* allocClipVertex() {
    if (gScratchCount >= kClipScratchVertices) FATAL("Ran out of clipped verts!");
    return &gScratch[gScratchCount++];
}

// Zero means no far limit and is stored as the largest depth.
void setFarClip(int32_t z) {
    gFarClip = z ? z : 0x7FFFFFFF;
}

int32_t getFarClip() {
    return gFarClip;
}

void intersectRight(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, bool rgb) {
    intersect(a, b, out, Plane::Right, rgb);
}
void intersectLeft(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, bool rgb) {
    intersect(a, b, out, Plane::Left, rgb);
}
void intersectBottom(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, bool rgb) {
    intersect(a, b, out, Plane::Bottom, rgb);
}
void intersectTop(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, bool rgb) {
    intersect(a, b, out, Plane::Top, rgb);
}
void intersectFar(const SRenderVertex& a, const SRenderVertex& b, SRenderVertex& out, bool rgb) {
    intersect(a, b, out, Plane::Far, rgb);
}

namespace {

// The steps before clipping: returns 0 or 1 as the clip operations do, or -1 when clipping must run.
int beforeClipping(int count, const int* indices, bool forward) {
    gClippedPolygon.count = 0;
    if (!validInput(indices, count)) return 1;
    switch (decide(indices, count)) {
    case Decision::Reject:
        return 1;
    case Decision::Unclipped:
        // Returns 1 although the polygon may be visible: the plug-in has drawn it, and 0 would
        // have it scanned again.
        if (forward) return forwardUnclipped(indices, count) ? 1 : 0;
        copyUnclipped(indices, count);
        return 0;
    case Decision::Clip:
        break;
    }
    return -1;
}

} // namespace

int clipPolygon(int count, const int* indices) {
    const int early = beforeClipping(count, indices, gAccelerated && !gShadowMode);
    if (early >= 0) return early;
    // Safe to reset here because the previous result was copied out of the scratch vertices by
    // value.
    gScratchCount = 0;
    for (int i = 0; i < count; ++i)
        gLists[0][i] = &gRenderVertices[indices[i]];
    const Plane planes[4] = {Plane::Right, Plane::Left, Plane::Bottom, Plane::Top};
    int n = count;
    for (int k = 0; k < 4; ++k) {
        // The two lists swap roles at each plane; after four planes the result is back in
        // gLists[0].
        n = clipPointers(gLists[k & 1], n, gLists[(k + 1) & 1], planes[k]);
        if (n <= 2) return 1;
    }
    for (int i = 0; i < n; ++i)
        gClippedPolygon.vertex[i] = *gLists[0][i];
    if (gFarClip) {
        int32_t deepest = gClippedPolygon.vertex[0].z;
        for (int i = 1; i < n; ++i)
            if (gClippedPolygon.vertex[i].z > deepest) deepest = gClippedPolygon.vertex[i].z;
        // Uses >= because a vertex at exactly gFarClip counts as outside. Polygons nearer than
        // that skip the copy and the fifth pass.
        if (deepest >= gFarClip) {
            std::memcpy(gFarCopy, gClippedPolygon.vertex, sizeof(SRenderVertex) * static_cast<size_t>(n));
            n = clipCopies(gFarCopy, n, gClippedPolygon.vertex, Plane::Far, false);
        }
    }
    return finish(n);
}

void clipAndScanPolygon(int count, const int* indices) {
    if (!gClipNeeded) {
        scanPolygonIndices(indices, count);
        return;
    }
    // The count is tested as well as the return value, so fewer than three vertices never reach
    // the scanner.
    if (clipPolygon(count, indices) == 0 && gClippedPolygon.count > 2)
        scanClippedPolygon(gClippedPolygon.vertex, gClippedPolygon.count);
}

int clipPolygonRGB(int count, const int* indices) {
    // Unlike clipPolygon, this forwards unclipped polygons in accelerated mode whatever
    // gShadowMode says.
    const int early = beforeClipping(count, indices, gAccelerated != 0);
    if (early >= 0) return early;
    return clipRGB(indices, count);
}

void clipAndScanPolygonRGB(int count, const int* indices) {
    if (!gClipNeeded) {
        scanPolygonIndicesRGB(indices, count);
        return;
    }
    if (clipPolygonRGB(count, indices) == 0 && gClippedPolygon.count > 2)
        scanClippedPolygonRGB(gClippedPolygon.vertex, gClippedPolygon.count);
}
