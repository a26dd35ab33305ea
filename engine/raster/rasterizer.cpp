/*
 * Turns a convex polygon of projected vertices into one span routine call per covered row. A
 * converter first bounds the vertex count, then usually tests the winding, and either hands the
 * polygon to the plug-in or rasterises it here. On the software path it picks or converts the
 * depth, buildEdges fills the shared edge table, and walkEdges follows the polygon's two sides
 * downwards, passing the active pair of edges to the routine. The edge table and pointer array are
 * reused by the next polygon, so a span routine must not start another one while a walk is under
 * way.
 */
#include "engine/raster/rasterizer.h"

#include "engine/2d/draw2d.h"
#include "engine/raster/raster_plugin.h"
#include "wincore/display/frame_buffer.h"

int32_t gCullMode = 0;
int32_t gShadowMode = 0;
int32_t gClipNeeded = 0;
int32_t gInvertedDepth = 0;
int32_t gDepthBias = 0;
int32_t gRowLimit = kDefaultRowLimit;
// Goes up by count - 2 when scanClippedArray or scanIndexed forwards a polygon (5 vertices add 3),
// and by 1 for the other polygons that pass the winding test; scanPolygonUV adds nothing.
int32_t gPolygonCount = 0;

namespace {

// Which values an edge carries besides x.
enum EdgeValues : unsigned {
    kShade = 1,
    kTexture = 2, // u and v
    kFog = 4,
    kColour = 8, // green and blue
};

// Where an edge's depth comes from.
enum class DepthSource { Z, InverseZ, ScaledZ, ScaledZBiased, InvertedOrInverseZ };

// A polygon yields at most one edge per vertex, so the array suffices as long as each converter
// checks its vertex count before buildEdges.
struct SEdgeTable {
    SScanEdge edges[kMaxScanVertices];
    int count;
    int firstRow;
};

SEdgeTable gEdges;
SRenderVertex* gPointers[kMaxScanVertices];

// Unsigned arithmetic makes an overflow wrap around; in signed arithmetic it would be undefined
// behaviour.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Bits 16 to 47 of the 64-bit product.
inline int32_t middle(int64_t product) {
    return static_cast<int32_t>(static_cast<uint64_t>(product >> 16));
}

// ScaledZBiased measures the bias in 256ths of a depth unit: z 1000 with a bias of 512 gives
// 255488, which a span's shift by 8 turns into 998.
int32_t depthOf(const SRenderVertex& v, DepthSource source) {
    switch (source) {
    case DepthSource::Z:
        return v.z;
    case DepthSource::InverseZ:
        return v.inverseZ;
    case DepthSource::ScaledZ:
        return static_cast<int32_t>(static_cast<uint32_t>(v.z) * 256u);
    case DepthSource::ScaledZBiased:
        return wrapSub(static_cast<int32_t>(static_cast<uint32_t>(v.z) * 256u), gDepthBias);
    case DepthSource::InvertedOrInverseZ:
        // Works the value out without writing to the vertex. inverseZ must already be filled in
        // when depth is not inverted.
        return gInvertedDepth ? wrapSub(0x7FFFFFFF, v.z) : v.inverseZ;
    }
    return 0;
}

// One value's start and step from the upper vertex's value t and the lower one's b.
inline void interpolate(int32_t t, int32_t b, uint32_t inv, uint32_t pre, int32_t& value, int32_t& step) {
    // inv is about 2^32 divided by the 16.16 height, so the product's middle bits are the change
    // per row. From x 10.0 to 20.0 over a height of 5.0 this is 655360 x 13107 >> 16 = 131070,
    // just under 2.0.
    step = middle(static_cast<int64_t>(wrapSub(b, t)) * static_cast<int64_t>(inv));
    // Moves the start from the vertex to just before the next row boundary. If that same edge
    // begins on a whole row, pre is 0xFFFF and the start is 655360 + 131068, almost 12.0.
    value = wrapAdd(t, middle(static_cast<int64_t>(pre) * step));
}

void addEdge(const SRenderVertex& p, const SRenderVertex& q, unsigned values, DepthSource depth,
             bool withDepth) {
    // bottomRow is exclusive, so an edge inside a single row covers nothing. Its neighbours still
    // connect, because both touch that row.
    if ((p.screenY >> 16) == (q.screenY >> 16)) return;
    const SRenderVertex& t = p.screenY < q.screenY ? p : q;
    const SRenderVertex& b = p.screenY < q.screenY ? q : p;
    SScanEdge& e = gEdges.edges[gEdges.count++];
    e = SScanEdge{};
    e.topRow = t.screenY >> 16;
    e.bottomRow = b.screenY >> 16;
    if (e.topRow < gEdges.firstRow) gEdges.firstRow = e.topRow;
    const auto h = static_cast<uint32_t>(b.screenY) - static_cast<uint32_t>(t.screenY);
    // An edge less than one row high keeps its upper vertex's values, with no slope. From one row
    // up, pre is smaller than h, so the start never passes the lower vertex.
    const uint32_t inv = h >= 0x10000 ? 0xFFFFFFFFu / h : 0;
    const uint32_t pre = 0xFFFFu - (static_cast<uint32_t>(t.screenY) & 0xFFFFu);
    interpolate(t.screenX, b.screenX, inv, pre, e.x, e.xStep);
    if (values & kShade) interpolate(t.shade, b.shade, inv, pre, e.shade, e.shadeStep);
    if (values & kTexture) {
        interpolate(t.u, b.u, inv, pre, e.u, e.uStep);
        interpolate(t.v, b.v, inv, pre, e.v, e.vStep);
    }
    if (values & kFog) interpolate(t.fog, b.fog, inv, pre, e.fog, e.fogStep);
    if (values & kColour) {
        interpolate(t.green, b.green, inv, pre, e.green, e.greenStep);
        interpolate(t.blue, b.blue, inv, pre, e.blue, e.blueStep);
    }
    if (withDepth) interpolate(depthOf(t, depth), depthOf(b, depth), inv, pre, e.depth, e.depthStep);
}

// The last vertex is joined back to the first. If every edge starts below the given firstRow, that
// value stays, walkEdges finds no edge starting there and nothing is drawn.
void buildEdges(SRenderVertex* const* v, int count, unsigned values, DepthSource depth, bool withDepth,
                int firstRow = kDefaultRowLimit) {
    gEdges.count = 0;
    gEdges.firstRow = firstRow;
    for (int i = 0; i < count; ++i)
        addEdge(*v[i], *v[i + 1 < count ? i + 1 : 0], values, depth, withDepth);
}

// Edges that meet at a vertex share its row, so a finished edge is continued by one whose topRow
// is the current row. skip is the edge active on the other side, which may start in the same row.
SScanEdge* findStartingEdge(int row, const SScanEdge* skip) {
    for (int i = 0; i < gEdges.count; ++i)
        if (gEdges.edges[i].topRow == row && &gEdges.edges[i] != skip) return &gEdges.edges[i];
    return nullptr;
}

void stepEdge(SScanEdge& e, unsigned values, bool withDepth) {
    e.x = wrapAdd(e.x, e.xStep);
    if (values & kShade) e.shade = wrapAdd(e.shade, e.shadeStep);
    if (values & kTexture) {
        e.u = wrapAdd(e.u, e.uStep);
        e.v = wrapAdd(e.v, e.vStep);
    }
    if (values & kFog) e.fog = wrapAdd(e.fog, e.fogStep);
    if (values & kColour) {
        e.green = wrapAdd(e.green, e.greenStep);
        e.blue = wrapAdd(e.blue, e.blueStep);
    }
    if (withDepth) e.depth = wrapAdd(e.depth, e.depthStep);
}

// How a converter wants its edges walked. values and withDepth must match what buildEdges was
// given: a value stepped but not built stays 0, and one built but not stepped keeps its first
// row's value.
struct SWalk {
    unsigned values;
    bool withDepth;
    // Ends the polygon after the row in which the routine sets gSpanStop, as the counting spans do
    // at their threshold.
    bool honourStop;
    bool rowLimit;
    // May be null; the edges are then walked without drawing.
    SpanRoutine routine;
};

// The span routines may hold the polygon's rows back until it is walked (see openSpanRows).
struct SSpanRowsOpen {
    SSpanRowsOpen() { openSpanRows(); }
    ~SSpanRowsOpen() { closeSpanRows(); }
    SSpanRowsOpen(const SSpanRowsOpen&) = delete;
    SSpanRowsOpen& operator=(const SSpanRowsOpen&) = delete;
};

// Keeps two active edges and replaces each as it ends; the walk is over when no edge starts in
// that row. With only one pair per row, the polygon has to be convex.
void walkEdges(const SWalk& w) {
    // A scoped object, so that closeSpanRows runs on whichever return below is taken.
    const SSpanRowsOpen rowsOpen;
    const int first = gEdges.firstRow;
    SScanEdge* a = findStartingEdge(first, nullptr);
    if (!a) return;
    SScanEdge* b = findStartingEdge(first, a);
    if (!b) return;
    // Without this, a stop left by an earlier polygon would end this one after its first row.
    if (w.honourStop) gSpanStop = 0;
    for (int row = first;; ++row) {
        if (w.rowLimit && row >= gRowLimit) return;
        // Edges are exchanged before the row is drawn: one with bottomRow 8 last covers row 7, and
        // its successor with topRow 8 takes over at row 8.
        if (row >= a->bottomRow) {
            a->topRow = -1;
            a = findStartingEdge(row, b);
            if (!a) return;
        }
        if (row >= b->bottomRow) {
            b->topRow = -1;
            b = findStartingEdge(row, a);
            if (!b) return;
        }
        // The row tables end at kMaxScreenRows; rows outside them are never drawn.
        if (row >= kMaxScreenRows) return;
        // Rows above the screen are not drawn but are still stepped, so the edge values are right
        // when the walk reaches row 0.
        if (row >= 0 && w.routine) w.routine(row, a, b);
        if (w.honourStop && gSpanStop) return;
        stepEdge(*a, w.values, w.withDepth);
        stepEdge(*b, w.values, w.withDepth);
    }
}

bool triangleFront(const SRenderVertex& a, const SRenderVertex& b, const SRenderVertex& c) {
    return isFrontFacing(&a, &b, &c) != 0;
}

// The first three vertices.
bool firstTriangleFront(SRenderVertex* const* v) {
    return !gCullMode || triangleFront(*v[0], *v[1], *v[2]);
}
// Three vertices: that triangle; more: any fan triangle (v0, vi, vi+1).
bool fanFront(SRenderVertex* const* v, int count) {
    if (!gCullMode) return true;
    if (count == 3) return triangleFront(*v[0], *v[1], *v[2]);
    // One kept triangle is enough. Three collinear leading vertices have no area and would, taken
    // alone, reject a visible polygon.
    for (int i = 1; i + 1 < count; ++i)
        if (triangleFront(*v[0], *v[i], *v[i + 1])) return true;
    return false;
}
// Three vertices: that triangle; more: any run (vi, vi+1, vi+2).
bool runFront(SRenderVertex* const* v, int count) {
    if (!gCullMode) return true;
    if (count == 3) return triangleFront(*v[0], *v[1], *v[2]);
    for (int i = 0; i + 2 < count; ++i)
        if (triangleFront(*v[i], *v[i + 1], *v[i + 2])) return true;
    return false;
}

// The converters ask this before converting depth, so the plug-in receives the vertices with their
// z unconverted.
bool forwarding() {
    return gAccelerated && !gShadowMode;
}

// Pointers to the vertex-table entries; false when the polygon is too large or an index is outside.
bool pointersFromIndices(const int* indices, int count) {
    if (count < 3 || count > kMaxScanVertices) return false;
    for (int i = 0; i < count; ++i) {
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return false;
        // No copy is made: a depth conversion through these pointers changes the vertex table
        // itself.
        gPointers[i] = &gRenderVertices[indices[i]];
    }
    return true;
}

bool pointersFromArray(SRenderVertex* vertices, int count) {
    if (count < 3 || count > kMaxScanVertices) return false;
    for (int i = 0; i < count; ++i)
        gPointers[i] = &vertices[i];
    return true;
}

// Projects only vertices whose screen x has the sign bit set, such as the -1 the clipper gives its
// new ones. It must run before the winding test and buildEdges, since both read screen
// coordinates.
void projectFlagged(SRenderVertex* vertices, int count, bool inverse) {
    for (int i = 0; i < count; ++i) {
        SRenderVertex& v = vertices[i];
        if (!(static_cast<uint32_t>(v.screenX) & 0x80000000u)) continue;
        // A z of 0 is divided as 1, which avoids a division by zero.
        const int64_t z = v.z ? v.z : 1;
        if (inverse) v.inverseZ = static_cast<int32_t>(0x7FFFFFFF / z);
        v.screenX =
            static_cast<int32_t>(static_cast<int64_t>(v.x) * ClipWindow.xScale / z + ClipWindow.xCentre);
        v.screenY =
            static_cast<int32_t>(static_cast<int64_t>(v.y) * ClipWindow.yScale / z + ClipWindow.yCentre);
    }
}

// The conversions 1, 2, 3, 5 and 6 over an array converted together.
void convertAll(SRenderVertex* vertices, int count) {
    switch (gDepthMode) {
    case DM_RECIPROCAL:
        setInvertedOrReciprocalDepth(vertices, count);
        break;
    case DM_NEAREST:
    case DM_NEAREST_PERSPECTIVE:
        setNearestRelativeDepth(vertices, count);
        break;
    case DM_PRESCALED:
        setPerspectiveDepth(vertices, count);
        break;
    case DM_VERTEX_RECIPROCAL:
        setReciprocalDepth(vertices, count);
        break;
    default:
        break;
    }
}

// In the other modes z is left alone, and the depth-only converters scale it as it stands.
void convertReciprocalOnly(SRenderVertex* vertices, int count) {
    if (gDepthMode == DM_RECIPROCAL) setInvertedOrReciprocalDepth(vertices, count);
    if (gDepthMode == DM_VERTEX_RECIPROCAL) setReciprocalDepth(vertices, count);
}

constexpr unsigned kFull = kShade | kTexture | kFog;

} // namespace

