/*
 * Draws lit, textured triangle lists through the renderer plug-in or by its own software scan
 * conversion. On the software road a list goes through the current matrix-stack entry into camera
 * space, gets clip flags, light and fog, is cut by the frustum or the user plane, and ends in the
 * span routines or a plug-in call for finished vertices. Its state is global and unguarded, so it
 * belongs to one thread. Camera and stack changes mark the matrix dirty, and updateTransform
 * rebuilds it on demand. Viewport and field of view must be set before the camera angles, whose
 * matrix takes both in.
 */
#include "engine/mini3d/mini3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/fatal.h"
#include "core/math/matrix.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/file/file.h"
#include "engine/fixed/render_vertex.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/window.h"

namespace {

// Entry 0 is the camera's own, so at most nine pushes can be open at once.
constexpr int kStackEntries = 10;
constexpr int kPrimitiveVertices = 1000;
// Cutting a convex polygon by one plane adds at most one vertex, so a quadrilateral leaves the
// four planes with at most 4 + 4 = 8.
constexpr int kStageVertices = 32;
// Has to stay below 65536, because the indices into this buffer are uint16_t.
constexpr int kUserClipVertices = 10000;

// One matrix-stack entry: rotation (row-major), origin, light direction.
struct SStackEntry {
    // After setCameraMatrix columns 0 and 1 carry the projection scales, so the clip tests reduce
    // to comparing x and y with z.
    float r[9];
    float origin[3];
    float light[3];
};
// pushTransform copies 15 floats straight into an entry, so a new member or padding would break
// its callers' layout.
static_assert(sizeof(SStackEntry) == 15 * sizeof(float));

// A spot light shining along column 2 of its orientation. The spread turns the cone test into x² +
// y² < z²: with spread 2, a point at z = 10 is lit only when it is less than 5 units off the axis.
struct SDynamicLight {
    float position[3];
    float orientation[9]; // columns 0 and 1 scaled by the spread
    float range, inverseRange, spread;
    float red, green, blue;
};

struct SMini3DState {
    // 0xC0 is RM_Z_TEST | RM_Z_WRITE; composeRenderMode adds the other bits.
    uint32_t renderModeBase = 0xC0;
    int blendMode = 0;
    float opacity = 1.0f;
    bool blending = false, fog = false;
    float viewport[4] = {};
    float centreX = 0, centreY = 0, scaleX = 0, scaleY = 0;
    float cameraPosition[3] = {}, cameraAngles[3] = {};
    // The two projection values are the scales last multiplied into the camera matrix;
    // updateTransform divides them out again.
    float fieldOfView = 0, projectionX = 0, projectionY = 0;
    // Inverse of the camera matrix with its projection scales, used to get from camera space back
    // to world space. Pushing an entry does not change it.
    float inverseView[9] = {};
    float nearValue = 1.0f, farValue = 1600.0f;
    float lightConstants[3] = {1.0f, 1.0f, 0.0f};
    float ambient = 0.5f;
    float fogColour[3] = {};
    float fogStart = 0, fogEnd = 1600.0f, fogScale = 1.0f / 1600.0f;
    SStackEntry stack[kStackEntries] = {};
    int stackCount = 0;
    // Set by whatever changes the current entry and cleared by updateTransform. A new method that
    // edits the stack has to set it, or the view matrix and the plug-in keep the old transform.
    bool dirty = false;
    float view[16] = {};
    uint32_t colour = 0;
    float red = 0, green = 0, blue = 0;
    // Starts at 3.0 after each flip and falls by 0.01 for each 2D primitive, so later ones lie
    // nearer.
    float depth2D = 3.0f;
    bool clipping = false, mirror = false, userClip = false;
    float plane[4] = {};
    // 0 is off, 1 draws a mask with the normal projection and clipping, 2 one without depth
    // division or clipping.
    int mask = 0;
    SDynamicLight lights[kMini3DMaxDynamicLights] = {};
    int lightCount = 0;
    uint8_t lightFlags[kMini3DMaxDynamicLights] = {};
};
SMini3DState gState;

// Comes from allocVertexBuffer, which may shift the address, so it must be released with free32
// and not with free.
SMini3DScreenVertex* gPrimitives = nullptr;
// The address malloc returned, kept for free; gList points to the first 64-byte boundary inside
// it.
void* gListBlock = nullptr;
SMini3DClipVertex* gList = nullptr; // kMini3DMaxVertices, 64-aligned
// The triangle batch: room of its own, so a full list that needs clipping still draws whole.
std::vector<SMini3DClipVertex> gBatch;
std::vector<uint16_t> gBatchIndices;
// Kept apart from gBatch because drawTriangles fills gBatch while it is still reading these.
std::vector<SMini3DClipVertex> gUserClipVertices;
std::vector<uint16_t> gUserClipIndices;
// The one result buffer of mirrorFaces; each call overwrites the indices the last one returned.
uint16_t gMirror[3 * kMini3DMaxMirrorTriangles];
// The frame buffer's own row pointers while beginMask has them pointing into the mask.
uint8_t* gSavedRows[kMini3DMaxMaskRows];
int gMaskRows = 0;
// Lent by the caller of beginMask until endMask and not freed here.
uint32_t* gMaskBuffer = nullptr;
int gMaskWidth = 0;
int gWhiteFile = -1; // whether art holds the white texture: -1 not yet looked at
STextureHandle gWhiteHandle = [] {
    STextureHandle handle;
    std::memcpy(handle.name, "BBWHITE.RAW", 12);
    return handle;
}();

// The reference names the slot that is on top now; after a push it still names the parent.
SStackEntry& current() {
    return gState.stack[gState.stackCount];
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Camera coordinates of a world point by the current entry: d = w - origin, then d . each column.
void toCamera(const float w[3], float out[3]) {
    const SStackEntry& e = current();
    const float d[3] = {w[0] - e.origin[0], w[1] - e.origin[1], w[2] - e.origin[2]};
    for (int c = 0; c < 3; ++c)
        out[c] = d[0] * e.r[c] + d[1] * e.r[3 + c] + d[2] * e.r[6 + c];
}

// Works for any field of view, as the projection scales are already in x and y. A point on a side
// plane is inside: (10, 0, 10) gives 0. Behind the camera the side tests fail too, so (0, 0, -5)
// sets all five bits.
uint32_t flagsOf(float x, float y, float z) {
    uint32_t flags = 0;
    if (x > z) flags |= kMini3DClipRight;
    if (x < -z) flags |= kMini3DClipLeft;
    if (y > z) flags |= kMini3DClipBottom;
    if (y < -z) flags |= kMini3DClipTop;
    if (z <= 0) flags |= kMini3DClipBehind;
    return flags;
}

// Needs a depth other than zero. Camera x = z lands at centreX + scaleX and x = -z at centreX -
// scaleX, so the frustum fits the viewport whatever its size.
void project(SMini3DClipVertex& v) {
    v.rhw = 1.0f / v.z;
    v.screenX = v.x * gState.scaleX * v.rhw + gState.centreX;
    v.screenY = v.y * gState.scaleY * v.rhw + gState.centreY;
}

void transformVertex(const float point[3], SMini3DClipVertex& v) {
    float c[3];
    toCamera(point, c);
    v.x = c[0];
    v.y = c[1];
    v.z = c[2];
    v.flags = flagsOf(v.x, v.y, v.z);
    // A flagged vertex keeps its old rhw and screen position, in gList those of an earlier list.
    // They may not be read before clipToFrustum has projected the vertex anew.
    if (!v.flags) project(v);
}

float fogOf(float z) {
    if (!gState.fog) return 0;
    // With fog from 100 to 1600 the scale is 1/1500, and a depth of 850 gives 750/1500 = 0.5.
    // Before the start it is 0, past the end 1.
    return std::clamp((z - gState.fogStart) * gState.fogScale, 0.0f, 1.0f);
}

uint32_t byteOf(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN also ends as 0 and never reaches the cast, which
    // is undefined for it. The cast truncates: 0.5 gives 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

bool accelerated() {
    return gAccelerated != 0;
}

// Opacity travels with the constants, so a change to either of them has to call this.
void forwardLightConstants() {
    if (accelerated() && gApiTable.APIDLLsetLightConstants)
        gApiTable.APIDLLsetLightConstants(gState.lightConstants[0], gState.lightConstants[1],
                                          gState.lightConstants[2], gState.opacity);
}

// Keeps the copies of the opacity in step: the state, the plug-in's, the global one and the top
// byte of the packed colour, from which 2D vertices take their alpha. 0.5 becomes 127 in both byte
// forms.
void storeOpacity(float opacity) {
    gState.opacity = opacity;
    forwardLightConstants();
    gGlobalOpacity = static_cast<int32_t>(opacity * 255.0f);
    gState.colour = (gState.colour & 0x00FFFFFFu) | byteOf(opacity) << 24;
}

// --- Software scan conversion onto the mini-3D span routines ---

SpanRoutine chooseSpan() {
    if (FrameBuffer.bitsPerPixel == 32) return gHasMMX ? spanRGB32 : spanPlain32;
    if (FrameBuffer.bitsPerPixel == 16) return gHasMMX ? spanRGB16 : spanPlain16;
    // Other pixel depths have no routine, and scanPolygon then draws nothing.
    return nullptr;
}

int32_t fieldOf(double value) {
    // Subtracting 0.5 before rounding to nearest gives the floor of a fraction: 3.7 gives 3 and
    // -1.2 gives -2. Whole numbers are ties that go to the even neighbour, so 4 stays 4 and 3
    // becomes 2, a difference of one in the last fixed-point place.
    const double rounded = std::nearbyint(value - 0.5);
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// The edge from the upper vertex a to the lower b; false when it covers no row. Rows and columns
// both sample at whole pixel positions: a column is covered from the edge's x rounded up.
bool buildEdge(const SMini3DClipVertex& a, const SMini3DClipVertex& b, SScanEdge& e) {
    // From y 10.2 to 12.6 this gives 10 and 12, so topRow is 11, bottomRow 13, and rows 11 and 12
    // are covered. Edges that meet in a vertex round its y alike, so one ends where the next
    // begins.
    const long firstRow = std::lround(a.screenY - 0.5f), lastRow = std::lround(b.screenY - 0.5f);
    if (firstRow == lastRow) return false;
    const double dy = static_cast<double>(b.screenY) - a.screenY;
    // An edge less than one row high covers at most one row, so it takes the upper vertex's values
    // and needs no step.
    const double q = dy >= 1.0 ? 1.0 / dy : 0.0;
    // The part of the edge above its first row: from 10.2 to 12.6 it is (11 - 10.2) / 2.4, about
    // 0.33. Starting at the vertex itself would make edges and textures jump as they move.
    const double t = (static_cast<double>(firstRow) + 1.0 - a.screenY) * q;
    const auto field = [&](double from, double to, double scale, int32_t& value, int32_t& step) {
        value = fieldOf((from + (to - from) * t) * scale);
        step = fieldOf((to - from) * q * scale);
    };
    field(a.screenX, b.screenX, 65536.0, e.x, e.xStep);
    // Makes the later shift by 16 round up: 5.25 is 344064, with 65535 added 409599, which shifts
    // to 6, while a whole 5 stays 5. The sum is unsigned because signed overflow is undefined.
    e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) + 0xFFFFu);
    // A texture coordinate of 1.0 becomes 2^24, so 128 and above meet the clamp in fieldOf.
    field(a.u, b.u, 16777216.0, e.u, e.uStep);
    field(a.v, b.v, 16777216.0, e.v, e.vStep);
    // 1.0 times 2^31 would not fit an int32_t, so rhw stops just below 1, and all depths nearer
    // than 1 share that value.
    field(std::min(a.rhw, 0.9999999f), std::min(b.rhw, 0.9999999f), 2147483648.0, e.depth, e.depthStep);
    // 65535 and not 65536, so that full intensity still fits 16 bits.
    field(a.red, b.red, 65535.0, e.shade, e.shadeStep);
    field(a.green, b.green, 65535.0, e.green, e.greenStep);
    field(a.blue, b.blue, 65535.0, e.blue, e.blueStep);
    field(a.fog, b.fog, 65535.0, e.fog, e.fogStep);
    field(a.alpha, b.alpha, 65535.0, e.alpha, e.alphaStep);
    e.topRow = static_cast<int32_t>(firstRow + 1);
    e.bottomRow = static_cast<int32_t>(lastRow + 1);
    return true;
}

void advance(SScanEdge& e) {
    // Wraps through unsigned arithmetic, because a value may overflow on the step past the edge's
    // last row.
    const auto step = [](int32_t& value, int32_t by) {
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
    };
    step(e.x, e.xStep);
    step(e.u, e.uStep);
    step(e.v, e.vStep);
    step(e.depth, e.depthStep);
    step(e.shade, e.shadeStep);
    step(e.green, e.greenStep);
    step(e.blue, e.blueStep);
    step(e.fog, e.fogStep);
    step(e.alpha, e.alphaStep);
}

// Marks the covered pixels of one mask row, from the smaller to the larger edge x.
void maskRow(int row, const SScanEdge& a, const SScanEdge& b) {
    // Both x values were rounded up by buildEdge, so the left column is covered and the right one
    // is the first that is not.
    const int from = std::max(0, std::min(a.x, b.x) >> 16),
              to = std::min(gMaskWidth, std::max(a.x, b.x) >> 16);
    for (int x = from; x < to; ++x)
        gMaskBuffer[static_cast<size_t>(row) * gMaskWidth + x] = 0x80000000u;
}

// Scan converts a convex polygon (at most 16 edges) row by row. A span never reaches outside the
// drawing target: rows without a colour or depth row are skipped and columns are kept to the width.
void scanPolygon(const SMini3DClipVertex* const* v, int n) {
    SScanEdge edges[16];
    int count = 0;
    int top = 1200, bottom = 0;
    for (int i = 0; i < n && count < 16; ++i) {
        const SMini3DClipVertex* a = v[i];
        const SMini3DClipVertex* b = v[(i + 1) % n];
        // buildEdge expects the upper vertex first. The swap touches only the local pointers, so
        // the polygon's order stays.
        if (a->screenY > b->screenY) std::swap(a, b);
        // A horizontal edge leaves its slot to the next one; the edges beside it already bound the
        // rows.
        if (!buildEdge(*a, *b, edges[count])) continue;
        top = std::min(top, edges[count].topRow);
        bottom = std::max(bottom, edges[count].bottomRow);
        ++count;
    }
    // A mask writes its pixels itself and needs no span routine.
    const SpanRoutine routine = gState.mask ? nullptr : chooseSpan();
    if (!gState.mask && !routine) return;
    if (!gState.mask && !gTexturePixels) ::selectWhiteTexture(); // nothing selected draws white
    const int rowLimit = gState.mask ? gMaskRows : std::min(FrameBuffer.height, kMaxScreenRows);
    const int32_t widthLimit =
        static_cast<int32_t>(static_cast<uint32_t>(gState.mask ? gMaskWidth : FrameBuffer.width) << 16);
    // Rows above the target are walked as well: an edge has to be stepped once for each of its
    // rows to hold the right values when it enters the picture.
    for (int row = top; row < bottom; ++row) {
        SScanEdge* active[2] = {};
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (edges[i].topRow <= row && row < edges[i].bottomRow) {
                if (found < 2) active[found] = &edges[i];
                ++found;
            }
        if (found >= 2 && row >= 0 && row < rowLimit) {
            if (gState.mask) {
                maskRow(row, *active[0], *active[1]);
            } else if (FrameBuffer.rows[row] && FrameBuffer.zRows[row]) {
                // The clamp works on copies. Clamping the running x itself would bend the edge on
                // all the rows below.
                SScanEdge a = *active[0], b = *active[1];
                a.x = std::clamp(a.x, 0, widthLimit);
                b.x = std::clamp(b.x, 0, widthLimit);
                routine(row, &a, &b);
            }
        }
        for (int i = 0; i < count; ++i)
            if (edges[i].topRow <= row && row < edges[i].bottomRow) advance(edges[i]);
    }
}

bool frontFacing(const SMini3DClipVertex& a, const SMini3DClipVertex& b, const SMini3DClipVertex& c) {
    // Compares the two halves of a cross product in screen space, so a triangle without area is
    // not drawn. With rows counted downwards, (0,0), (1,0), (1,1) gives 1 > 0 and faces front. The
    // vertices must already be projected.
    return (b.screenX - a.screenX) * (c.screenY - b.screenY) >
           (c.screenX - b.screenX) * (b.screenY - a.screenY);
}

int32_t roundToInt(double value) {
    // The clamp keeps the cast defined for values beyond the range of int32_t.
    return static_cast<int32_t>(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

void drawTriangle(const SMini3DClipVertex& a, const SMini3DClipVertex& b, const SMini3DClipVertex& c) {
    if (!frontFacing(a, b, c)) return;
    // A mask takes the software road even with a plug-in, because its result goes to the caller's
    // memory.
    if (accelerated() && !gState.mask) {
        SRenderVertex corners[3] = {};
        const SMini3DClipVertex* from[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            const SMini3DClipVertex& s = *from[k];
            SRenderVertex& r = corners[k];
            // Converts to the fixed-point layout of the plug-in's polygon call: positions in 1/256
            // units, screen coordinates in 16.16, colours from 0 to 65535.
            r.x = roundToInt(s.x * 256.0);
            r.y = roundToInt(s.y * 256.0);
            r.z = roundToInt(s.z * 256.0);
            r.inverseZ = roundToInt(s.rhw * 8388607.0);
            r.screenX = roundToInt(s.screenX * 65536.0);
            r.screenY = roundToInt(s.screenY * 65536.0);
            r.u = roundToInt(s.u * 256.0 * 65536.0);
            r.v = roundToInt(s.v * 256.0 * 65536.0);
            r.shade = roundToInt(s.red * 65535.0);
            r.green = roundToInt(s.green * 65535.0);
            r.blue = roundToInt(s.blue * 65535.0);
            // Fog and alpha share one field of the vertex. With RM_FOG set the fog goes in and the
            // alpha is not passed.
            r.fog = roundToInt(((gRenderMode & RM_FOG) ? s.fog : s.alpha) * 65535.0);
        }
        apiDrawPolygon(3, corners, gRenderMode);
        return;
    }
    const SMini3DClipVertex* corners[3] = {&a, &b, &c};
    scanPolygon(corners, 3);
}

void drawPolygon(const SMini3DClipVertex* const* v, int n) {
    // In a flat convex polygon the first three vertices settle the facing of the whole. It scans
    // in software without asking for a plug-in, so callers must have ruled that out.
    if (n < 3 || !frontFacing(*v[0], *v[1], *v[2])) return;
    scanPolygon(v, n);
}

// --- Frustum clipping ---

SMini3DClipVertex lerp(const SMini3DClipVertex& a, const SMini3DClipVertex& b, float t) {
    // Starts as a copy of a, so flags, rhw and screen position are still those of a until the
    // vertex is projected. The interpolation is done in camera space, where colours and texture
    // coordinates change linearly.
    SMini3DClipVertex out = a;
    const auto mix = [t](float p, float q) { return p + (q - p) * t; };
    out.x = mix(a.x, b.x);
    out.y = mix(a.y, b.y);
    out.z = mix(a.z, b.z);
    if (!gState.mask) {
        out.u = mix(a.u, b.u);
        out.v = mix(a.v, b.v);
        out.red = mix(a.red, b.red);
        out.green = mix(a.green, b.green);
        out.blue = mix(a.blue, b.blue);
        out.alpha = mix(a.alpha, b.alpha);
        out.fog = mix(a.fog, b.fog);
    }
    return out;
}

// Clips against x <= z, -x <= z, y <= z, -y <= z in turn, each stage into its own 32-vertex buffer,
// then snaps and projects the result. The count left (0 when fewer than 3 remain).
int clipToFrustum(const SMini3DClipVertex* const* in, int n, SMini3DClipVertex out[kStageVertices]) {
    SMini3DClipVertex stages[2][kStageVertices];
    int count = std::min(n, kStageVertices);
    for (int i = 0; i < count; ++i)
        stages[0][i] = *in[i];
    // The planes read and write the two buffers in turn and the last writes to out, so a stage
    // does not overwrite its own input. There is no near plane: x <= z together with -x <= z
    // already means z >= 0.
    for (int plane = 0; plane < 4; ++plane) {
        const SMini3DClipVertex* from = stages[plane & 1];
        SMini3DClipVertex* to = plane == 3 ? out : stages[(plane + 1) & 1];
        // Planes 0 to 3 measure z - x, z + x, z - y and z + y.
        const auto value = [plane](const SMini3DClipVertex& v) {
            const float c = plane < 2 ? v.x : v.y;
            return v.z - ((plane & 1) ? -c : c); // >= 0 inside
        };
        int made = 0;
        for (int i = 0; i < count && made < kStageVertices; ++i) {
            const SMini3DClipVertex& a = from[i];
            const SMini3DClipVertex& b = from[(i + 1) % count];
            const float va = value(a), vb = value(b);
            if (va >= 0) to[made++] = a;
            if ((va >= 0) != (vb >= 0) && made < kStageVertices) {
                // With va = 3 and vb = -1 the cut lies 3/4 of the way from a to b. One side is
                // negative and the other is not, so the divisor cannot be zero.
                SMini3DClipVertex v = lerp(a, b, va / (va - vb));
                // The coordinate is set exactly onto the plane, because rounding in lerp could
                // leave the new vertex just outside it.
                const float sign = (plane & 1) ? -1.0f : 1.0f;
                (plane < 2 ? v.x : v.y) = sign * v.z;
                to[made++] = v;
            }
        }
        count = made;
        if (count < 3) return 0;
    }
    for (int i = 0; i < count; ++i) {
        SMini3DClipVertex& v = out[i];
        // Depth zero remains only at the tip of the frustum, where x and y are zero too. Depth 1
        // puts that vertex at the viewport's centre and avoids the division by zero in project.
        if (v.z == 0.0f) {
            v.x = 0;
            v.y = 0;
            v.z = 1.0f;
        } else if (v.x < -v.z || v.x > v.z) {
            v.x = std::clamp(v.x, -std::fabs(v.z), std::fabs(v.z));
        } else {
            v.y = std::clamp(v.y, -std::fabs(v.z), std::fabs(v.z));
        }
        v.flags = 0;
        project(v);
    }
    return count;
}

// --- The triangle batch ---

void flushBatch() {
    const int triangles = static_cast<int>(gBatchIndices.size() / 3);
    if (triangles > 0) {
        if (accelerated() && gApiTable.APIDLLpolyListTL && !gState.mask) {
            gApiTable.APIDLLpolyListTL(gBatch.data(), static_cast<int>(gBatch.size()), gBatchIndices.data(),
                                       triangles, gRenderMode);
        } else {
            for (int t = 0; t < triangles; ++t)
                drawTriangle(gBatch[gBatchIndices[3 * t]], gBatch[gBatchIndices[3 * t + 1]],
                             gBatch[gBatchIndices[3 * t + 2]]);
        }
    }
    // Emptied on both roads, as the next triangle's indices count from zero again.
    gBatch.clear();
    gBatchIndices.clear();
}

void addBatchTriangle(const SMini3DClipVertex& a, const SMini3DClipVertex& b, const SMini3DClipVertex& c) {
    if (!frontFacing(a, b, c)) return;
    // The check comes before the first push, so a triangle's indices and vertices land in the same
    // batch. Corners are not shared: each triangle adds three vertices and three indices.
    if (gBatch.size() + 3 >= kMini3DMaxVertices || gBatchIndices.size() + 3 >= kMini3DMaxVertices)
        flushBatch();
    for (const SMini3DClipVertex* v : {&a, &b, &c}) {
        gBatchIndices.push_back(static_cast<uint16_t>(gBatch.size()));
        gBatch.push_back(*v);
    }
}

void drawTriangles(const SMini3DClipVertex* list, int n, const uint16_t* triples, int count,
                   uint32_t anyFlags) {
    // No vertex lies outside, so the list needs no clipping and goes on whole. The plug-in then
    // gets back faces as well, while drawTriangle drops them.
    if (!anyFlags) {
        if (accelerated() && gApiTable.APIDLLpolyListTL && !gState.mask) {
            gApiTable.APIDLLpolyListTL(list, n, triples, count, gRenderMode);
            return;
        }
        for (int t = 0; t < count; ++t) {
            const uint16_t* k = triples + 3 * t;
            if (k[0] < n && k[1] < n && k[2] < n) drawTriangle(list[k[0]], list[k[1]], list[k[2]]);
        }
        return;
    }
    // addBatchTriangle flushes before either buffer reaches this size, so the pushes below do not
    // reallocate.
    gBatch.reserve(kMini3DMaxVertices);
    gBatchIndices.reserve(kMini3DMaxVertices);
    for (int t = 0; t < count; ++t) {
        const uint16_t* k = triples + 3 * t;
        if (k[0] >= n || k[1] >= n || k[2] >= n) continue;
        const SMini3DClipVertex* corners[3] = {&list[k[0]], &list[k[1]], &list[k[2]]};
        // A bit shared by all three corners means the triangle lies wholly beyond that plane and
        // can be dropped. Corners beyond different planes may still span the view, so they go on
        // to the clipper.
        const uint32_t all = corners[0]->flags & corners[1]->flags & corners[2]->flags;
        const uint32_t some = corners[0]->flags | corners[1]->flags | corners[2]->flags;
        if (all) continue;
        if (!some) {
            addBatchTriangle(*corners[0], *corners[1], *corners[2]);
            continue;
        }
        SMini3DClipVertex out[kStageVertices];
        const int made = clipToFrustum(corners, 3, out);
        // Splits the convex result into a fan: five vertices give (0,1,2), (0,2,3) and (0,3,4).
        // Fewer than three give nothing.
        for (int i = 1; i + 1 < made; ++i)
            addBatchTriangle(out[0], out[i], out[i + 1]);
    }
    flushBatch();
}

void allocVertexList() {
    if (gList) return;
    // Counts 64 bytes a vertex, which SMini3DClipVertex must not outgrow, and 64 more for the
    // shift to the boundary. The block is allocated at first use and kept until shutdown.
    gListBlock = std::malloc(static_cast<size_t>(kMini3DMaxVertices) * 64 + 64);
    if (!gListBlock) FATAL("CMini3D::allocVertexList - Out of memory!");
    const uintptr_t start = reinterpret_cast<uintptr_t>(gListBlock);
    gList = reinterpret_cast<SMini3DClipVertex*>((start + 63) & ~uintptr_t{63});
}

// --- The software road of a list, after the vertices became clip vertices ---

void userClipList(const SMini3DClipVertex* list, int n, const uint16_t* triples, int count);
void drawScreenList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices, int triangles);

void drawList(SMini3DClipVertex* list, int n, const uint16_t* triples, int count) {
    uint32_t anyFlags = 0;
    for (int i = 0; i < n; ++i)
        anyFlags |= list[i].flags;
    // The user plane makes new vertices with flags of their own, so the flags gathered here serve
    // only the direct road. A mask ignores the plane.
    if (gState.userClip && !gState.mask) {
        userClipList(list, n, triples, count);
        return;
    }
    drawTriangles(list, n, triples, count, anyFlags);
}

// gList has room for exactly this many vertices, so the test has to come before the loop that
// fills it.
void checkCount(int count) {
    if (count > kMini3DMaxVertices) FATAL("CMini3D::polyList - Too many verticies : %d", count);
}

// The common prologue; true when the list is done (mask path or forwarded).
template <typename Forward>
bool prologue(int triangles, const uint16_t*& indices, bool mirror, Forward&& forward) {
    gPolygonCount += triangles;
    // Has to happen before forwarding, so that the plug-in gets the reversed order too. indices is
    // a reference, so the caller goes on with the mirrored copy.
    if (mirror && gState.mirror) indices = CMini3D::mirrorFaces(indices, triangles);
    CMini3D::updateTransform();
    CMini3D::composeRenderMode();
    // The transform and the mode are brought up to date first, because the forwarded call draws
    // with both. In a mask nothing is forwarded.
    if (!gState.mask && accelerated() && forward()) return true;
    allocVertexList();
    return false;
}

// The mask path: coordinates only; mode 2 projects by the view matrix without clipping.
template <typename Vertex>
void maskList(const Vertex* vertices, int count, const uint16_t* indices, int triangles) {
    checkCount(count);
    allocVertexList();
    CMini3D::updateTransform();
    for (int i = 0; i < count; ++i) {
        SMini3DClipVertex& v = gList[i];
        // Reads three floats from x on, so y and z must follow it directly in the vertex type.
        transformVertex(&vertices[i].x, v);
        if (gState.mask == 2) {
            // Clearing the flags keeps drawTriangles from clipping. Without the division by depth
            // an object keeps its size on the mask at any distance.
            v.flags = 0;
            v.screenX = v.x * gState.fieldOfView + gState.centreX;
            v.screenY = v.y * gState.fieldOfView + gState.centreY;
        }
    }
    drawList(gList, count, indices, triangles);
}

// Lights an unlit vertex: the directional shade and the dynamic lights, scaled by the first constant.
void lightVertex(const SMini3DUnlitVertex& in, float out[4]) {
    const float c1 = gState.lightConstants[0];
    float shade = 0;
    if (c1 > 0) {
        // pushComposed turns the light direction into the entry's frame, so it can meet the normal
        // untransformed. It points away from the light, hence the minus.
        const float k = std::clamp(-dot3(&in.nx, current().light), 0.0f, 1.0f);
        // With ambient 0.5 and k = 0.5 the shade is 0.5 + 0.5 * 0.5 = 0.75; a surface turned away
        // keeps the ambient level.
        shade = std::clamp(gState.ambient + (1 - gState.ambient) * k, 0.0f, 1.0f);
    }
    float sums[3] = {};
    for (int l = 0; l < gState.lightCount; ++l) {
        if (!gState.lightFlags[l]) continue;
        const SDynamicLight& light = gState.lights[l];
        const float* o = light.orientation;
        const float column2[3] = {o[2], o[5], o[8]};
        // Positive only where the surface faces against the beam.
        const float k = -dot3(&in.nx, column2);
        const float rel[3] = {in.x - light.position[0], in.y - light.position[1], in.z - light.position[2]};
        const float z = dot3(rel, column2);
        const float column0[3] = {o[0], o[3], o[6]}, column1[3] = {o[1], o[4], o[7]};
        const float x = dot3(rel, column0), y = dot3(rel, column1);
        // Also guards the divisions by z below, which need z above zero.
        if (!(k > 0 && z > 0 && z < light.range && -z < x && x < z && -z < y && y < z)) continue;
        // The squared distance from the axis as a share of the cone's radius: x = 3, y = 0, z = 6
        // gives 0.25, half way to the rim.
        const float q = (x / z) * (x / z) + (y / z) * (y / z);
        if (q >= 1) continue;
        // Fades evenly along the range and from the axis to the rim. Half way along both, with c1
        // and k at 1, the weight is 0.5 * 0.5 = 0.25.
        const float w = c1 * k * (1 - z / light.range) * (1 - std::sqrt(q));
        sums[0] += w * light.red;
        sums[1] += w * light.green;
        sums[2] += w * light.blue;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = std::min(1.0f, c1 * (shade + sums[c]));
    out[3] = gState.opacity;
}

void setClipColour(SMini3DClipVertex& v, float red, float green, float blue, float alpha) {
    v.red = red;
    v.green = green;
    v.blue = blue;
    v.alpha = alpha;
}

void unpackColour(uint32_t argb, float out[4]) {
    // The packed colour is alpha, red, green, blue from the top byte down, while the output is
    // red, green, blue, alpha.
    out[0] = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
    out[1] = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// --- User clip plane ---

void toWorld(const SMini3DClipVertex& v, float out[3]) {
    // Undoes the camera matrix, scales included, and adds the camera position. While the inverse
    // is still zero, every point comes out at the camera.
    const float* m = gState.inverseView;
    const float c[3] = {v.x, v.y, v.z};
    for (int r = 0; r < 3; ++r)
        out[r] = c[0] * m[r] + c[1] * m[3 + r] + c[2] * m[6 + r] + gState.cameraPosition[r];
}

// Nine floats and nothing else, because userClipList interpolates the record as a flat array. A
// new member must be a float too, and the loop bound there has to follow.
struct SPlaneVertex {
    float position[3];
    float blue, green, red, alpha;
    float u, v;
};
static_assert(sizeof(SPlaneVertex) == 36);

void emitUserClipped() {
    const int n = static_cast<int>(gUserClipVertices.size());
    if (n == 0) return;
    // Gathered afresh, since the cut vertices were transformed again after the plane made them.
    uint32_t anyFlags = 0;
    for (SMini3DClipVertex& v : gUserClipVertices)
        anyFlags |= v.flags;
    drawTriangles(gUserClipVertices.data(), n, gUserClipIndices.data(),
                  static_cast<int>(gUserClipIndices.size() / 3), anyFlags);
    gUserClipVertices.clear();
    gUserClipIndices.clear();
}

void userClipList(const SMini3DClipVertex* list, int n, const uint16_t* triples, int count) {
    const float* p = gState.plane;
    for (int t = 0; t < count; ++t) {
        const uint16_t* k = triples + 3 * t;
        if (k[0] >= n || k[1] >= n || k[2] >= n) continue;
        SPlaneVertex in[3], out[4];
        float side[3];
        for (int c = 0; c < 3; ++c) {
            const SMini3DClipVertex& v = list[k[c]];
            // The plane is given in world coordinates, so the corners leave camera space before
            // they are measured.
            toWorld(v, in[c].position);
            in[c].blue = v.blue;
            in[c].green = v.green;
            in[c].red = v.red;
            in[c].alpha = v.alpha;
            in[c].u = v.u;
            in[c].v = v.v;
            side[c] = dot3(p, in[c].position) + p[3];
        }
        // One plane leaves a triangle with three or four corners, so out needs no more room.
        int made = 0;
        for (int c = 0; c < 3 && made < 4; ++c) {
            const int d = (c + 1) % 3;
            if (side[c] > 0) out[made++] = in[c];
            if ((side[c] > 0) != (side[d] > 0) && made < 4) {
                const float difference = side[c] - side[d];
                if (difference == 0) FATAL("Bad clip!");
                // With distances 2 and -6 this is 2 / 8 = 0.25, a quarter of the way from corner c
                // to corner d.
                const float s = side[c] / difference;
                const float* a = reinterpret_cast<const float*>(&in[c]);
                const float* b = reinterpret_cast<const float*>(&in[d]);
                float* o = reinterpret_cast<float*>(&out[made++]);
                for (int f = 0; f < 9; ++f)
                    o[f] = a[f] + (b[f] - a[f]) * s;
            }
        }
        if (made < 3) continue;
        // A full buffer draws what it holds and starts again.
        if (gUserClipVertices.size() + static_cast<size_t>(made) > kUserClipVertices) emitUserClipped();
        // Read after the possible flush, which empties the buffer. An earlier value would send the
        // indices past the new contents.
        const auto base = static_cast<uint16_t>(gUserClipVertices.size());
        for (int c = 0; c < made; ++c) {
            // Zeroed because transformVertex leaves the projected fields alone when the vertex is
            // flagged.
            SMini3DClipVertex v{};
            transformVertex(out[c].position, v);
            setClipColour(v, out[c].red, out[c].green, out[c].blue, out[c].alpha);
            v.u = out[c].u;
            v.v = out[c].v;
            v.fog = fogOf(v.z);
            gUserClipVertices.push_back(v);
        }
        // A fan around the first corner; four corners give (0,1,2) and (0,2,3).
        for (int c = 1; c + 1 < made; ++c)
            for (int i : {0, c, c + 1})
                gUserClipIndices.push_back(static_cast<uint16_t>(base + i));
    }
    emitUserClipped();
}

void rebuildViewport() {
    // For a viewport of 0, 0, 639, 479 the centre is 319.5, 239.5 and the scales are 318.5 and
    // -238.5, so x = z lands on column 638, one inside the edge. The negative scaleY sends
    // positive camera y to smaller rows.
    const float* v = gState.viewport;
    gState.centreX = v[0] + (v[2] - v[0]) / 2;
    gState.centreY = v[1] + (v[3] - v[1]) / 2;
    gState.scaleX = (v[2] - v[0]) / 2 - 1;
    gState.scaleY = 1 - (v[3] - v[1]) / 2;
}

void rotationOf(const float angles[3], float r[9]) {
    CMatrix m;
    m.fromEulerAngles(CVector(angles[0], angles[1], angles[2]));
    // Relies on CMatrix::m being the same nine floats, row by row, as r.
    std::memcpy(r, m.m, sizeof m.m);
}

// Pushes q = R applied to the current entry: rotation R x p, origin R (p origin - position).
void pushComposed(const float R[9], const float position[3]) {
    // Copied, since current() names the new entry after the increment while the parent is still
    // being read.
    const SStackEntry p = current();
    if (gState.stackCount + 1 > kStackEntries - 1) FATAL("Matrix unbalance");
    ++gState.stackCount;
    SStackEntry& q = current();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            q.r[3 * r + c] = R[3 * r] * p.r[c] + R[3 * r + 1] * p.r[3 + c] + R[3 * r + 2] * p.r[6 + c];
    // The origin is the viewer's position in the entry's own frame. With the viewer at (10, 0, 0)
    // and an unturned object at (4, 0, 0) it becomes (6, 0, 0).
    const float d[3] = {p.origin[0] - position[0], p.origin[1] - position[1], p.origin[2] - position[2]};
    for (int r = 0; r < 3; ++r) {
        q.origin[r] = dot3(&R[3 * r], d);
        // Turned along with the frame, so that lightVertex can use the normals as the model stores
        // them.
        q.light[r] = dot3(&R[3 * r], p.light);
    }
    gState.dirty = true;
}

void pushEntry(const SStackEntry& entry) {
    if (gState.stackCount + 1 > kStackEntries - 1) FATAL("Matrix unbalance");
    ++gState.stackCount;
    // entry may be the old top itself, as in pushCopy; it is still intact because the increment
    // chose another slot.
    current() = entry;
    gState.dirty = true;
}

void forwardTexture() {
    // Sends the global texture variables as they stand, so the white texture must have been
    // selected just before.
    if (accelerated() && gApiTable.APIDLLselectTexture)
        gApiTable.APIDLLselectTexture(&gWhiteHandle, gTextureSide, gTexturePixels, gTexturePalette,
                                      gTextureOpacity);
}

} // namespace

// --- Life and frame ---

void CMini3D::init() {
    // May run again: the buffer is kept, while the viewport returns to the whole frame and the
    // white file is looked up anew.
    if (!gPrimitives) gPrimitives = static_cast<SMini3DScreenVertex*>(allocVertexBuffer(kPrimitiveVertices));
    gWhiteFile = -1;
    // Start-up runs this once the display is set up: the 2D primitives start on the whole screen.
    gState.viewport[0] = gState.viewport[1] = 0;
    gState.viewport[2] = static_cast<float>(FrameBuffer.width - 1);
    gState.viewport[3] = static_cast<float>(FrameBuffer.height - 1);
    rebuildViewport();
}

void CMini3D::shutdown() {
    // Tested first because free32 treats null as fatal.
    if (gPrimitives) free32(gPrimitives);
    gPrimitives = nullptr;
    std::free(gListBlock);
    gListBlock = nullptr;
    gList = nullptr;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<SMini3DClipVertex>().swap(gUserClipVertices);
    std::vector<uint16_t>().swap(gUserClipIndices);
    std::vector<SMini3DClipVertex>().swap(gBatch);
    std::vector<uint16_t>().swap(gBatchIndices);
}

void* CMini3D::allocVertexBuffer(int count) {
    // 32 bytes for each vertex and 32 for the alignment; a negative count is taken as zero.
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(count, 0)) * 32 + 32));
    if (!block) FATAL("CMini3D::allocVertexBuffer - Allocation of %d vertex failed", count);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // Moves up by 1 to 32 bytes even when the block is aligned already, so there is room for the
    // shift in the byte before the result. A block at 0x1008 gives 0x1020 and stores 24.
    const uintptr_t aligned = (start + 32) & ~uintptr_t{31};
    uint8_t* result = block + (aligned - start);
    result[-1] = static_cast<uint8_t>(aligned - start);
    return result;
}

// Takes only addresses from allocVertexBuffer, because it finds the start of the block from the
// byte before the address.
void CMini3D::free32(void* address) {
    if (!address) FATAL("CMini3D::free32 - NULL pointer being freed");
    auto* p = static_cast<uint8_t*>(address);
    std::free(p - p[-1]);
}

int CMini3D::enterAcceleratedMode() {
    setAcceleratedVideoMode();
    return 1;
}
// The :: inside names the global function; without it the method would call itself.
void CMini3D::leaveAcceleratedMode() {
    ::leaveAcceleratedMode();
}
void CMini3D::flip() {
    if (accelerated()) {
        apiToggle(1);
        pumpMessages();
    } else {
        flipScreen();
    }
    // The next frame's 2D primitives start again at the back.
    gState.depth2D = 3.0f;
}
void CMini3D::beginScene() {
    apiBeginScene();
}
void CMini3D::endScene() {
    apiEndScene();
}
void CMini3D::lockFrame() {
    apiLockFrame();
}
void CMini3D::unlockFrame() {
    apiUnlockFrame(0);
}
void CMini3D::clear() {
    if (accelerated())
        apiClear();
    else
        clearFrameBuffer();
}
void CMini3D::clearZBuffer() {
    if (accelerated())
        apiClearZBuffer();
    else
        ::clearZBuffer();
}

// --- View and camera ---

void CMini3D::setViewport(float x0, float y0, float x1, float y1) {
    const float v[4] = {x0, y0, x1, y1};
    setViewport(v);
}
// Also drops the dynamic lights, so lights have to be added after it. setCameraMatrix takes its
// aspect from this viewport, so the camera comes after it as well.
void CMini3D::setViewport(const float viewport[4]) {
    std::memcpy(gState.viewport, viewport, sizeof gState.viewport);
    rebuildViewport();
    if (!gState.mask && accelerated() && gApiTable.APIDLLsetViewport)
        gApiTable.APIDLLsetViewport(viewport[0], viewport[1], viewport[2], viewport[3], gState.nearValue,
                                    gState.farValue);
    resetDynamicLights();
    gState.dirty = true;
}
void CMini3D::getViewport(float viewport[4]) {
    std::memcpy(viewport, gState.viewport, sizeof gState.viewport);
}
// The plug-in receives both values with the next setViewport, not here.
void CMini3D::setNearFar(float nearValue, float farValue) {
    gState.nearValue = nearValue;
    gState.farValue = farValue;
}
// Reaches the matrix stack only through the next setObjectPosition, which computes the origin from
// it.
void CMini3D::setCameraPosition(const float position[3]) {
    std::memcpy(gState.cameraPosition, position, sizeof gState.cameraPosition);
}
void CMini3D::getCameraPosition(float position[3]) {
    std::memcpy(position, gState.cameraPosition, sizeof gState.cameraPosition);
}
void CMini3D::getCameraAngles(float angles[3]) {
    std::memcpy(angles, gState.cameraAngles, sizeof gState.cameraAngles);
}
// The camera matrix takes the value in at the next setCameraMatrix or setCameraAngles, while
// projectedSize and isSphereVisible read it at once.
void CMini3D::setProjection(float value) {
    gState.fieldOfView = value;
}
void CMini3D::setFieldOfView(float value) {
    gState.fieldOfView = value / 18;
}
float CMini3D::getFieldOfView() {
    return gState.fieldOfView * (1.0f / 18);
}
void CMini3D::setCameraAngles(const float angles[3]) {
    float r[9];
    rotationOf(angles, r);
    setCameraMatrix(r);
}

void CMini3D::setCameraMatrix(const float matrix[9]) {
    CMatrix m;
    std::memcpy(m.m, matrix, sizeof m.m);
    // The angles are worked back from the matrix, so getCameraAngles may return another set that
    // describes the same rotation.
    const CVector angles = m.toEulerAngles();
    gState.cameraAngles[0] = angles.x;
    gState.cameraAngles[1] = angles.y;
    gState.cameraAngles[2] = angles.z;
    const float* v = gState.viewport;
    // The + 1 counts pixels, as the viewport's corners are inclusive: 0 to 639 by 0 to 479 gives
    // 640 / 480 = 1.333.
    const float aspect = (v[2] - v[0] + 1) / (v[3] - v[1] + 1);
    gState.projectionX = gState.fieldOfView;
    gState.projectionY = gState.fieldOfView * aspect;
    // Replaces only the rotation of the current entry; its origin stays until setObjectPosition
    // sets it.
    SStackEntry& e = current();
    for (int r = 0; r < 3; ++r) {
        e.r[3 * r] = matrix[3 * r] * gState.projectionX;
        e.r[3 * r + 1] = matrix[3 * r + 1] * gState.projectionY;
        e.r[3 * r + 2] = matrix[3 * r + 2];
    }
    // The inverse by adjugate over determinant; a singular matrix (no field of view yet) keeps zeros.
    const float* a = e.r;
    // For a pure rotation this is projectionX times projectionY, so it is zero as long as the
    // field of view is.
    const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                      a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (det != 0) {
        const float adj[9] = {
            a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
            a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
            a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
        for (int i = 0; i < 9; ++i)
            gState.inverseView[i] = adj[i] / det;
    }
    gState.dirty = true;
}

// Overwrites the current origin with camera minus object. The difference is not turned by the
// entry's rotation, unlike the position given to a push.
void CMini3D::setObjectPosition(const float position[3]) {
    for (int i = 0; i < 3; ++i)
        current().origin[i] = gState.cameraPosition[i] - position[i];
    gState.dirty = true;
}
// Returns the stored origin, which after setObjectPosition is camera minus object and not the
// position that was passed in.
void CMini3D::getObjectPosition(float position[3]) {
    std::memcpy(position, current().origin, 3 * sizeof(float));
}

// --- Matrix stack ---

void CMini3D::pushRotation(const float angles[3], const float position[3]) {
    const float s0 = std::sin(angles[0]), c0 = std::cos(angles[0]);
    const float s1 = std::sin(angles[1]), c1 = std::cos(angles[1]);
    const float s2 = std::sin(angles[2]), c2 = std::cos(angles[2]);
    // Each row is one of the object's axes in the parent's frame, and zero angles give the
    // identity. A quarter turn in angles[1] alone makes row 0 (0, 0, -1), so the object's x axis
    // points along the parent's -z.
    const float R[9] = {c1 * c2 + s0 * s1 * s2,
                        c0 * s2,
                        s0 * c1 * s2 - s1 * c2,
                        s0 * s1 * c2 - c1 * s2,
                        c0 * c2,
                        s0 * c1 * c2 + s1 * s2,
                        c0 * s1,
                        -s0,
                        c0 * c1};
    pushComposed(R, position);
}
void CMini3D::pushMatrix(const float matrix[9], const float position[3]) {
    pushComposed(matrix, position);
}
void CMini3D::pushTranslation(const float offset[3]) {
    // The offset is measured in the current frame, as the origin is. Taking it from the viewer's
    // position moves the drawn object by plus the offset.
    SStackEntry q = current();
    for (int i = 0; i < 3; ++i)
        q.origin[i] -= offset[i];
    pushEntry(q);
}
void CMini3D::pushTransform(const float entry[15]) {
    SStackEntry q;
    // Replaces the transform and does not compose with the parent: nine rotation values with the
    // projection scales in them, three of origin, three of light.
    std::memcpy(&q, entry, sizeof q);
    pushEntry(q);
}
void CMini3D::pushCopy() {
    pushEntry(current());
}
void CMini3D::popTransform() {
    // Entry 0 cannot be popped, so one pop too many stops here and does not read before the array.
    if (gState.stackCount - 1 < 0) FATAL("Matrix unbalance2");
    --gState.stackCount;
    gState.dirty = true;
}

// --- Textures ---

void CMini3D::selectTexture(STextureHandle* handle) {
    // A mask records coverage alone, so the selected texture stays untouched meanwhile.
    if (!gState.mask) ::selectTexture(handle);
}
void CMini3D::updateTexture(STextureHandle* handle, int side, uint8_t* pixels, uint8_t* palette,
                            uint8_t* opacity) {
    setTexture(handle, side, pixels, palette, opacity);
}
void CMini3D::updateTexture32(STextureHandle* handle, int side, uint32_t* pixels) {
    setTexture32(handle, side, pixels);
}
void CMini3D::refreshTexture(STextureHandle* handle) {
    selectAndUploadTexture(handle);
}
void CMini3D::cacheTextureAtFullSize(STextureHandle* handle, const char* name) {
    ::cacheTextureAtFullSize(handle, name);
}
void CMini3D::flushTextures() {
    flushTextureCache();
    if (accelerated() && gApiTable.APIDLLresetTextureCache) gApiTable.APIDLLresetTextureCache();
}
void CMini3D::setTextureClamp(int a, int b) {
    if (accelerated() && gApiTable.APIDLLsetTextureClamp) gApiTable.APIDLLsetTextureClamp(a, b);
}
int CMini3D::getTextureHandle(const void* handle) {
    return accelerated() && gApiTable.APIDLLgetTextureHandle ? gApiTable.APIDLLgetTextureHandle(handle) : 0;
}
void CMini3D::selectTextureByHandle(int a, int b) {
    if (accelerated() && gApiTable.APIDLLselectTextureByHandle) gApiTable.APIDLLselectTextureByHandle(a, b);
}
// The plain white texture "BBWHITE.RAW"; without a texture cache or the file (tools, tests, trees
// without it) the built-in white stands in, on both roads.
void CMini3D::selectWhiteTexture() {
    // Looks on the disk once and keeps the answer as 0 or 1 until init sets it back to -1.
    if (gWhiteFile < 0) gWhiteFile = getFileSize("art", gWhiteHandle.name) >= 0;
    if (gTextureCache && gWhiteFile) {
        selectTexture(&gWhiteHandle);
        return;
    }
    ::selectWhiteTexture();
    forwardTexture();
}

// --- Drawing state ---

void CMini3D::setRenderMode(uint32_t mode) {
    gState.renderModeBase = mode;
}
uint32_t CMini3D::getRenderMode() {
    return gState.renderModeBase;
}
void CMini3D::setBlendMode(int mode) {
    gState.blendMode = mode;
}
void CMini3D::setOpacity(float opacity) {
    storeOpacity(opacity);
}
float CMini3D::getOpacity() {
    return gState.opacity;
}
void CMini3D::enableBlending() {
    gState.blending = true;
}
void CMini3D::disableBlending() {
    gState.blending = false;
}
void CMini3D::setFog(int red, int green, int blue, float start, float end) {
    gState.fogColour[0] = static_cast<float>(red) / 255;
    gState.fogColour[1] = static_cast<float>(green) / 255;
    gState.fogColour[2] = static_cast<float>(blue) / 255;
    const uint32_t r = static_cast<uint32_t>(red) & 0xFF, g = static_cast<uint32_t>(green) & 0xFF,
                   b = static_cast<uint32_t>(blue) & 0xFF;
    // At 32 bits a pixel the colour is packed in the frame buffer's own channel order, otherwise
    // as red, green, blue from bit 23 down.
    gFogColor = FrameBuffer.bitsPerPixel == 32 ? r << gRedShift | g << gGreenShift | b << gBlueShift
                                               : r << 16 | g << 8 | b;
    if (accelerated() && gApiTable.APIDLLsetFog)
        gApiTable.APIDLLsetFog(gState.fogColour[0], gState.fogColour[1], gState.fogColour[2], start, end);
    gState.fogStart = start;
    gState.fogEnd = end;
    // Equal start and end would divide by zero; a scale of 0 makes fogOf return 0 everywhere.
    gState.fogScale = end != start ? 1 / (end - start) : 0;
}
void CMini3D::enableFog() {
    // Without the plug-in's fog call RM_FOG must stay off, since drawTriangle would then send fog
    // in the field that carries the alpha.
    if (accelerated() && !gApiTable.APIDLLsetFog) return;
    gState.fog = true;
}
void CMini3D::disableFog() {
    gState.fog = false;
}
void CMini3D::enableClipping() {
    // This copy only answers isClippingEnabled; the software road clips by the vertex flags
    // whether it is set or not.
    gState.clipping = true;
    if (accelerated() && gApiTable.APIDLLenableClipping) gApiTable.APIDLLenableClipping(1);
}
void CMini3D::disableClipping() {
    gState.clipping = false;
    if (accelerated() && gApiTable.APIDLLenableClipping) gApiTable.APIDLLenableClipping(0);
}
int CMini3D::isClippingEnabled() {
    return gState.clipping;
}
void CMini3D::setPluginFlag(int flag) {
    gMini3DPluginFlag = flag;
}
void CMini3D::composeRenderMode() {
    // The base 0xC0 gives 0x2C5, and with fog 0x2CD, which is kStandardRenderMode. Blending adds
    // its three bits together, so vertex alpha takes part whenever it is on.
    uint32_t mode = gState.renderModeBase | RM_TEXTURE | RM_GOURAUD | RM_VERTEX_RGB;
    if (gState.fog) mode |= RM_FOG;
    if (gState.blending) mode |= RM_TRANSLUCENT | RM_BLEND | RM_VERTEX_ALPHA;
    gRenderMode = mode;
    gDepthMode = 0;
    gBlendMode = gState.blendMode;
}

// --- Lights ---

void CMini3D::setLightConstants(float a, float b, float c) {
    // The software lighting uses only the first constant; the other two are kept for the plug-in.
    gState.lightConstants[0] = a;
    gState.lightConstants[1] = b;
    gState.lightConstants[2] = c;
    forwardLightConstants();
}
void CMini3D::setAmbientLight(float level) {
    gState.ambient = level;
    if (accelerated() && gApiTable.APIDLLsetAmbientLight) gApiTable.APIDLLsetAmbientLight(level);
}
// Belongs to the current entry: later pushes turn it along with the frame, and a pop brings back
// the parent's. A zero direction leaves the ambient part alone.
void CMini3D::setLightVector(const float direction[3], float intensity) {
    // Brings the plug-in's matrix up to date before it receives the direction.
    updateTransform();
    const float length = std::sqrt(dot3(direction, direction));
    for (int i = 0; i < 3; ++i)
        current().light[i] = length > 0 ? direction[i] * intensity / length : 0;
    if (accelerated() && gApiTable.APIDLLsetLightVector)
        gApiTable.APIDLLsetLightVector(current().light, intensity);
}
void CMini3D::resetDynamicLights() {
    gState.lightCount = 0;
    if (accelerated() && gApiTable.APIDLLresetDynamicLight) gApiTable.APIDLLresetDynamicLight();
}
void CMini3D::addDynamicLight(const float position[3], const float angles[3], float range, float spread,
                              float red, float green, float blue) {
    // Lights beyond the table's room are dropped without a message.
    if (gState.lightCount >= kMini3DMaxDynamicLights) return;
    const int index = gState.lightCount++;
    SDynamicLight& light = gState.lights[index];
    std::memcpy(light.position, position, sizeof light.position);
    rotationOf(angles, light.orientation);
    for (int r = 0; r < 3; ++r) {
        // Scaling the two side axes here saves the cone test in lightVertex from multiplying by
        // the spread for each vertex.
        light.orientation[3 * r] *= spread;
        light.orientation[3 * r + 1] *= spread;
    }
    light.range = range;
    light.inverseRange = range != 0 ? 1 / range : 0;
    light.spread = spread;
    light.red = red;
    light.green = green;
    light.blue = blue;
    // On for every object until dynamicLightHint decides otherwise.
    gState.lightFlags[index] = 1;
    if (accelerated() && gApiTable.APIDLLaddDynamicLight) {
        const float zero[3] = {};
        // Leaves the origin at the plain camera position, since the light is given in world
        // coordinates. The caller's object position is lost and has to be set again before the
        // next object.
        setObjectPosition(zero);
        updateTransform();
        const float direction[3] = {light.orientation[2], light.orientation[5], light.orientation[8]};
        // The plug-in wants the full cone angle: spread 1 gives 2 * atan(1), or 90 degrees.
        gApiTable.APIDLLaddDynamicLight(position, direction, range,
                                        2 * std::atan(spread != 0 ? 1 / spread : 0), red, green, blue);
    }
}
void CMini3D::dynamicLightHint(const float* position, const float rotation[9], const float cornerA[3],
                               const float cornerB[3]) {
    if (gState.lightCount == 0) return;
    const bool plugin = accelerated() && gApiTable.APIDLLaddDynamicLight;
    // A plug-in that lights the vertices itself but takes no hints gets no use from the flags, so
    // the work is skipped.
    if (plugin && !gApiTable.APIDLLdynamicLightHint) return;
    for (int l = 0; l < gState.lightCount; ++l) {
        // A null position stands for no known box and turns all lights on.
        if (!position) {
            gState.lightFlags[l] = 1;
            continue;
        }
        const SDynamicLight& light = gState.lights[l];
        const float* o = light.orientation;
        // Starts with all bits set and keeps those that all eight corners share. One left over
        // means the box lies wholly beyond that side, so the light cannot reach it.
        uint32_t shared = 0xFFFFFFFFu;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose the coordinates: 5 is binary 101 and takes x and z
            // from cornerB, y from cornerA.
            const float local[3] = {(corner & 1) ? cornerB[0] : cornerA[0],
                                    (corner & 2) ? cornerB[1] : cornerA[1],
                                    (corner & 4) ? cornerB[2] : cornerA[2]};
            float rel[3];
            for (int r = 0; r < 3; ++r)
                rel[r] = dot3(&rotation[3 * r], local) + position[r] - light.position[r];
            const float s = light.spread != 0 ? light.spread : 1;
            const float x = (rel[0] * o[0] + rel[1] * o[3] + rel[2] * o[6]) / (s * s);
            const float y = (rel[0] * o[1] + rel[1] * o[4] + rel[2] * o[7]) / (s * s);
            const float z = rel[0] * o[2] + rel[1] * o[5] + rel[2] * o[8];
            uint32_t code = flagsOf(x, y, z);
            if (z > light.range) code |= kMini3DClipFar;
            shared &= code;
        }
        gState.lightFlags[l] = shared == 0;
    }
    if (plugin) gApiTable.APIDLLdynamicLightHint(gState.lightFlags);
}

// --- Transform ---

void CMini3D::updateTransform() {
    // Makes the call cheap to repeat, so methods that need the matrix simply call it first.
    if (!gState.dirty) return;
    const SStackEntry& p = current();
    // Before the first camera matrix the scales are 0; 1 takes their place to avoid dividing by
    // zero.
    const float sx = gState.projectionX != 0 ? gState.projectionX : 1;
    const float sy = gState.projectionY != 0 ? gState.projectionY : 1;
    float* m = gState.view;
    for (int r = 0; r < 3; ++r) {
        // Takes the projection scales out again, since the plug-in receives them as separate
        // arguments.
        m[4 * r] = p.r[3 * r] / sx;
        m[4 * r + 1] = p.r[3 * r + 1] / sy;
        m[4 * r + 2] = p.r[3 * r + 2];
        m[4 * r + 3] = 0;
    }
    // Puts the subtraction of the origin into the matrix. With an unturned frame and origin (6, 0,
    // 0) the translation is -6, so a point at x = 6 comes to 0, as in toCamera.
    for (int c = 0; c < 3; ++c)
        m[12 + c] = -(p.origin[0] * m[c] + p.origin[1] * m[4 + c] + p.origin[2] * m[8 + c]);
    m[15] = 1;
    if (accelerated() && gApiTable.APIDLLsetTransform) gApiTable.APIDLLsetTransform(m, sx, sy);
    gState.dirty = false;
}
// Points into the state, so a later rebuild changes the values behind it; copy them to keep them.
const float* CMini3D::getTransform() {
    updateTransform();
    return gState.view;
}

// --- Lists ---

void CMini3D::polyList(const SMini3DUnlitVertex* vertices, int count, const uint16_t* indices,
                       int triangles) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    // Comes before the polygon count, the mirroring and the render mode, none of which a mask
    // uses.
    if (gState.mask) return maskList(vertices, count, indices, triangles);
    const bool done = prologue(triangles, indices, true, [&] {
        // Tries the entries in order: unlit vertices, vertices lit here with float colours, then
        // with packed colours. When none exists the list goes on to the software road.
        if (gApiTable.APIDLLpolyList) {
            gApiTable.APIDLLpolyList(vertices, count, indices, triangles, gRenderMode);
            return true;
        }
        checkCount(count);
        if (gApiTable.APIDLLpolyListL) {
            std::vector<SMini3DLitFloatVertex> lit(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                float c[4];
                lightVertex(vertices[i], c);
                // This vertex type stores blue, green, red, alpha, so the colour goes in from back
                // to front.
                lit[i] = {vertices[i].x, vertices[i].y, vertices[i].z, c[2],         c[1],
                          c[0],          c[3],          vertices[i].u, vertices[i].v};
            }
            gApiTable.APIDLLpolyListL(lit.data(), count, indices, triangles, gRenderMode);
            return true;
        }
        if (gApiTable.APIDLLpolyListD3DL) {
            std::vector<SMini3DLitVertex> lit(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                float c[4];
                lightVertex(vertices[i], c);
                const uint32_t colour =
                    byteOf(c[3]) << 24 | byteOf(c[0]) << 16 | byteOf(c[1]) << 8 | byteOf(c[2]);
                lit[i] = {vertices[i].x, vertices[i].y, vertices[i].z, 0, colour, 0,
                          vertices[i].u, vertices[i].v};
            }
            gApiTable.APIDLLpolyListD3DL(lit.data(), count, indices, triangles, gRenderMode);
            return true;
        }
        return false;
    });
    if (done) return;
    checkCount(count);
    for (int i = 0; i < count; ++i) {
        SMini3DClipVertex& v = gList[i];
        transformVertex(&vertices[i].x, v);
        float c[4];
        lightVertex(vertices[i], c);
        setClipColour(v, c[0], c[1], c[2], c[3]);
        v.u = vertices[i].u;
        v.v = vertices[i].v;
        v.fog = fogOf(v.z);
    }
    drawList(gList, count, indices, triangles);
}

