/*
 * Reflects a camera in the plane of a quad and cuts polygons down to what is seen through that
 * quad. setup, run after setCorners, builds the reflection, hands the reflected camera to the
 * renderer and derives five planes in that camera's view space. clipPolygon cuts a polygon by each
 * plane in turn and leaves the result in `clipped` and the scratch slots, where the drawing and
 * visibility calls find it, so each successful clip replaces the last. The planes fit only the
 * camera of the latest setup.
 */
#include "core/light/mirror.h"

#include <cmath>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"

namespace {

CVector g_scratch[2][32];

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVector cross(const CVector& a, const CVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector stays zero, which avoids a division by zero. planeThrough then gives an all-zero
// plane, for which side is 0 everywhere, so clipping against it removes nothing.
CVector normalised(const CVector& v) {
    const float l = v.length();
    return l > 0.0f ? v * (1.0f / l) : CVector(0.0f, 0.0f, 0.0f);
}

// The plane through three points: normal (p2 - p1) x (p3 - p2), normalised; d = -(n . p1).
SClipPlane planeThrough(const CVector& p1, const CVector& p2, const CVector& p3) {
    const CVector n = normalised(cross(p2 - p1, p3 - p2));
    SClipPlane p;
    p.a = n.x, p.b = n.y, p.c = n.z, p.d = -dot(n, p1);
    return p;
}

float side(const SClipPlane& p, const CVector& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Solves side(p + d * t) = 0 for t: with side(p) = -1 and side(q) = 3 the denominator is 4 and t
// is 0.25, a quarter of the way from p to q.
CVector crossing(const SClipPlane& pl, const CVector& p, const CVector& q) {
    const CVector d = q - p;
    const float denominator = pl.a * d.x + pl.b * d.y + pl.c * d.z;
    if (denominator == 0.0f) FATAL("Bad clip!");
    return p + d * (-side(pl, p) / denominator);
}

int32_t roundTo(float v) {
    return static_cast<int32_t>(std::lround(v));
}

} // namespace

SMirror::SMirror() {
    xformSetIdentity(reflection);
    reflectedPosition = CVector(0.0f, 0.0f, 0.0f);
    reflectedMatrix = CMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (auto& c : corners)
        c = CVector(0.0f, 0.0f, 0.0f);
    for (auto& p : planes)
        p.a = p.b = p.c = p.d = 0.0f;
    std::memset(&clipped, 0, sizeof clipped);
}

void SMirror::setCorners(const CVector& c0, const CVector& c1, const CVector& c2, const CVector& c3) {
    corners[0] = c0, corners[1] = c1, corners[2] = c2, corners[3] = c3;
}

void SMirror::setup(const CVector& e, const CVector& angles, float fieldOfView) {
    // p - 2 ((p - c0) . n) n: the reflection through the quad's plane (identity for a degenerate quad).
    const CVector n = normalised(cross(corners[1] - corners[0], corners[2] - corners[1]));
    const float nv[3] = {n.x, n.y, n.z};
    // Multiplied out, the formula is the matrix I - 2 n n^T plus the offset 2 (c0 . n) n. For the
    // plane z = 5 with n = (0, 0, 1), k is 10 and a point at z = 3 goes to -3 + 10 = 7.
    const float k = 2.0f * dot(corners[0], n);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            reflection.r(r, c) = (r == c ? 1.0f : 0.0f) - 2.0f * nv[r] * nv[c];
        reflection.t(r) = k * nv[r];
    }
    reflectedPosition = transformPoint(e, reflection);
    reflectedFieldOfView = fieldOfView;
    CMatrix m;
    m.fromEulerAngles(angles);
    // The camera's axes are the matrix columns. Each is reflected as the difference of two
    // reflected points, which cancels the offset; the reflected basis has the opposite handedness.
    for (int c = 0; c < 3; ++c) {
        const CVector axis(m.m[c], m.m[3 + c], m.m[6 + c]);
        const CVector r = transformPoint(e + axis, reflection) - reflectedPosition;
        reflectedMatrix.m[c] = r.x, reflectedMatrix.m[3 + c] = r.y, reflectedMatrix.m[6 + c] = r.z;
    }
    // Has to precede the use of gFixedView below, so that the planes are built with the reflected
    // camera's rotation.
    applyCamera();
    // The reflected view: translate by -reflected eye, then the renderer's rotation / 65536 (as vertices).
    const int32_t* v = gFixedView.v;
    auto view = [&](const CVector& p) {
        const CVector d = p - reflectedPosition;
        const float dv[3] = {d.x, d.y, d.z};
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = (v[i] * dv[0] + v[3 + i] * dv[1] + v[6 + i] * dv[2]) / 65536.0f;
        return CVector(out[0], out[1], out[2]);
    };
    CVector c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = view(corners[i]);
    // The eye becomes the origin of view space, so the four side planes pass through the origin.
    // The corner order fixes the sign of all five normals: when (c0 x c1) . c2 is negative, the
    // kept part is the pyramid from the eye through the quad, beyond the quad's own plane.
    const CVector eye = view(reflectedPosition);
    planes[0] = planeThrough(c[0], c[1], c[2]);
    planes[1] = planeThrough(eye, c[0], c[1]);
    planes[2] = planeThrough(eye, c[1], c[2]);
    planes[3] = planeThrough(eye, c[2], c[3]);
    planes[4] = planeThrough(eye, c[3], c[0]);
}

void SMirror::applyCamera() {
    gRenderer->setCameraPosition(reflectedPosition);
    gRenderer->setFieldOfView(reflectedFieldOfView);
    gRenderer->setCameraMatrix(reflectedMatrix);
}

// The slots must already hold view-space x, y and z for the reflected camera. A false return
// leaves `clipped` as an earlier polygon filled it.
bool SMirror::clipPolygon(const SPolyRecord* poly) {
    const int count = poly->count;
    if (count < 3 || count > kMirrorMaxSourceVertices) return false;
    const int32_t* indices = poly->indices();
    int n = count;
    for (int i = 0; i < count; ++i) {
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return false;
        const SRenderVertex& v = gRenderVertices[indices[i]];
        g_scratch[0][i] = CVector(v.x / 256.0f, v.y / 256.0f, v.z / 256.0f);
    }
    int from = 0;
    for (const SClipPlane& plane : planes) {
        const CVector* in = g_scratch[from];
        CVector* out = g_scratch[from ^ 1];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const CVector& a = in[i];
            const CVector& b = in[(i + 1) % n];
            // A vertex on the plane counts as kept. A triangle with A and B kept and C outside
            // becomes A, B, the crossing on BC and the crossing on AC: four vertices.
            const bool keepA = side(plane, a) <= 0.0f, keepB = side(plane, b) <= 0.0f;
            if (keepA) out[m++] = a;
            if (keepA && !keepB) out[m++] = crossing(plane, a, b);
            // The kept end goes first here too, so two polygons that run a shared edge in opposite
            // directions get the same crossing point.
            if (!keepA && keepB) out[m++] = crossing(plane, b, a);
        }
        n = m;
        from ^= 1;
        if (n < 3) return false;
    }
    std::memcpy(&clipped.prefix, static_cast<const SPolyPrefix*>(poly), sizeof clipped.prefix);
    clipped.prefix.count = n;
    for (int i = 0; i < n; ++i) {
        const int slot = kMirrorScratchSlot + i;
        SRenderVertex& v = gRenderVertices[slot];
        const CVector& p = g_scratch[from][i];
        v.x = roundTo(p.x * 256.0f), v.y = roundTo(p.y * 256.0f), v.z = roundTo(p.z * 256.0f);
        v.inverseZ = v.screenX = v.screenY = 0;
        projectVertex(slot);
        clipped.index[i] = slot;
    }
    return true;
}