void setCullMode(int32_t mode) {
    gCullMode = mode;
}
void setRowLimit(int32_t rows) {
    gRowLimit = rows;
}
void resetRowLimit() {
    gRowLimit = kDefaultRowLimit;
}

int isFrontFacing(const SRenderVertex* a, const SRenderVertex* b, const SRenderVertex* c) {
    const int64_t ex1 = wrapSub(b->screenX, a->screenX), ey1 = wrapSub(b->screenY, a->screenY);
    const int64_t ex2 = wrapSub(c->screenX, b->screenX), ey2 = wrapSub(c->screenY, b->screenY);
    // With y pointing down, (0,0), (10,0), (10,10) gives 10 x 10 - 0 x 0 = 100, clockwise on
    // screen: kept in mode 1, dropped otherwise. A cross product of 0 fails in either sense, so
    // triangles without area are culled.
    const __int128 cross = static_cast<__int128>(ex1) * ey2 - static_cast<__int128>(ey1) * ex2;
    return gCullMode == 1 ? cross > 0 : cross < 0;
}

int isFaceFrontFacing(const SFaceRecord* face) {
    const SFaceVertex* v = face->vertices();
    // An index outside the table makes the face count as turned away, before the table is read.
    for (int i = 0; i < 3; ++i)
        if (v[i].index < 0 || v[i].index >= GLOBAL_VERTEX_COUNT) return 0;
    return isFrontFacing(&gRenderVertices[v[0].index], &gRenderVertices[v[1].index],
                         &gRenderVertices[v[2].index]);
}