void CMini3D::polyList(const SMini3DLitVertex* vertices, int count, const uint16_t* indices, int triangles) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    if (gState.mask) return maskList(vertices, count, indices, triangles);
    if (prologue(triangles, indices, true, [&] {
            if (!gApiTable.APIDLLpolyListD3DL) return false;
            gApiTable.APIDLLpolyListD3DL(vertices, count, indices, triangles, gRenderMode);
            return true;
        }))
        return;
    checkCount(count);
    for (int i = 0; i < count; ++i) {
        SMini3DClipVertex& v = gList[i];
        transformVertex(&vertices[i].x, v);
        float c[4];
        // These vertices come with their light already in the colour, so lightVertex has no part
        // here.
        unpackColour(vertices[i].color, c);
        setClipColour(v, c[0], c[1], c[2], c[3]);
        v.u = vertices[i].u;
        v.v = vertices[i].v;
        v.fog = fogOf(v.z);
    }
    drawList(gList, count, indices, triangles);
}

void CMini3D::polyList(const SMini3DLitFloatVertex* vertices, int count, const uint16_t* indices,
                       int triangles) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    if (gState.mask) return maskList(vertices, count, indices, triangles);
    gPolygonCount += triangles;
    if (gState.mirror) indices = mirrorFaces(indices, triangles);
    composeRenderMode();
    if (accelerated() && gApiTable.APIDLLpolyListL) {
        gApiTable.APIDLLpolyListL(vertices, count, indices, triangles, gRenderMode);
        return;
    }
    updateTransform();
    allocVertexList();
    checkCount(count);
    for (int i = 0; i < count; ++i) {
        SMini3DClipVertex& v = gList[i];
        transformVertex(&vertices[i].x, v);
        setClipColour(v, vertices[i].red, vertices[i].green, vertices[i].blue, vertices[i].alpha);
        v.u = vertices[i].u;
        v.v = vertices[i].v;
        v.fog = fogOf(v.z);
    }
    drawList(gList, count, indices, triangles);
}