int SMirror::drawFlatPoly(const SPolyRecord* poly) {
    return clipPolygon(poly) ? gRenderer->flatPoly(clippedPolygon()) : 0;
}

void SMirror::drawPolygonList(const uint16_t* lists, int count, int stride, int32_t mode) {
    if (stride < 1) return;
    struct {
        SPolyPrefix prefix;
        int32_t index[kMirrorMaxSourceVertices];
    } poly{};
    for (int i = 0; i < count; ++i) {
        const uint16_t* list = lists + static_cast<int64_t>(i) * stride;
        int n = 0;
        // Counting stops at 28, one past the limit, so a longer list is recognised and skipped
        // below instead of being cut short.
        while (n < stride && list[n] != 0xFFFF && n < kMirrorMaxSourceVertices + 1)
            ++n;
        if (n > kMirrorMaxSourceVertices) continue;
        poly.prefix.count = n;
        for (int k = 0; k < n; ++k)
            poly.index[k] = list[k];
        if (!clipPolygon(reinterpret_cast<const SPolyRecord*>(&poly))) continue;
        // The highest scratch slot, 19968 + 31 = 19999, fits 16 bits. The stride passed is the
        // list's own length, so it needs no 0xFFFF end mark.
        uint16_t clippedList[32];
        for (int k = 0; k < clipped.prefix.count; ++k)
            clippedList[k] = static_cast<uint16_t>(clipped.index[k]);
        gRenderer->drawIndexedPolygons(clippedList, 1, clipped.prefix.count, mode);
    }
}