int isTriangleRecordFrontFacing(const SPackedTri* triangle) {
    for (int i = 0; i < 3; ++i)
        if (triangle->index[i] >= GLOBAL_VERTEX_COUNT) return 0;
    return isFrontFacing(&gRenderVertices[triangle->index[0]], &gRenderVertices[triangle->index[1]],
                         &gRenderVertices[triangle->index[2]]);
}

// Without inversion, z from 0 to 15 becomes the largest depth and any other takes inverseZ, which
// must be filled in beforehand. The comparison is unsigned, so a negative z takes inverseZ too.
void setInvertedOrReciprocalDepth(SRenderVertex* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        SRenderVertex& v = vertices[i];
        if (gInvertedDepth)
            v.z = v.z == 0 ? 0x7FFFFFFF : wrapSub(0x7FFFFFFF, v.z);
        else
            v.z = static_cast<uint32_t>(v.z) <= 15 ? 0x7FFFFFFF : v.inverseZ;
    }
}

// Makes depth relative to the nearest vertex, which gets 1 << 24. With a smallest z of 100, a
// vertex at 200 gets half its u and v and a depth of 8388608.
void setNearestRelativeDepth(SRenderVertex* vertices, int count) {
    if (count <= 0) return;
    int32_t zmin = vertices[0].z;
    for (int i = 1; i < count; ++i)
        if (vertices[i].z < zmin) zmin = vertices[i].z;
    for (int i = 0; i < count; ++i) {
        SRenderVertex& v = vertices[i];
        // Avoids dividing by zero; such a vertex keeps its values.
        if (!v.z) continue;
        v.u = static_cast<int32_t>(static_cast<int64_t>(v.u) * zmin / v.z);
        v.v = static_cast<int32_t>(static_cast<int64_t>(v.v) * zmin / v.z);
        // Written last, because u and v above still divide by the old z.
        v.z = static_cast<int32_t>(static_cast<int64_t>(zmin) * (int64_t{1} << 24) / v.z);
    }
}