void CMini3D::polyList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices,
                       int triangles) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    // Mirroring is off, because screen positions are final and their winding is already the one to
    // be drawn.
    if (prologue(triangles, indices, false, [&] {
            if (!gApiTable.APIDLLpolyListD3DTL) return false;
            gApiTable.APIDLLpolyListD3DTL(vertices, count, indices, triangles, gRenderMode);
            return true;
        }))
        return;
    checkCount(count);
    // Screen lists clip at the viewport's outer pixel edges (the view scales stop a pixel and a half
    // inside them), so 2D primitives reach the viewport's edge pixels.
    const float savedScale[2] = {gState.scaleX, gState.scaleY};
    // From 0 to 639 the centre is 319.5 and this scale 320, so the clip edges lie at -0.5 and
    // 639.5, the outer borders of the edge pixels.
    gState.scaleX = (gState.viewport[2] - gState.viewport[0]) / 2 + 0.5f;
    gState.scaleY = -((gState.viewport[3] - gState.viewport[1]) / 2 + 0.5f);
    drawScreenList(vertices, count, indices, triangles);
    // Put back because project uses these scales for the 3D lists that follow.
    gState.scaleX = savedScale[0];
    gState.scaleY = savedScale[1];
}

namespace {

void drawScreenList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices, int triangles) {
    uint32_t anyFlags = 0;
    for (int i = 0; i < count; ++i) {
        const SMini3DScreenVertex& s = vertices[i];
        SMini3DClipVertex& v = gList[i];
        v = {};
        v.z = s.z;
        // Runs project backwards, so that clipping can work in camera space. With scale 320,
        // centre 319.5 and depth 2, screen x 639.5 gives 320 * 2 / 320 = 2, exactly on the plane x
        // = z.
        v.x = gState.scaleX != 0 ? (s.x - gState.centreX) * s.z / gState.scaleX : 0;
        v.y = gState.scaleY != 0 ? (s.y - gState.centreY) * s.z / gState.scaleY : 0;
        // An unclipped vertex keeps the caller's value, while clipping computes 1 / z anew, so
        // callers should pass 1 / z to get the same depth both ways.
        v.rhw = s.rhw;
        v.flags = flagsOf(v.x, v.y, v.z);
        v.screenX = s.x;
        v.screenY = s.y;
        v.u = s.u;
        v.v = s.v;
        float c[4];
        unpackColour(s.color, c);
        setClipColour(v, c[0], c[1], c[2], c[3]);
        anyFlags |= v.flags;
    }
    // Scanned as one polygon, the quadrilateral has no inner edge along its diagonal.
    if (!accelerated() && count == 4 && triangles == 2 && !gState.userClip) {
        // One quadrilateral: the first triangle in order, then the vertex it does not use.
        const uint16_t* k = indices;
        // For the indices 0, 1, 2, 0, 2, 3 the first triangle leaves vertex 3, and the outline is
        // 0, 1, 2, 3. The spare vertex has to lie between the triangle's third and first for the
        // outline to be convex.
        int rest = 0;
        while (rest < 4 && (rest == k[0] || rest == k[1] || rest == k[2]))
            ++rest;
        if (k[0] < 4 && k[1] < 4 && k[2] < 4 && rest < 4) {
            const SMini3DClipVertex* quad[4] = {&gList[k[0]], &gList[k[1]], &gList[k[2]], &gList[rest]};
            if (!anyFlags) {
                drawPolygon(quad, 4);
                return;
            }
            SMini3DClipVertex out[kStageVertices];
            // May return 0; drawPolygon draws nothing with fewer than three vertices.
            const int made = clipToFrustum(quad, 4, out);
            const SMini3DClipVertex* clipped[kStageVertices];
            for (int i = 0; i < made; ++i)
                clipped[i] = &out[i];
            drawPolygon(clipped, made);
            return;
        }
    }
    drawList(gList, count, indices, triangles);
}

} // namespace

