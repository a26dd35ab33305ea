/*
 * Keeps the fixed-point camera and turns points into camera coordinates, clip codes and window
 * positions. setCameraAngles builds the matrix in gFixedView.v from table sines, the clip window,
 * the frame size and the zoom. The push calls carry the eye and matrix into an object's frame and
 * the matching pops bring them back; the transform calls then read whatever is current. Everything
 * lives in globals, and initSinCosTables has to run before the first angle is used, as the tables
 * hold zeros until then.
 */
#include "engine/fixed/fixed_view.h"

#include "core/base/fatal.h"
#include "engine/fixed/clipper.h"

#include <cmath>
#include <initializer_list>

void (*gViewFrameSize)(int32_t* width, int32_t* height) = nullptr;

// Starts with 1.0 (65536) on the diagonals, at elements 0, 4 and 8, so matrix and inverse are
// usable before the first build.
SFixedView gFixedView = [] {
    SFixedView view{};
    for (int i = 0; i < 3; ++i)
        view.v[i * 4] = view.savedV[i * 4] = view.inverseV[i * 4] = 65536;
    view.zoom = 65536;
    return view;
}();

namespace {

// One entry more than the 256 steps of a turn, because tableLookup reads entry i + 1 even for i =
// 255.
int32_t gSinTable[257];
int32_t gCosTable[257];

int32_t wrap32(int64_t value) {
    return (int32_t)(uint32_t)value;
}

// fm on a 64-bit operand, wrapped to 32 bits like fm.
int32_t fm64(int32_t a, int64_t b) {
    return wrap32((a * b) >> 16);
}

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t truncToInt32(double value) {
    // NaN is the one value that differs from itself.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}

// A full turn is 65536. The high byte picks the entry and the low byte blends toward the next:
// 16384 gives entry 64, a quarter turn, whose sine is 65536. The masks make negative angles and
// those past a full turn wrap around.
int32_t tableLookup(const int32_t* table, int angle) {
    int i = (angle >> 8) & 255, f = angle & 255;
    return table[i] + ((table[i + 1] - table[i]) * f) / 256;
}

SRenderVertex* vertexAt(int slot) {
    if (slot < 0 || slot >= GLOBAL_VERTEX_COUNT) return nullptr;
    return &gRenderVertices[slot];
}

} // namespace

void initSinCosTables() {
    for (int i = 0; i <= 256; ++i) {
        gSinTable[i] = (int32_t)(65536.0 * std::sin(i * 3.141592653589793 / 128.0));
        gCosTable[i] = (int32_t)(65536.0 * std::cos(i * 3.141592653589793 / 128.0));
    }
    // Repeating the first entry makes the end of a turn meet its start exactly.
    gSinTable[256] = gSinTable[0];
    gCosTable[256] = gCosTable[0];
}

void freeSinCosTables() {}

int32_t fixedSin(int angle) {
    return tableLookup(gSinTable, angle);
}
int32_t fixedCos(int angle) {
    return tableLookup(gCosTable, angle);
}

// Changes cameraPos only. worldToCamera and transformObjectPoint take the eye from t, which stays
// as it was.
void setCameraPosition(int32_t x, int32_t y, int32_t z) {
    gFixedView.cameraPos[0] = x;
    gFixedView.cameraPos[1] = y;
    gFixedView.cameraPos[2] = z;
}

void getCameraPosition(int32_t out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = gFixedView.cameraPos[i];
}

void setCameraAngles(int a, int b, int c) {
    gFixedView.cameraAngles[0] = a;
    gFixedView.cameraAngles[1] = b;
    gFixedView.cameraAngles[2] = c;
    buildViewMatrix(a, b, c);
}

void getCameraAngles(int32_t out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = gFixedView.cameraAngles[i];
}

// With the other two angles at 0, a turns about x, b about z and c about y; all three at 0 give
// the identity. Every product is cut back to 16.16 by fm before the next one.
void fixedRotation(int a, int b, int c, int32_t r[9]) {
    const int32_t sa = fixedSin(a), ca = fixedCos(a);
    const int32_t sb = fixedSin(b), cb = fixedCos(b);
    const int32_t sc = fixedSin(c), cc = fixedCos(c);
    r[0] = fm(cb, cc) + fm(fm(sb, sa), sc);
    r[1] = fm(sb, -cc) + fm(fm(cb, sa), sc);
    r[2] = fm(ca, sc);
    r[3] = fm(ca, sb);
    r[4] = fm(ca, cb);
    r[5] = -sa;
    r[6] = fm(cb, -sc) + fm(fm(sb, sa), cc);
    r[7] = fm(sc, sb) + fm(fm(cb, sa), cc);
    r[8] = fm(ca, cc);
}

// Uses the clip window, frame size and zoom as they are at the time of the call, so a change to
// one of them shows only after another build. The result replaces v, including any object
// transform in it.
void buildViewMatrix(int a, int b, int c) {
    SFixedView& fv = gFixedView;
    int32_t* v = fv.v;
    fixedRotation(a, b, c, v);
    const SClipWindow& window = ClipWindow;
    int32_t frameWidth = 0, frameHeight = 0;
    if (gViewFrameSize) gViewFrameSize(&frameWidth, &frameHeight);
    const int64_t width = frameWidth, height = frameHeight;
    // A zero divisor (no window set up yet) leaves that scaling out rather than faulting.
    if (window.xScale != 0 && height != 0) {
        // yScale has the opposite sign of xScale, so the minus makes f positive. A 640 by 480
        // frame with the window 0..639 by 0..479 gives f = 49100, about 0.75, which scales the x
        // column (elements 0, 3 and 6).
        int64_t f = -((65536 * (int64_t)window.yScale) / window.xScale);
        f = (width * f * 3) / (4 * height);
        for (int i : {0, 3, 6})
            v[i] = fm(v[i], wrap32(f));
    }
    if (width != 0 && height != 0 && fv.zoom != 0) {
        int64_t h = (640 * (int64_t)(window.right - window.left)) / width;
        int64_t vert = (480 * (int64_t)(window.bottom - window.top)) / height;
        if (vert != 0) {
            // For the same full window h is 639 and vert 479, so g is 65570, nearly 1.0. Dividing
            // by zoom means that a zoom of 32768 doubles x and y while the depth column stays
            // unchanged.
            int64_t g = ((3 * h) * 65536) / vert / 4;
            for (int i : {0, 1, 3, 4, 6, 7})
                v[i] = wrap32(((int64_t)v[i] * g) / fv.zoom);
        }
    }
    updateInverseViewMatrix();
}

void updateInverseViewMatrix() {
    SFixedView& fv = gFixedView;
    double a[9];
    for (int i = 0; i < 9; ++i) {
        // savedV is refreshed even when the determinant is 0, so it can then belong to a newer
        // view than inverseV.
        fv.savedV[i] = fv.v[i];
        a[i] = fv.v[i] / 65536.0;
    }
    // The cofactors are laid out already transposed, so dividing them by the determinant gives the
    // inverse directly.
    double cof[9] = {
        a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
        a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
        a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
    };
    double det = a[0] * cof[0] + a[1] * cof[3] + a[2] * cof[6];
    // A degenerate view (zero zoom scaling, say) keeps the last good inverse.
    if (det == 0.0) return;
    for (int i = 0; i < 9; ++i)
        fv.inverseV[i] = truncToInt32(cof[i] / det * 65536.0);
}

// Output i uses column i of the matrix, on the offset from t. Each product is shifted before the
// sum, while transformOffset sums first and shifts once, so the two can differ in the lowest bits.
void worldToCamera(const int32_t p[3], int32_t out[3]) {
    const SFixedView& fv = gFixedView;
    int64_t d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = (int64_t)p[k] - fv.t[k];
    for (int i = 0; i < 3; ++i) {
        int64_t sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += fm64(fv.v[k * 3 + i], d[k]);
        out[i] = wrap32(sum);
    }
}

int32_t cameraDepth(const int32_t p[3]) {
    int32_t out[3];
    worldToCamera(p, out);
    return out[2];
}

// screenX holds either a position or the clip codes, so test for the codes before using it. A
// point at z <= 0 reports only "behind" here, whereas transformOffset adds the side codes as well.
uint32_t projectCameraVertex(SRenderVertex& v) {
    const int64_t x = v.x, y = v.y, z = v.z;
    if (z <= 0) {
        v.screenX = (int32_t)(kClipOutside | kClipBehind);
        return kClipOutside | kClipBehind;
    }
    uint32_t codes = 0;
    if (x > z) codes |= kClipRight;
    if (x < -z) codes |= kClipLeft;
    if (y > z) codes |= kClipBottom;
    if (y < -z) codes |= kClipTop;
    if (codes) {
        v.screenX = (int32_t)(kClipOutside | codes);
        return kClipOutside | codes;
    }
    projectVertexUnclipped(v);
    return 0;
}

void projectVertexUnclipped(SRenderVertex& v) {
    const SClipWindow& window = ClipWindow;
    if (v.z == 0) return; // nothing to divide by; the clipped path never gets here with z = 0
    v.inverseZ = 0x7FFFFFFF / v.z;
    // Multiplying before dividing keeps the fraction. With edges 0 and 639, x = z lands at 319 +
    // 320 = 639 and x = -z at 1.
    v.screenX = wrap32((int64_t)v.x * window.xScale / v.z + window.xCentre);
    v.screenY = wrap32((int64_t)v.y * window.yScale / v.z + window.yCentre);
}

// A slot outside the table counts as a point behind the viewer, so callers need no separate error
// path.
uint32_t projectVertex(int slot) {
    SRenderVertex* v = vertexAt(slot);
    return v ? projectCameraVertex(*v) : kClipOutside | kClipBehind;
}

void projectVertexUnclipped(int slot) {
    if (SRenderVertex* v = vertexAt(slot)) projectVertexUnclipped(*v);
}

uint32_t projectPointToVertex(int slot, const int32_t p[3]) {
    SRenderVertex* v = vertexAt(slot);
    if (!v) return kClipOutside | kClipBehind;
    return transformObjectPoint(v, p);
}

namespace {

// Stores t, e and v but not objectAngles, which therefore keeps the last pushed angles after a
// pop.
void saveMatrixSlot() {
    SFixedView& fv = gFixedView;
    SFixedMatrixSlot& slot = fv.matrixStack[fv.matrixDepth];
    for (int i = 0; i < 3; ++i)
        slot.t[i] = fv.t[i], slot.e[i] = fv.e[i];
    for (int i = 0; i < 9; ++i)
        slot.v[i] = fv.v[i];
}

} // namespace

// Enters the frame of an object at p turned by the given angles: the eye moves by -p, then eye, e
// and matrix are multiplied by the transposed rotation. Points given in the object's own
// coordinates can then go straight to transformObjectPoint. With all angles 0 the shift alone is
// enough, which also avoids rounding in the matrix.
void pushObjectTransform(int a, int b, int c, int32_t px, int32_t py, int32_t pz) {
    SFixedView& fv = gFixedView;
    saveMatrixSlot();
    fv.objectAngles[0] = a;
    fv.objectAngles[1] = b;
    fv.objectAngles[2] = c;
    const int32_t p[3] = {px, py, pz};
    if (a == 0 && b == 0 && c == 0) {
        for (int i = 0; i < 3; ++i)
            fv.t[i] = wrap32((int64_t)fv.t[i] - p[i]);
    } else {
        // O = R transposed: O(i, k) = R(k, i).
        int32_t r[9];
        fixedRotation(a, b, c, r);
        // Collected in locals, because each new row still needs all three old ones.
        int32_t t[3], e[3], v[9];
        for (int i = 0; i < 3; ++i) {
            int64_t st = 0, se = 0;
            for (int k = 0; k < 3; ++k) {
                st += fm64(r[k * 3 + i], (int64_t)fv.t[k] - p[k]);
                se += fm(r[k * 3 + i], fv.e[k]);
            }
            t[i] = wrap32(st);
            e[i] = wrap32(se);
            for (int j = 0; j < 3; ++j) {
                int64_t sv = 0;
                for (int k = 0; k < 3; ++k)
                    sv += fm(r[k * 3 + i], fv.v[k * 3 + j]);
                v[i * 3 + j] = wrap32(sv);
            }
        }
        for (int i = 0; i < 3; ++i)
            fv.t[i] = t[i], fv.e[i] = e[i];
        for (int i = 0; i < 9; ++i)
            fv.v[i] = v[i];
    }
    // The depth may reach kMatrixStackSize - 1 at most, because a push writes the slot at the
    // current depth before it makes this check.
    if (++fv.matrixDepth > kMatrixStackSize - 1) FATAL("Matrix unbalance");
}

void pushMatrix() {
    saveMatrixSlot();
    if (++gFixedView.matrixDepth > kMatrixStackSize - 1) FATAL("Matrix unbalance");
}

void popMatrix() {
    SFixedView& fv = gFixedView;
    if (fv.matrixDepth - 1 < 0) FATAL("Matrix unbalance2");
    const SFixedMatrixSlot& slot = fv.matrixStack[--fv.matrixDepth];
    for (int i = 0; i < 3; ++i)
        fv.t[i] = slot.t[i], fv.e[i] = slot.e[i];
    for (int i = 0; i < 9; ++i)
        fv.v[i] = slot.v[i];
}

// Saves only t, so it must be paired with popTranslation. popMatrix would also load the e and v
// that some earlier push left in this slot.
void pushTranslation(int32_t x, int32_t y, int32_t z) {
    SFixedView& fv = gFixedView;
    SFixedMatrixSlot& slot = fv.matrixStack[fv.matrixDepth];
    for (int i = 0; i < 3; ++i)
        slot.t[i] = fv.t[i];
    fv.t[0] = wrap32((int64_t)fv.t[0] - x);
    fv.t[1] = wrap32((int64_t)fv.t[1] - y);
    fv.t[2] = wrap32((int64_t)fv.t[2] - z);
    if (++fv.matrixDepth > kMatrixStackSize - 1) FATAL("Matrix unbalance3");
}

void popTranslation() {
    SFixedView& fv = gFixedView;
    if (fv.matrixDepth - 1 < 0) FATAL("Matrix unbalance4");
    const SFixedMatrixSlot& slot = fv.matrixStack[--fv.matrixDepth];
    for (int i = 0; i < 3; ++i)
        fv.t[i] = slot.t[i];
}

// Saves the camera, e, zoom and clip window, then starts the new window with a zoom of 1.0. The
// matrix is neither saved nor rebuilt, so set the camera angles afterwards to fit it to the new
// window.
void push3DWindow(int x, int y, int width, int height) {
    SFixedView& fv = gFixedView;
    SFixedWindowSlot& slot = fv.windowStack[fv.windowDepth];
    for (int i = 0; i < 3; ++i) {
        slot.cameraPos[i] = fv.cameraPos[i];
        slot.cameraAngles[i] = fv.cameraAngles[i];
        slot.e[i] = fv.e[i];
    }
    slot.clip = ClipWindow;
    slot.zoom = fv.zoom;
    if (++fv.windowDepth >= kWindowStackSize) FATAL("Too many 3D windows");
    setClipWindow(x, y, x + width, y + height);
    fv.zoom = 65536;
}

// Restores the saved values but leaves v and t as the inner view had them; the outer matrix needs
// another build.
void pop3DWindow() {
    SFixedView& fv = gFixedView;
    if (fv.windowDepth - 1 < 0) FATAL("3D Window unbalance");
    const SFixedWindowSlot& slot = fv.windowStack[--fv.windowDepth];
    for (int i = 0; i < 3; ++i) {
        fv.cameraPos[i] = slot.cameraPos[i];
        fv.cameraAngles[i] = slot.cameraAngles[i];
        fv.e[i] = slot.e[i];
    }
    ClipWindow = slot.clip;
    fv.zoom = slot.zoom;
}

int64_t intSqrt(int64_t n) {
    if (n < 1) FATAL("sqrt out of domain!");
    // Exact floor: a double estimate corrected by at most a step or two either way.
    int64_t r = (int64_t)std::sqrt((double)n);
    // The 128-bit products keep both tests exact near the top of the range, where (r + 1) squared
    // no longer fits in 64 bits.
    while (r > 0 && (__int128)r * r > n)
        --r;
    while ((__int128)(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// Scales to a length of about 65534, just under 1.0: (3, 0, 4) has length 5 and becomes (39320, 0,
// 52426). A zero vector ends in the FATAL of intSqrt, so rule it out beforehand.
void normalizeFixedVector(int32_t v[3]) {
    // Squares summed in 64 bits: 32-bit products overflow for components beyond about 26000.
    int64_t sum = (int64_t)v[0] * v[0] + (int64_t)v[1] * v[1] + (int64_t)v[2] * v[2];
    int64_t len = intSqrt(sum);
    for (int i = 0; i < 3; ++i)
        v[i] = wrap32(((int64_t)v[i] * 0x7FFF) / len * 2);
}

// Rounds to the nearest value at a length of 65535, and leaves a zero vector unchanged.
void normalizeFixedVectorFP(int32_t v[3]) {
    double len = std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
    if (len == 0.0) return;
    for (int i = 0; i < 3; ++i)
        v[i] = (int32_t)std::lrint(v[i] / len * 65535.0);
}

// Subtracting in double avoids 32-bit overflow for far points; a distance beyond the int32 range
// comes back as INT32_MAX.
int32_t fixedDistance(const int32_t a[3], const int32_t b[3]) {
    double dx = (double)a[0] - b[0], dy = (double)a[1] - b[1], dz = (double)a[2] - b[2];
    return truncToInt32(std::sqrt(dx * dx + dy * dy + dz * dz));
}

int32_t fixedLength(const int32_t v[3]) {
    const int32_t zero[3] = {0, 0, 0};
    return fixedDistance(v, zero);
}

// Gives the height in pixels of a length s, at the depth of the point (0, s, 0) in the current
// frame. With a yScale of -239.0 and a zoom of 1.0, s equal to that depth gives 239. A point not
// in front of the eye, or a zoom of 0, gives -1.
int32_t projectedSize(int32_t s) {
    const int32_t p[3] = {0, s, 0};
    int32_t z = cameraDepth(p);
    if (z <= 0) return -1;
    if (gFixedView.zoom == 0) return -1;
    return truncToInt32(-(double)ClipWindow.yScale * s / z / gFixedView.zoom);
}

namespace {

int32_t dotRow(int64_t dx, int64_t dy, int64_t dz, int32_t a, int32_t b, int32_t c) {
    int64_t sum = dx * a + dy * b + dz * c;
    // Keeps bits 16 to 47 of the sum, which are the same for a signed and an unsigned shift.
    return static_cast<int32_t>(static_cast<uint64_t>(sum) >> 16);
}

uint32_t transformOffset(SRenderVertex* v, int32_t dx, int32_t dy, int32_t dz) {
    const int32_t* m = gFixedView.v;
    int32_t x = dotRow(dx, dy, dz, m[0], m[3], m[6]);
    int32_t y = dotRow(dx, dy, dz, m[1], m[4], m[7]);
    int32_t z = dotRow(dx, dy, dz, m[2], m[5], m[8]);
    uint32_t clip = 0;
    if (x > z) clip |= kClipOutside | kClipRight;
    if (static_cast<int64_t>(x) < -static_cast<int64_t>(z)) clip |= kClipOutside | kClipLeft;
    if (y > z) clip |= kClipOutside | kClipBottom;
    if (static_cast<int64_t>(y) < -static_cast<int64_t>(z)) clip |= kClipOutside | kClipTop;
    if (z <= 0) clip |= kClipOutside | kClipBehind;
    v->x = x;
    v->y = y;
    v->z = z;
    if (clip) {
        v->screenX = static_cast<int32_t>(clip);
        return clip;
    }
    projectVertexUnclipped(*v);
    return 0;
}

// p - eye in 32 bits, wrapping as the machine word does.
int32_t difference32(int32_t p, int32_t eye) {
    return static_cast<int32_t>(static_cast<uint32_t>(p) - static_cast<uint32_t>(eye));
}

} // namespace

uint32_t transformObjectPoint(SRenderVertex* vertex, const int32_t point[3]) {
    const int32_t* eye = gFixedView.t; // the eye in the current object's frame
    return transformOffset(vertex, difference32(point[0], eye[0]), difference32(point[1], eye[1]),
                           difference32(point[2], eye[2]));
}

// Pairs the world eye with the current matrix, so it belongs outside any rotated object push,
// which would have turned v into that object's frame.
uint32_t transformWorldPoint(SRenderVertex* vertex, const int32_t point[3]) {
    const int32_t* eye = gFixedView.cameraPos; // the eye in the world
    return transformOffset(vertex, difference32(point[0], eye[0]), difference32(point[1], eye[1]),
                           difference32(point[2], eye[2]));
}