// Scales u and v by the reciprocal depth w, which makes them linear across the screen; a
// perspective span divides w out again.
void setPerspectiveDepth(SRenderVertex* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        SRenderVertex& v = vertices[i];
        const int32_t shifted = v.z >> 4;
        // For z 4096, shifted is 256 and w is 8388607; a u of 65536 then becomes 8388607 x 256 >>
        // 16 = 32767.
        const int32_t w = v.z <= 256 || shifted == 0 ? 0x7FFFFFFF : 0x7FFFFFFF / shifted;
        v.u = static_cast<int32_t>((static_cast<int64_t>(w) * (v.u >> 8)) >> 16);
        v.v = static_cast<int32_t>((static_cast<int64_t>(w) * (v.v >> 8)) >> 16);
        v.z = w;
    }
}

void setReciprocalDepth(SRenderVertex* vertices, int count) {
    for (int i = 0; i < count; ++i)
        vertices[i].z = vertices[i].z == 0 ? 0x7FFFFFFF : vertices[i].inverseZ;
}

void callSpanRoutine(int row, SScanEdge* a, SScanEdge* b) {
    if (gSpanRoutine) gSpanRoutine(row, a, b);
}

void scanPolygon(const int* indices, int count) {
    // The order of the two tests matters: the winding test reads gPointers, which are valid only
    // once the first has succeeded.
    if (!pointersFromIndices(indices, count) || !firstTriangleFront(gPointers)) return;
    ++gPolygonCount;
    if (forwarding()) {
        gRasterPlugin.drawPolygon2(count, gPointers, gRenderMode);
        return;
    }
    const unsigned values = kFull | ((gRenderMode & RM_VERTEX_RGB) ? kColour : 0u);
    buildEdges(gPointers, count, values, gShadowMode ? DepthSource::Z : DepthSource::InverseZ, true);
    walkEdges({values, true, true, false, gSpanRoutine});
}