void CMini3D::polyListMultitexture(const void* vertices, int count, const uint16_t* indices, int triangles,
                                   bool lit) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    if (prologue(triangles, indices, true, [&] {
            // The vertex layout differs between the two entries, so lit must match what the
            // pointer really holds.
            const auto entry = lit ? gApiTable.APIDLLpolyListD3DL2 : gApiTable.APIDLLpolyList2;
            if (!entry) return false;
            entry(vertices, count, indices, triangles, gRenderMode);
            return true;
        }))
        return;
    FATAL("CMini3D::polyList - Software does not suport multitexture");
}

namespace {

// Dot and line lists only the plug-in draws.
void forwardPointList(PFN_APIDLLdotListD3DL entry, const void* vertices, int count) {
    CMini3D::updateTransform();
    CMini3D::composeRenderMode();
    if (accelerated() && entry) entry(vertices, count, gRenderMode);
}

} // namespace

void CMini3D::dotList(const SMini3DLitVertex* vertices, int count) {
    forwardPointList(gApiTable.APIDLLdotListD3DL, vertices, count);
}
void CMini3D::dotList(const SMini3DScreenVertex* vertices, int count) {
    forwardPointList(gApiTable.APIDLLdotListD3DTL, vertices, count);
}
void CMini3D::lineList(const SMini3DLitVertex* vertices, int count) {
    forwardPointList(gApiTable.APIDLLlineListD3DL, vertices, count);
}
void CMini3D::lineList(const SMini3DScreenVertex* vertices, int count) {
    forwardPointList(gApiTable.APIDLLlineListD3DTL, vertices, count);
}