void SMirror::drawFlatFace(const SFaceRecord* face) {
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } poly{};
    std::memcpy(&poly.prefix, static_cast<const SPolyPrefix*>(face), sizeof poly.prefix);
    if (poly.prefix.count > 4) poly.prefix.count = 4;
    for (int i = 0; i < poly.prefix.count && i < 4; ++i)
        poly.index[i] = face->vertices()[i].index;
    drawFlatPoly(reinterpret_cast<const SPolyRecord*>(&poly));
}

bool SMirror::isPolyVisible(const SPolyRecord* poly) {
    return clipPolygon(poly) && gRenderer->isFaceVisible(clippedPolygon());
}

void SMirror::maskZBuffer() {
    struct {
        SPolyPrefix prefix;
        SFaceVertex vertex[4];
    } face{{0, 4, {0, 0, 0}, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    for (int i = 0; i < 4; ++i) {
        int32_t p[3];
        corners[i].toFixed(p);
        SRenderVertex& v = gRenderVertices[i];
        transformWorldPoint(&v, p);
        // Scaling all three coordinates keeps x / z and y / z, hence the screen position; only the
        // inverse depth has to follow. x = 200, z = 400 becomes 3200 and 6400, still a ratio of
        // 0.5.
        v.x *= 16, v.y *= 16, v.z *= 16;
        v.inverseZ /= 16;
    }
    gRenderer->depthFace(reinterpret_cast<const SFaceRecord*>(&face));
}

// Tests the quad with the camera that is current at the call, overwrites vertex slots 0 to 3 and
// leaves screen-space culling off.
bool SMirror::isVisible() {
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } quad{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
    for (int i = 0; i < 4; ++i) {
        int32_t p[3];
        corners[i].toFixed(p);
        transformWorldPoint(&gRenderVertices[i], p);
    }
    gRenderer->setScreenSpaceCulling(1);
    const bool visible = gRenderer->isFaceVisible(reinterpret_cast<const SPolyRecord*>(&quad));
    gRenderer->setScreenSpaceCulling(0);
    return visible;
}

void SMirror::reflectPoint(const int32_t p[3], int32_t out[3]) const {
    const CVector r = transformPoint(CVector(p[0] / 256.0f, p[1] / 256.0f, p[2] / 256.0f), reflection);
    out[0] = roundTo(r.x * 256.0f), out[1] = roundTo(r.y * 256.0f), out[2] = roundTo(r.z * 256.0f);
}

void SMirror::reflectNormal(const int32_t p[3], const int32_t n[3], int32_t out[3]) const {
    // reflection(P + n) - reflection(P) is the rotation part alone; the point drops out.
    (void)p;
    const CVector r = xformRotate(reflection, CVector(n[0] / 65536.0f, n[1] / 65536.0f, n[2] / 65536.0f));
    out[0] = roundTo(r.x * 65536.0f), out[1] = roundTo(r.y * 65536.0f), out[2] = roundTo(r.z * 65536.0f);
}