void scanPolygonDepth(const int* indices, int count) {
    if (!pointersFromIndices(indices, count) || !firstTriangleFront(gPointers)) return;
    ++gPolygonCount;
    if (forwarding()) {
        gRasterPlugin.drawPolygon2(count, gPointers, gRenderMode | RM_PLUGIN_PLAIN_FILL);
        return;
    }
    // The vertices are scattered over the table, so they go one by one; both reciprocal
    // conversions treat each vertex on its own, which makes this equal to converting them
    // together.
    for (int i = 0; i < count; ++i)
        convertReciprocalOnly(gPointers[i], 1);
    buildEdges(gPointers, count, 0, DepthSource::ScaledZBiased, true);
    walkEdges({0, true, true, false, gSpanRoutine});
}

namespace {

// Projection and depth conversion overwrite the caller's vertices. The fan test comes after the
// projection, because clipped vertices have no usable screen position before it.
void scanClippedArray(SRenderVertex* vertices, int count, unsigned values) {
    if (!pointersFromArray(vertices, count)) return;
    if (gClipNeeded) projectFlagged(vertices, count, true);
    if (!fanFront(gPointers, count)) return;
    if (forwarding()) {
        gPolygonCount += count - 2;
        gRasterPlugin.drawPolygon(count, vertices, gRenderMode);
        return;
    }
    ++gPolygonCount;
    convertAll(vertices, count);
    buildEdges(gPointers, count, values, DepthSource::Z, true);
    // Only polygons without per-vertex colour obey gRowLimit.
    walkEdges({values, true, false, (values & kColour) == 0, gSpanRoutine});
}

void scanIndexed(const int* indices, int count, bool rgb) {
    if (!pointersFromIndices(indices, count) || !runFront(gPointers, count)) return;
    if (forwarding()) {
        gPolygonCount += count - 2;
        gRasterPlugin.drawPolygon2(count, gPointers, gRenderMode);
        return;
    }
    ++gPolygonCount;
    if (rgb) {
        for (int i = 0; i < count; ++i)
            convertAll(gPointers[i], 1);
        buildEdges(gPointers, count, kFull | kColour, DepthSource::Z, true);
        walkEdges({kFull | kColour, true, false, false, gSpanRoutine});
        return;
    }
    // In reciprocal mode the depth is worked out per edge here, so the table's vertices stay
    // unchanged; the other modes take z as it stands.
    buildEdges(gPointers, count, kFull,
               gDepthMode == DM_RECIPROCAL ? DepthSource::InvertedOrInverseZ : DepthSource::Z, true);
    walkEdges({kFull, true, false, true, gSpanRoutine});
}

} // namespace