const uint16_t* CMini3D::mirrorFaces(const uint16_t* indices, int triangles) {
    if (triangles > kMini3DMaxMirrorTriangles) FATAL("CMini3D::mirrorFaces - Too many of them!!!");
    // Turns (0, 1, 2) into (2, 1, 0). The reversed winding lets the faces of a mirrored model pass
    // frontFacing.
    for (int t = 0; t < triangles; ++t) {
        gMirror[3 * t] = indices[3 * t + 2];
        gMirror[3 * t + 1] = indices[3 * t + 1];
        gMirror[3 * t + 2] = indices[3 * t];
    }
    return gMirror;
}
void CMini3D::setMirrorFaces(int on) {
    gState.mirror = on != 0;
}

// --- User clip plane ---

void CMini3D::setUserClipPlane(float a, float b, float c, float d) {
    // Keeps the side where ax + by + cz + d is above zero, in world coordinates. The normal need
    // not have length 1, because only signs and ratios of the distances are used.
    gState.plane[0] = a;
    gState.plane[1] = b;
    gState.plane[2] = c;
    gState.plane[3] = d;
}
// Affects lists that reach drawList; one handed whole to the plug-in is not cut here.
void CMini3D::enableUserClip() {
    gState.userClip = true;
}
void CMini3D::disableUserClip() {
    gState.userClip = false;
}

// --- Mask mode ---

void CMini3D::beginMask(int width, int height, uint32_t* buffer, int flag) {
    // With unusable arguments the mode stays off, and the following lists draw to the screen as
    // usual.
    if (!buffer || width <= 0 || height <= 0 || height > kMini3DMaxMaskRows) return;
    gState.mask = flag ? 2 : 1;
    // endMask does not bring the old viewport back, so the caller has to set it again afterwards.
    gState.viewport[0] = gState.viewport[1] = 0;
    gState.viewport[2] = static_cast<float>(width - 1);
    gState.viewport[3] = static_cast<float>(height - 1);
    rebuildViewport();
    gState.dirty = true;
    gMaskRows = height;
    gMaskWidth = width;
    gMaskBuffer = buffer;
    // Points the frame buffer's rows into the mask, which needs width times height entries. Calls
    // must not nest: a second one would save the mask's rows as the originals.
    for (int i = 0; i < height; ++i) {
        gSavedRows[i] = FrameBuffer.rows[i];
        FrameBuffer.rows[i] = reinterpret_cast<uint8_t*>(buffer + static_cast<size_t>(i) * width);
    }
}
void CMini3D::endMask() {
    // Makes an endMask without a running mask harmless, also after a refused beginMask.
    if (!gState.mask) return;
    gState.mask = 0;
    for (int i = 0; i < gMaskRows; ++i)
        FrameBuffer.rows[i] = gSavedRows[i];
    gMaskRows = 0;
    gMaskBuffer = nullptr;
}