void scanClippedPolygon(SRenderVertex* vertices, int count) {
    scanClippedArray(vertices, count, kFull);
}

void scanClippedPolygonRGB(SRenderVertex* vertices, int count) {
    scanClippedArray(vertices, count, kFull | kColour);
}

void scanPolygonIndices(const int* indices, int count) {
    scanIndexed(indices, count, false);
}

void scanPolygonIndicesRGB(const int* indices, int count) {
    scanIndexed(indices, count, true);
}

void scanClippedPolygonDepth(SRenderVertex* vertices, int count) {
    if (!pointersFromArray(vertices, count)) return;
    // In depth mode 0 the new vertices keep their inverseZ, which that path does not read.
    if (gClipNeeded) projectFlagged(vertices, count, gDepthMode != 0);
    if (!firstTriangleFront(gPointers)) return;
    ++gPolygonCount;
    if (forwarding()) {
        gRasterPlugin.drawPolygon(count, vertices, gRenderMode | RM_PLUGIN_PLAIN_FILL);
        return;
    }
    convertReciprocalOnly(vertices, count);
    buildEdges(gPointers, count, 0, DepthSource::ScaledZBiased, true);
    walkEdges({0, true, true, false, gSpanRoutine});
}

// Draws with the caller's routine, never forwards to the plug-in, and projects flagged vertices
// whatever gClipNeeded says. The edges carry only shade and 256 times the converted depth.
void scanPolygonWithCallback(SRenderVertex* vertices, int count, SpanRoutine routine) {
    if (!pointersFromArray(vertices, count)) return;
    projectFlagged(vertices, count, true);
    if (!firstTriangleFront(gPointers)) return;
    ++gPolygonCount;
    convertAll(vertices, count);
    buildEdges(gPointers, count, kShade, DepthSource::ScaledZ, true);
    walkEdges({kShade, true, false, false, routine});
}

// Takes the caller's pointers directly, with no winding test, depth or polygon count. Starting the
// row search at the frame height means a polygon that begins below it is not drawn.
void scanPolygonUV(SRenderVertex** vertices, int count) {
    if (count < 3 || count > kMaxScanVertices) return;
    buildEdges(vertices, count, kTexture, DepthSource::Z, false, FrameBuffer.height);
    walkEdges({kTexture, false, false, false, gSpanRoutine});
}