// --- Point utilities ---

uint32_t CMini3D::clipCodes(const float point[3]) {
    updateTransform();
    float c[3];
    toCamera(point, c);
    return flagsOf(c[0], c[1], c[2]);
}
uint32_t CMini3D::clipCodesNearFar(const float point[3]) {
    updateTransform();
    float c[3];
    toCamera(point, c);
    // The behind bit is decided anew against the near value instead of zero. The negated
    // comparison counts a NaN depth as behind.
    uint32_t flags = flagsOf(c[0], c[1], c[2]) & ~kMini3DClipBehind;
    if (!(c[2] > gState.nearValue)) flags |= kMini3DClipBehind;
    // The far limit is the end of the fog, not farValue.
    if (c[2] >= gState.fogEnd) flags |= kMini3DClipFar;
    return flags;
}
uint32_t CMini3D::isBehind(const float point[3]) {
    return depthOf(point) <= 0 ? kMini3DClipBehind : 0;
}
float CMini3D::depthOf(const float point[3]) {
    updateTransform();
    float c[3];
    toCamera(point, c);
    return c[2];
}
float CMini3D::projectedSize(float size, const float* point) {
    float z;
    if (point) {
        z = depthOf(point);
    } else {
        const SStackEntry& e = current();
        z = e.origin[0] * e.r[2] + e.origin[1] * e.r[5] + e.origin[2] * e.r[8];
    }
    // Size 10 at depth 100 with a field of view of 1 gives 10 / 100 * 240 = 24.
    if (z >= 1.0f) return size / z * 240 * gState.fieldOfView;
    // Anything nearer than 1, points behind the camera included, counts as the viewport's full
    // height.
    return gState.viewport[3] - gState.viewport[1];
}
int CMini3D::isSphereVisible(const float centre[3], float radius) {
    updateTransform();
    float c[3];
    toCamera(centre, c);
    // The margin that widens each plane test: radius 3 with a field of view of 1 gives about 4. A
    // sphere that just touches a plane counts as visible.
    const float v = radius * 1.333f * gState.fieldOfView;
    return c[2] + v >= 0 && c[2] - v <= gState.fogEnd && c[0] - v <= c[2] && c[0] + v >= -c[2] &&
           c[1] - v <= c[2] && c[1] + v >= -c[2];
}
void CMini3D::rotateToView(const float vector[3], float out[3]) {
    updateTransform();
    // Leaves out the translation row, so this is for directions, not points. The view matrix has
    // no projection scales, so a plain rotation keeps the vector's length.
    const float* m = gState.view;
    for (int c = 0; c < 3; ++c)
        out[c] = vector[0] * m[c] + vector[1] * m[4 + c] + vector[2] * m[8 + c];
}
void CMini3D::rotateToWorld(const float vector[3], float out[3]) {
    // Reverses the camera matrix with its projection scales, so the vector has to be in the scaled
    // space that toCamera produces. Pushed entries are not undone.
    const float* m = gState.inverseView;
    for (int r = 0; r < 3; ++r)
        out[r] = vector[0] * m[r] + vector[1] * m[3 + r] + vector[2] * m[6 + r];
}
void CMini3D::unproject(float screenX, float screenY, float out[3]) {
    // Depth 1 picks one point on the ray through the pixel; subtract the camera position to get
    // the ray's direction.
    const float screen[3] = {screenX, screenY, 1.0f};
    unprojectWithDepth(screen, out);
}
void CMini3D::unprojectWithDepth(const float screen[3], float out[3]) {
    const float z = screen[2];
    SMini3DClipVertex v{};
    // The reverse of project for a known depth. A viewport without extent on an axis gives 0 there
    // and no division by zero.
    v.x = gState.scaleX != 0 ? (screen[0] - gState.centreX) * z / gState.scaleX : 0;
    v.y = gState.scaleY != 0 ? (screen[1] - gState.centreY) * z / gState.scaleY : 0;
    v.z = z;
    toWorld(v, out);
}

// --- 2D primitives ---

void CMini3D::setColor(uint32_t rgb) {
    gState.red = static_cast<float>(rgb >> 16 & 0xFF) / 255.0f;
    gState.green = static_cast<float>(rgb >> 8 & 0xFF) / 255.0f;
    gState.blue = static_cast<float>(rgb & 0xFF) / 255.0f;
    // The top byte of the argument is dropped and the current opacity takes its place.
    gState.colour = (rgb & 0xFFFFFFu) | byteOf(gState.opacity) << 24;
}
void CMini3D::setColorRGB(float r, float g, float b) {
    gState.red = r;
    gState.green = g;
    gState.blue = b;
    gState.colour = byteOf(gState.opacity) << 24 | byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b);
}
// Alpha comes first among the parameters, and the opacity changes along with the colour.
void CMini3D::setColorRGBA(float a, float r, float g, float b) {
    gState.red = r;
    gState.green = g;
    gState.blue = b;
    if (a != gState.opacity) {
        gState.opacity = a;
        forwardLightConstants();
    }
    gState.colour = byteOf(a) << 24 | byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b);
}
void CMini3D::setColorARGB(uint32_t argb) {
    gState.red = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
    gState.green = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
    gState.blue = static_cast<float>(argb & 0xFF) / 255.0f;
    const float alpha = static_cast<float>(argb >> 24) / 255.0f;
    // The plug-in hears of the opacity only when it really changes.
    if (alpha != gState.opacity) {
        gState.opacity = alpha;
        forwardLightConstants();
    }
    gState.colour = argb;
}
uint32_t CMini3D::getColor() {
    return gState.colour;
}
void CMini3D::getColorRGBA(float* a, float* r, float* g, float* b) {
    if (a) *a = gState.opacity;
    if (r) *r = gState.red;
    if (g) *g = gState.green;
    if (b) *b = gState.blue;
}

float CMini3D::next2DDepth() {
    gState.depth2D -= 0.01f;
    // With a near value of 1.0 this floor is reached after about 200 primitives; the later ones of
    // the frame share that depth.
    if (gState.depth2D < gState.nearValue) gState.depth2D = gState.nearValue;
    return gState.depth2D;
}

void CMini3D::fillRect(int x0, int y0, int x1, int y1) {
    const float* vp = gState.viewport;
    // The corners are inclusive pixels, cut to the viewport; a rectangle wholly outside ends up
    // with x1 < x0 or y1 < y0 and is not drawn.
    if (static_cast<float>(x0) < vp[0]) x0 = static_cast<int>(vp[0]);
    if (static_cast<float>(x1) > vp[2]) x1 = static_cast<int>(vp[2]);
    if (x1 < x0) return;
    if (static_cast<float>(y0) < vp[1]) y0 = static_cast<int>(vp[1]);
    if (static_cast<float>(y1) > vp[3]) y1 = static_cast<int>(vp[3]);
    if (y1 < y0) return;
    if (!gPrimitives) init();
    const float z = next2DDepth();
    const float w = 1.0f / z;
    // Half a pixel outwards on each side makes the inclusive corners come out right: columns 2 to
    // 4 become 1.5 to 4.5, which round up to 2 and 5, so 2, 3 and 4 are filled.
    const float left = static_cast<float>(x0) - 0.5f, right = static_cast<float>(x1) + 0.5f;
    const float top = static_cast<float>(y0) - 0.5f, bottom = static_cast<float>(y1) + 0.5f;
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
        gPrimitives[i] = {xs[i], ys[i], z, w, gState.colour, 0, 0.5f, 0.5f};
    static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    selectWhiteTexture();
    const uint32_t base = gState.renderModeBase;
    // Without base bits the rectangle neither tests nor writes depth. The caller's mode is put
    // back after the list.
    gState.renderModeBase = 0;
    polyList(gPrimitives, 4, kQuad, 2);
    gState.renderModeBase = base;
}

void CMini3D::drawPixel(int x, int y) {
    fillRect(x, y, x, y);
}
void CMini3D::drawHLine(int x0, int y, int x1) {
    fillRect(x0, y, x1, y);
}
// Two columns wide, x and x + 1.
void CMini3D::drawVLine(int x, int y0, int y1) {
    fillRect(x, y0, x + 1, y1);
}
void CMini3D::drawRect(int x0, int y0, int x1, int y1) {
    drawHLine(x0, y0, x1);
    drawHLine(x0, y1, x1);
    drawVLine(x0, y0, y1);
    drawVLine(x1, y0, y1);
}
void CMini3D::drawLine(int x0, int y0, int x1, int y1) {
    // Takes a depth step of its own, as fillRect does, and gives both ends the same depth.
    const float z = next2DDepth();
    const SMini3DScreenVertex line[2] = {
        {static_cast<float>(x0), static_cast<float>(y0), z, 1 / z, gState.colour, 0, 0.5f, 0.5f},
        {static_cast<float>(x1), static_cast<float>(y1), z, 1 / z, gState.colour, 0, 0.5f, 0.5f},
    };
    lineList(line, 2);
}
