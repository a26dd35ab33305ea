/*
 * Runs the camera: it opens and closes scenes on the renderer, keeps a 32-bit background picture
 * and a saved copy of the depth buffer, and converts between pixels, view space and the world.
 * World positions are fixed point with 256 steps to the unit; matrices, scales and screen
 * coordinates are 16.16. beginScene sets up the renderer and then caches matrix, eye and
 * clip-window scales, from which the conversions work. endScene can save the depth buffer, and
 * restoreDirtyRects copies back the parts reported through addDirtyRect. Between
 * beginBackgroundScene and endBackgroundScene, which need an open scene, drawing lands in the
 * background picture.
 */
#include "core/camera/camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

CVantorCamera* gCurrentCamera = nullptr;
CVantorCamera* gRectCollector = nullptr;
int gCameraGridLevel = 0;
int gBackgroundDepth = 0;
SScreenShake gScreenShake;

namespace {

// The display state beginBackgroundScene redirects and endBackgroundScene puts back.
struct SSavedDisplay {
    int32_t bitsPerPixel;
    int accelerated;
    uint8_t* rows[kMaxCameraHeight];
    uint32_t redShift, greenShift, blueShift;
} gSavedDisplay;
// Filled by the outermost beginBackgroundScene, before that call sets the camera again.
SCameraViewState gMainView; // the camera's main view record, for isBoxVisible

// 16.16 product through 64 bits. The shift rounds down, not towards zero: -1 times 32768 (0.5)
// gives -1.
int32_t mul16(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// a + b + c, saturated to 32 bits: a point at the far limit (a pixel with no depth) stays at the limit
// instead of wrapping round.
int32_t saturatedSum(int64_t a, int64_t b, int64_t c) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b + c, INT32_MIN, INT32_MAX));
}

// The point d through a matrix whose elements are used as columns.
void rotateColumns(const int32_t* m, const int32_t d[3], int32_t out[3]) {
    // out[0] takes elements 0, 3 and 6, so those scale view x; 1, 4 and 7 scale y, and 2, 5 and 8
    // depth.
    out[0] = saturatedSum(mul16(m[0], d[0]), mul16(m[3], d[1]), mul16(m[6], d[2]));
    out[1] = saturatedSum(mul16(m[1], d[0]), mul16(m[4], d[1]), mul16(m[7], d[2]));
    out[2] = saturatedSum(mul16(m[2], d[0]), mul16(m[5], d[1]), mul16(m[8], d[2]));
}

// Truncates towards zero and clamps to the 32-bit range, since casting an out-of-range double is
// undefined. The negated tests also catch NaN, which gives INT32_MIN.
int32_t truncToInt(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Inverts a 16.16 matrix as cofactors over determinant, in doubles. A diagonal of 2.0 (131072) has
// cofactors 4 and determinant 8, so the diagonal becomes 4 * 65536 / 8 = 32768, or 0.5.
void invertFixed(const int32_t* v, int32_t* out) {
    double a[9];
    for (int i = 0; i < 9; ++i)
        a[i] = v[i] / 65536.0;
    const double cof[9] = {
        a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
        a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
        a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
    };
    const double det = a[0] * cof[0] + a[1] * cof[3] + a[2] * cof[6];
    // A singular matrix gives all zeros, so unproject then returns the eye point for any input.
    if (det == 0.0) {
        std::memset(out, 0, 9 * sizeof(int32_t));
        return;
    }
    for (int i = 0; i < 9; ++i)
        out[i] = truncToInt(cof[i] * 65536.0 / det);
}

// Reverses project: the offset from the centre is scaled by depth, rotated by the inverse view and
// added to the eye. With centre and scale both 320 << 16, column 480 at depth 512 gives u = 160 *
// 512 / 320 = 256, one world unit. A zero scale yields 0 instead of a division by zero.
SFixedPoint unproject(const SFixedPoint& s, int32_t xScale, int32_t yScale, int32_t xCentre, int32_t yCentre,
                      const int32_t* eyePoint, const int32_t* inverse) {
    const int64_t u = xScale ? (static_cast<int64_t>(s.x) - xCentre) * s.z / xScale : 0;
    const int64_t v = yScale ? static_cast<int64_t>(s.z) * (static_cast<int64_t>(s.y) - yCentre) / yScale : 0;
    const int32_t d[3] = {static_cast<int32_t>(u), static_cast<int32_t>(v), s.z};
    int32_t r[3];
    rotateColumns(inverse, d, r);
    return {saturatedSum(eyePoint[0], r[0], 0), saturatedSum(eyePoint[1], r[1], 0),
            saturatedSum(eyePoint[2], r[2], 0)};
}

// Moves forward by 1 to 16 bytes to a 16-byte boundary: 0x1000 and 0x1008 both give 0x1010. The
// block therefore needs 16 spare bytes, and the original pointer must be kept for freeing.
uint8_t* alignedBuffer(uint8_t* block) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 16) &
                                      ~static_cast<uintptr_t>(15));
}

} // namespace

// Copies the renderer's view by value. The field list must match restoreRendererView, and the clip
// window is not part of it, so a viewport change has to be undone separately.
SCameraViewState saveRendererView() {
    SCameraViewState s;
    const SFixedView& fv = gFixedView;
    std::memcpy(s.t, fv.t, sizeof s.t);
    std::memcpy(s.cameraPos, fv.cameraPos, sizeof s.cameraPos);
    std::memcpy(s.cameraAngles, fv.cameraAngles, sizeof s.cameraAngles);
    std::memcpy(s.e, fv.e, sizeof s.e);
    std::memcpy(s.v, fv.v, sizeof s.v);
    std::memcpy(s.inverseV, fv.inverseV, sizeof s.inverseV);
    s.zoom = fv.zoom;
    return s;
}

void restoreRendererView(const SCameraViewState& s) {
    SFixedView& fv = gFixedView;
    std::memcpy(fv.t, s.t, sizeof s.t);
    std::memcpy(fv.cameraPos, s.cameraPos, sizeof s.cameraPos);
    std::memcpy(fv.cameraAngles, s.cameraAngles, sizeof s.cameraAngles);
    std::memcpy(fv.e, s.e, sizeof s.e);
    std::memcpy(fv.v, s.v, sizeof s.v);
    std::memcpy(fv.inverseV, s.inverseV, sizeof s.inverseV);
    fv.zoom = s.zoom;
}

// One world unit is 256 steps, so 1.5 becomes 384.
void setRendererCameraPosition(const CVector& p) {
    setCameraPosition(truncToInt(p.x * 256.0), truncToInt(p.y * 256.0), truncToInt(p.z * 256.0));
}

// Reads the zoom and the clip window, so the viewport and field of view must be set first, as
// beginScene and beginBackgroundScene do.
void setRendererCameraMatrix(const CMatrix& m) {
    SFixedView& fv = gFixedView;
    // Angles are stored with 32768 to the half turn: pi / 2 becomes 16384.
    const CVector angles = m.toEulerAngles();
    // Stored with the axis swap of the fixed-point layer: (x, z, y).
    fv.cameraAngles[0] = truncToInt(angles.x * 32768.0 / M_PI);
    fv.cameraAngles[1] = truncToInt(angles.z * 32768.0 / M_PI);
    fv.cameraAngles[2] = truncToInt(angles.y * 32768.0 / M_PI);
    for (int i = 0; i < 9; ++i)
        fv.v[i] = truncToInt(m.m[i] * 65536.0);
    // A zero zoom counts as 1.0, which keeps the divisions below defined.
    const int64_t scale = fv.zoom ? fv.zoom : 65536;
    const int64_t w = ClipWindow.right - ClipWindow.left + 1, h = ClipWindow.bottom - ClipWindow.top + 1;
    // The reciprocal of the zoom in 16.16: a zoom of 32768 (0.5) gives 131072 (2.0).
    const int64_t scaleX = (int64_t{1} << 32) / scale;
    // The vertical scale also carries the window's aspect ratio: 640 x 480 at zoom 1.0 gives
    // 87381, about 1.333. An empty window falls back to the horizontal scale.
    const int64_t scaleY = h > 0 ? ((w * 65536) / h) * 65536 / scale : scaleX;
    // Scaling the x elements here and the y elements below, but not depth, makes the visible
    // region |x| < z and |y| < z, which project and isSphereInFrustum rely on.
    for (int i : {0, 3, 6})
        fv.v[i] = static_cast<int32_t>((static_cast<int64_t>(fv.v[i]) * scaleX) >> 16);
    for (int i : {1, 4, 7})
        fv.v[i] = static_cast<int32_t>((static_cast<int64_t>(fv.v[i]) * scaleY) >> 16);
    // Must follow the scaling, so that the inverse undoes zoom and aspect too; saveView copies it
    // into a slot.
    updateInverseViewMatrix();
}

void setRendererCameraOrientation(const CVector& angles) {
    CMatrix m;
    m.fromEulerAngles(angles);
    setRendererCameraMatrix(m);
}

void CCameraView::setObjectFog(const CVector*, int) {}
int32_t CCameraView::fogValueAt(const int32_t*, int) {
    return 0;
}
// The base view has no visibility test of its own and reports each box as visible.
int CCameraView::isBoxVisible(const int32_t (*)[3]) {
    return 1;
}
void CCameraView::saveView(int) {}

// Clears the global pointers when they refer to this camera, so that they don't outlive it.
CVantorCamera::~CVantorCamera() {
    freeBuffers();
    if (gCurrentCamera == this) gCurrentCamera = nullptr;
    if (gRectCollector == this) gRectCollector = nullptr;
}

// Can be called again, because the old buffers are released first. The height is clamped to
// 3..kMaxCameraHeight and the width follows at 4:3, so 480 gives 640. The fog grid is halved until
// it fits kMaxGridWidth, which keeps gridStep equal to 1 << gCameraGridLevel.
void CVantorCamera::init(int h) {
    freeBuffers();
    if (h > kMaxCameraHeight) h = kMaxCameraHeight;
    if (h < 3) h = 3;
    height = h;
    width = 4 * h / 3;
    gridStep = 1;
    gridWidth = width;
    gridHeight = height;
    gCameraGridLevel = 0;
    while (gridWidth > kMaxGridWidth) {
        gridWidth /= 2;
        gridHeight /= 2;
        gridStep *= 2;
        ++gCameraGridLevel;
    }
    // Four bytes a pixel, plus the slack that alignedBuffer uses up. calloc leaves the saved
    // depths at 0, which getScreenPoint treats as no depth.
    const size_t bytes = static_cast<size_t>(width) * height * 4 + kBufferSlack;
    backgroundBlock = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!backgroundBlock) FATAL("CVantorCamera::init - Unable to alloc frame buffer");
    savedDepthBlock = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!savedDepthBlock) FATAL("CVantorCamera::init - Unable to alloc z buffer");
    background = reinterpret_cast<uint32_t*>(alignedBuffer(backgroundBlock));
    savedDepth = reinterpret_cast<uint32_t*>(alignedBuffer(savedDepthBlock));
}

// Frees the blocks, not the aligned pointers that point inside them. All four are nulled, so a
// repeated call does nothing more.
void CVantorCamera::freeBuffers() {
    std::free(backgroundBlock);
    std::free(savedDepthBlock);
    backgroundBlock = savedDepthBlock = nullptr;
    background = savedDepth = nullptr;
    dirtyCount = 0;
}

void CVantorCamera::initScene() {
    setGamma(65536);
    init(FrameBuffer.height);
    resetFogGrid();
    buildProductTable();
}

// Of the fog frames, just frame 0 is zeroed along with the current fog. The fog is cleared even
// when there is no background buffer.
void CVantorCamera::clearBackground(uint32_t value) {
    if (background)
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
            background[i] = value;
    std::memset(gFog.current, 0, sizeof gFog.current);
    std::memset(gFog.frames[0], 0, sizeof gFog.frames[0]);
}

// Packs the depth rows at the camera's width, with no row padding. Each frame-buffer row must hold
// at least width depths; rows without a depth pointer keep their older saved values.
void CVantorCamera::saveZBuffer() {
    if (!savedDepth) return;
    for (int y = 0; y < height && y < FrameBuffer.height; ++y)
        if (FrameBuffer.zRows[y])
            std::memcpy(savedDepth + static_cast<size_t>(y) * width, FrameBuffer.zRows[y], width * 4u);
}

void CVantorCamera::restoreZBuffer() {
    if (!savedDepth) return;
    for (int y = 0; y < height && y < FrameBuffer.height; ++y)
        if (FrameBuffer.zRows[y])
            std::memcpy(FrameBuffer.zRows[y], savedDepth + static_cast<size_t>(y) * width, width * 4u);
}

// The negated test also sends NaN to 0. The result is a 16-bit fraction: 0.5 becomes 32767.
void CVantorCamera::setAmbientLight(float level) {
    if (!(level > 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    ambient = static_cast<int32_t>(level * 65535.0f);
}

// Starts the envelope at its first phase with a non-zero time: 0 attack, 1 sustain, 2 decay. If
// all times are zero, decay starts with an empty counter and the next positive time step ends it.
void CVantorCamera::startShake(float amplitude, float attack, float sustain, float decay) {
    SScreenShake& s = gScreenShake;
    s.amplitude = truncToInt(amplitude * 65536.0);
    s.attackTime = truncToInt(attack * 65536.0);
    s.sustainTime = truncToInt(sustain * 65536.0);
    s.decayTime = truncToInt(decay * 65536.0);
    s.attackCounter = 0;
    if (s.attackTime != 0) {
        s.phase = 0;
    } else if (s.sustainTime != 0) {
        s.sustainCounter = s.sustainTime;
        s.phase = 1;
    } else {
        s.decayCounter = s.decayTime;
        s.phase = 2;
    }
}

// Steps the envelope by dt (16.16) and turns strength into jitter. Strength sets how often the
// picture jumps, not how far: with amplitude 10.0 and dt 6553 (about 0.1), sustain adds 65530 a
// call, so starting from zero the second call passes 0xFFFF and triggers a jump.
void advanceScreenShake(int32_t dt, int height) {
    SScreenShake& s = gScreenShake;
    int32_t strength = 0;
    switch (s.phase) {
    case 0:
        if (gConsole) gConsole->printf("Attack : ");
        s.attackCounter += dt;
        // The counter stops at the full attack time, so strength peaks at the amplitude; the time
        // left over is not carried into the next phase.
        if (s.attackCounter > s.attackTime) {
            s.attackCounter = s.attackTime;
            s.sustainCounter = s.sustainTime;
            s.phase = 1;
        }
        strength =
            s.attackTime
                ? static_cast<int32_t>(static_cast<int64_t>(s.amplitude) * s.attackCounter / s.attackTime)
                : 0;
        break;
    case 1:
        if (gConsole) gConsole->printf("Sustain : ");
        s.sustainCounter -= dt;
        if (s.sustainCounter < 0) {
            s.sustainCounter = 0;
            s.decayCounter = s.decayTime;
            s.phase = 2;
        }
        strength = s.amplitude;
        break;
    case 2:
        if (gConsole) gConsole->printf("Decay : ");
        s.decayCounter -= dt;
        if (s.decayCounter < 0) {
            s.decayCounter = 0;
            s.phase = 3;
        }
        strength =
            s.decayTime
                ? static_cast<int32_t>(static_cast<int64_t>(s.amplitude) * s.decayCounter / s.decayTime)
                : 0;
        break;
    default:
        break;
    }
    s.jitterAccumulator += static_cast<int32_t>((static_cast<int64_t>(strength) * dt) >> 16);
    if (s.jitterAccumulator > 0xFFFF) {
        s.jitterAccumulator = 0;
        const int32_t oldX = s.jitterX, oldY = s.jitterY;
        // The two lowest bits of dt serve as a cheap random source: dt = 6 gives x 0 and y 1. If
        // that repeats the old offset, y is flipped so that each trigger moves the picture.
        s.jitterX = dt & 1;
        s.jitterY = (dt >> 1) & 1;
        if (s.jitterX == oldX && s.jitterY == oldY) s.jitterY = s.jitterY ? 0 : 1;
    }
    // Jitter applies just at the full camera height, and ends with the decay.
    if (height < kMaxCameraHeight || s.phase == 3) s.jitterX = s.jitterY = 0;
}

// Takes a snapshot of the renderer's view, so it must run after position, field of view, matrix
// and clip window are set. The inverse is worked out from the scaled matrix and so undoes zoom and
// aspect.
void CVantorCamera::cacheView() {
    std::memcpy(view, gFixedView.v, sizeof view);
    getCameraPosition(eye);
    xScale = ClipWindow.xScale;
    yScale = ClipWindow.yScale;
    xCentre = ClipWindow.xCentre;
    yCentre = ClipWindow.yCentre;
    invertFixed(view, inverse);
}

// Drops the rectangles recorded so far, so restoreDirtyRects has to run before the next scene
// opens if they are still needed.
void CVantorCamera::openScene(int collect) {
    sceneOpen = 1;
    gCurrentCamera = this;
    gRectCollector = collect ? this : nullptr;
    gRenderer->setViewport(0, 0, width - 1, height - 1);
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = width - 1;
    viewport[3] = height - 1;
    dirtyCount = 0;
    collecting = collect;
}

void CVantorCamera::beginScene(int collect) {
    // Stepped before the jitter is read below, so this frame uses the new offset.
    advanceScreenShake(gFrameTicks, height);
    if (sceneOpen) FATAL("CVantorCamera::beginScene - Scene already open!");
    openScene(collect);
    // Jitter is 0 or 1, and the shift by 16 turns it into a whole pixel: right for x, up for y.
    ClipWindow.xCentre += gScreenShake.jitterX << 16;
    ClipWindow.yCentre -= gScreenShake.jitterY << 16;
    setRendererCameraPosition(position);
    gRenderer->setFieldOfView(fieldOfView);
    setRendererCameraMatrix(orientation);
    // A collecting scene draws over what is already there, so neither colour nor depth is cleared.
    if (!collect) {
        if (useDirect3D) apiBeginScene();
        if (!gAccelerated) clearFrameBuffer();
        clearZBuffer();
        if (gAccelerated) {
            apiClear();
            apiClearZBuffer();
        }
    }
    cacheView();
}

void CVantorCamera::endScene(int keep) {
    if (!sceneOpen) FATAL("CVantorCamera::endScene - Scene not open!");
    sceneOpen = 0;
    if (useDirect3D) apiEndScene();
    // With keep set, or in a collecting scene, the saved depth stays as it was, and later restores
    // still bring back the earlier picture's depth.
    if (!collecting && !keep) {
        if (gAccelerated) apiMasterZBuffer(0);
        saveZBuffer();
    }
    gRenderer->restoreViewport();
    gCurrentCamera = nullptr;
    gRectCollector = nullptr;
}

// Points the frame buffer's rows at the camera's background and switches to 32-bit software
// drawing. Calls may nest; the outermost one alone saves and redirects. The depth rows are not
// redirected, so depth still goes to the frame buffer's own, from where endBackgroundScene can
// save it.
void CVantorCamera::beginBackgroundScene() {
    if (!sceneOpen) FATAL("CVantorCamera::beginBackgroundScene - Scene not open");
    if (gBackgroundDepth++ > 0) return;
    SSavedDisplay& d = gSavedDisplay;
    d.bitsPerPixel = FrameBuffer.bitsPerPixel;
    d.accelerated = gAccelerated;
    std::memcpy(d.rows, FrameBuffer.rows, sizeof d.rows);
    d.redShift = gRedShift;
    d.greenShift = gGreenShift;
    d.blueShift = gBlueShift;
    FrameBuffer.bitsPerPixel = 32;
    gAccelerated = 0;
    // Red, green and blue at bits 16, 8 and 0 is the layout sampleBackground unpacks.
    gRedShift = 16;
    gGreenShift = 8;
    gBlueShift = 0;
    for (int y = 0; y < height; ++y)
        FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(background + static_cast<size_t>(y) * width);
    gRenderer->setViewport(0, 0, width - 1, height - 1);
    xScale = ClipWindow.xScale;
    yScale = ClipWindow.yScale;
    xCentre = ClipWindow.xCentre;
    yCentre = ClipWindow.yCentre;
    // Must be taken before the camera is set below; isBoxVisible tests against this record.
    gMainView = saveRendererView();
    setRendererCameraPosition(position);
    gRenderer->setFieldOfView(fieldOfView);
    setRendererCameraMatrix(orientation);
}

// Only the call matching the outermost begin restores the display; a call without a begin is
// ignored.
void CVantorCamera::endBackgroundScene(int copy) {
    if (gBackgroundDepth <= 0) return;
    if (--gBackgroundDepth > 0) return;
    // Comes before the clip-window values are read, so that the cached scales match the restored
    // viewport again.
    gRenderer->restoreViewport();
    xScale = ClipWindow.xScale;
    yScale = ClipWindow.yScale;
    xCentre = ClipWindow.xCentre;
    yCentre = ClipWindow.yCentre;
    const SSavedDisplay& d = gSavedDisplay;
    FrameBuffer.bitsPerPixel = d.bitsPerPixel;
    gAccelerated = d.accelerated;
    std::memcpy(FrameBuffer.rows, d.rows, sizeof d.rows);
    gRedShift = d.redShift;
    gGreenShift = d.greenShift;
    gBlueShift = d.blueShift;
    // Runs after gAccelerated is put back, since the test must see the real display mode and not
    // the software mode used for the background.
    if (copy) {
        saveZBuffer();
        if (gAccelerated) apiMasterZBuffer(0);
    }
}

namespace {
// Both ends are inclusive: 10 to 13 copies 4 depths, 16 bytes. The caller has already clipped x to
// the camera's width.
void copyDepthSpan(const CVantorCamera& c, int y, int x0, int x1) {
    if (y >= FrameBuffer.height || !FrameBuffer.zRows[y] || x1 < x0) return;
    std::memcpy(FrameBuffer.zRows[y] + x0, c.savedDepth + static_cast<size_t>(y) * c.width + x0,
                static_cast<size_t>(x1 - x0 + 1) * 4);
}
} // namespace

void CVantorCamera::restoreDirtyRects() {
    if (gAccelerated) {
        apiRestoreZBuffer(0, 0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1);
        return;
    }
    if (!savedDepth) return;
    // A count above the capacity means some rectangles were not stored, so the whole picture is
    // restored instead.
    if (dirtyCount > kMaxDirtyRects) {
        const int x0 = 0, x1 = width - 1, y0 = 0, y1 = height - 1;
        if (viewport[0] < viewport[2] && viewport[1] < viewport[3] && x0 < viewport[2] && y0 < viewport[3])
            for (int y = y0; y <= y1; ++y)
                copyDepthSpan(*this, y, x0, x1);
        return;
    }
    SDirtyRect rects[kMaxDirtyRects];
    int count = 0;
    // Starting values that leave the row loop below empty when no rectangle survives clipping.
    int top = height, bottom = -1;
    for (int i = 0; i < dirtyCount; ++i) {
        SDirtyRect r = dirty[i];
        if (r.x0 < 0) r.x0 = 0;
        if (r.y0 < 0) r.y0 = 0;
        if (r.x1 > width - 1) r.x1 = width - 1;
        if (r.y1 > height - 1) r.y1 = height - 1;
        // A rectangle wholly off screen turns inside out when clipped and is dropped here.
        if (r.x1 < r.x0 || r.y1 < r.y0) continue;
        rects[count++] = r;
        if (r.y0 < top) top = r.y0;
        if (r.y1 > bottom) bottom = r.y1;
    }
    int spanX0[kMaxDirtyRects], spanX1[kMaxDirtyRects];
    // Merges the rectangles crossing each row into spans, so shared pixels are mostly copied once:
    // 10..20 and 15..30 become 10..30. There are never more spans than rectangles, so the arrays
    // are large enough.
    for (int y = top; y <= bottom; ++y) {
        int spans = 0;
        for (int i = 0; i < count; ++i) {
            const SDirtyRect& r = rects[i];
            if (y < r.y0 || y > r.y1) continue;
            int s = 0;
            for (; s < spans; ++s) {
                // A rectangle joins the first span it overlaps, and spans are not merged with each
                // other. After 0..10 and 20..30, adding 5..25 leaves 0..25 and 20..30, which costs
                // a second copy of 20..25 but gives the same result.
                if (r.x1 >= spanX0[s] && spanX1[s] >= r.x0) {
                    if (r.x0 < spanX0[s]) spanX0[s] = r.x0;
                    if (r.x1 > spanX1[s]) spanX1[s] = r.x1;
                    break;
                }
            }
            if (s == spans) {
                spanX0[spans] = r.x0;
                spanX1[spans] = r.x1;
                ++spans;
            }
        }
        for (int s = 0; s < spans; ++s)
            copyDepthSpan(*this, y, spanX0[s], spanX1[s]);
    }
}

// Takes both x ends, then both y ends, inclusive. The count keeps rising past the capacity, which
// is how restoreDirtyRects learns that rectangles were lost.
void CVantorCamera::addDirtyRect(int x0, int x1, int y0, int y1) {
    if (dirtyCount < kMaxDirtyRects) dirty[dirtyCount] = {x0, x1, y0, y1};
    ++dirtyCount;
}

// The depth buffer holds reciprocals, so larger values are nearer: 0x400000 gives depth 511, just
// under two world units. A stored 0, or a pixel outside the buffer, gives the far limit
// 0x7FFFFFFF.
SFixedPoint CVantorCamera::getScreenPoint(int column, int row) const {
    uint32_t value = 0;
    if (row >= 0 && row < FrameBuffer.height && row < kMaxScreenRows && FrameBuffer.zRows[row] &&
        column >= 0 && column < FrameBuffer.width)
        value = FrameBuffer.zRows[row][column];
    const int32_t depth = value ? static_cast<int32_t>(0x7FFFFFFFu / value) : 0x7FFFFFFF;
    return {column << 16, row << 16, depth};
}

SFixedPoint CVantorCamera::screenToWorld(const SFixedPoint& s) const {
    return unproject(s, xScale, yScale, xCentre, yCentre, eye, inverse);
}

// The mask wraps the slot number, which needs kViewSlots to be a power of two. Eye and inverse
// come from the slot, but the screen scales are the camera's current ones.
SFixedPoint CVantorCamera::slotScreenToWorld(const SFixedPoint& s, int slot) const {
    const SViewSlot& v = slots[slot & (kViewSlots - 1)];
    return unproject(s, xScale, yScale, xCentre, yCentre, v.eye, v.inverse);
}

// The first half of unproject: it stops before the rotation, and depth passes through unchanged.
SFixedPoint CVantorCamera::screenToView(const SFixedPoint& s) const {
    const int64_t u = xScale ? (static_cast<int64_t>(s.x) - xCentre) * s.z / xScale : 0;
    const int64_t v = yScale ? static_cast<int64_t>(s.z) * (static_cast<int64_t>(s.y) - yCentre) / yScale : 0;
    return {static_cast<int32_t>(u), static_cast<int32_t>(v), s.z};
}

// View index 0, or no renderer, uses the cached main view; other indices use the slot that
// saveView filled.
SFixedPoint CVantorCamera::viewToWorld(const SFixedPoint& p) const {
    const int k = gRenderer ? gRenderer->getViewIndex() & (kViewSlots - 1) : 0;
    const int32_t* e = k ? slots[k].eye : eye;
    const int32_t* inv = k ? slots[k].inverse : inverse;
    const int32_t d[3] = {p.x, p.y, p.z};
    int32_t r[3];
    rotateColumns(inv, d, r);
    return {e[0] + r[0], e[1] + r[1], e[2] + r[2]};
}

// For directions: the eye is not added.
SFixedPoint CVantorCamera::rotateToWorld(const int32_t v[3]) const {
    const int k = gRenderer ? gRenderer->getViewIndex() & (kViewSlots - 1) : 0;
    int32_t r[3];
    rotateColumns(k ? slots[k].inverse : inverse, v, r);
    return {r[0], r[1], r[2]};
}

CVector CVantorCamera::getPixelRay(int column, int row) const {
    // View-space direction (u, v, 1) of the pixel, then the inverse view matrix in doubles so that no
    // fixed-point rounding shortens the ray.
    const double u = xScale ? (static_cast<double>(column) * 65536.0 - xCentre) / xScale : 0.0;
    const double v = yScale ? (static_cast<double>(row) * 65536.0 - yCentre) / yScale : 0.0;
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = (inverse[i] * u + inverse[3 + i] * v + inverse[6 + i]) / 65536.0;
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Happens with the all-zero inverse of a singular view; returning a zero vector avoids a
    // division by zero.
    if (length == 0.0) return {0.0f, 0.0f, 0.0f};
    return {static_cast<float>(d[0] / length), static_cast<float>(d[1] / length),
            static_cast<float>(d[2] / length)};
}

CVector CVantorCamera::getPixelWorldPos(int column, int row) const {
    const SFixedPoint w = screenToWorld(getScreenPoint(column, row));
    return {w.x / 256.0f, w.y / 256.0f, w.z / 256.0f};
}

// Changes the cached view but not the renderer's. There is one saved level, so a second push
// before popView overwrites the first.
void CVantorCamera::pushView(const CVector& point, const CMatrix& rotation) {
    std::memcpy(pushed.eye, eye, sizeof eye);
    pushed.position = position;
    std::memcpy(pushed.view, view, sizeof view);
    position = point;
    eye[0] = truncToInt(point.x * 256.0);
    eye[1] = truncToInt(point.y * 256.0);
    eye[2] = truncToInt(point.z * 256.0);
    // Element j x 3 + i is row i, column j of the view; the new view is the old one times the rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<double>(pushed.view[k * 3 + i]) * rotation.m[k * 3 + j];
            // The rotation is in plain floating point, so the sum is still 16.16 and needs no
            // rescaling.
            view[j * 3 + i] = truncToInt(sum);
        }
    invertFixed(view, inverse);
}

void CVantorCamera::popView() {
    std::memcpy(eye, pushed.eye, sizeof eye);
    position = pushed.position;
    std::memcpy(view, pushed.view, sizeof view);
    // The inverse is not saved by pushView, so it is worked out again from the restored matrix.
    invertFixed(view, inverse);
}

// Rounds to the nearest step where the camera position truncates: 0.0039 * 256 = 0.998 becomes 1,
// not 0.
uint32_t CVantorCamera::transformFloatVertex(int slot, float x, float y, float z) {
    const int32_t p[3] = {static_cast<int32_t>(std::lround(x * 256.0)),
                          static_cast<int32_t>(std::lround(y * 256.0)),
                          static_cast<int32_t>(std::lround(z * 256.0))};
    return projectPointToVertex(slot, p);
}

// The colour is cleared first, so each early return leaves black. Channels are widened from 8 bits
// to 8.8, 0xFF becoming 0xFF00, and red goes into shade.
void CVantorCamera::sampleBackground(SRenderVertex* v) const {
    v->shade = v->green = v->blue = 0;
    if (isOutside(*v) || !background) return;
    const int x = v->screenX >> 16, y = v->screenY >> 16;
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const uint32_t pixel = background[static_cast<size_t>(y) * width + x];
    v->shade = static_cast<int32_t>(((pixel >> 16) & 0xFF) << 8);
    v->green = static_cast<int32_t>(((pixel >> 8) & 0xFF) << 8);
    v->blue = static_cast<int32_t>((pixel & 0xFF) << 8);
}

// Accepts points strictly inside |x| < z and |y| < z. With scale and centre 320 << 16, x = 256 at
// z = 512 lands on column 160 + 320 = 480. Rejected points return all zeros; since accepted ones
// have z > 0, callers can test z.
SFixedPoint CVantorCamera::project(const int32_t world[3], const int32_t* e, const int32_t* m) const {
    const int32_t d[3] = {world[0] - e[0], world[1] - e[1], world[2] - e[2]};
    int32_t v[3];
    rotateColumns(m, d, v);
    const int32_t x = v[0], y = v[1], z = v[2];
    if (z > 0 && -z < x && x < z && -z < y && y < z)
        return {static_cast<int32_t>(static_cast<int64_t>(x) * xScale / z + xCentre),
                static_cast<int32_t>(static_cast<int64_t>(y) * yScale / z + yCentre), z};
    return {0, 0, 0};
}

SFixedPoint CVantorCamera::projectPoint(const int32_t world[3]) const {
    const int k = gRenderer ? gRenderer->getViewIndex() & (kViewSlots - 1) : 0;
    if (k == 0) return project(world, eye, view);
    return project(world, slots[k].eye, slots[k].view);
}

SFixedPoint CVantorCamera::projectPointMainView(const int32_t world[3]) const {
    return project(world, eye, view);
}

// Rejects the box when all eight corner results have the top bit set and share one of the low
// eight bits. It uses the cached camera view, and puts the renderer's view and matrix stack back
// before returning.
int CVantorCamera::isBoxInFrustum(const CVector& at, const CVector& angles, const CVector& boxMin,
                                  const CVector& boxMax) {
    const SCameraViewState saved = saveRendererView();
    pushMatrix();
    std::memcpy(gFixedView.v, view, sizeof view);
    // The offset below is already relative to the eye, so the translation must be zero or the eye
    // would count twice.
    gFixedView.t[0] = gFixedView.t[1] = gFixedView.t[2] = 0;
    const float offset[3] = {(truncToInt(at.x * 256.0) - eye[0]) / 256.0f,
                             (truncToInt(at.y * 256.0) - eye[1]) / 256.0f,
                             (truncToInt(at.z * 256.0) - eye[2]) / 256.0f};
    gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    uint32_t all = 0xFFFFFFFFu;
    // The bits of i pick the corner: i = 5 is maximum x, minimum y, maximum z.
    for (int i = 0; i < 8; ++i) {
        const int32_t corner[3] = {truncToInt(((i & 1) ? boxMax.x : boxMin.x) * 256.0),
                                   truncToInt(((i & 2) ? boxMax.y : boxMin.y) * 256.0),
                                   truncToInt(((i & 4) ? boxMax.z : boxMin.z) * 256.0)};
        all &= projectPointToVertex(19992 + i, corner);
    }
    gRenderer->popTransform();
    popMatrix();
    restoreRendererView(saved);
    return ((all & 0x80000000u) && (all & 0xFFu)) ? 0 : 1;
}

int CVantorCamera::isSphereInFrustum(const CVector& point, float radius) const {
    int32_t p[3];
    point.toFixed(p);
    for (int i = 0; i < 3; ++i)
        p[i] -= eye[i];
    const int32_t r = static_cast<int32_t>(std::lround(radius * 256.0));
    // When the eye lies within the cube around the sphere, it counts as visible without the side
    // tests.
    if (std::abs(p[0]) < r && std::abs(p[1]) < r && std::abs(p[2]) < r) return 1;
    int32_t v[3];
    rotateColumns(view, p, v);
    // Tests the four side planes, each moved outwards by r; there is no far limit. With x = 300, z
    // = 250 and r = 64, 250 >= 236 passes.
    return v[2] >= v[0] - r && v[0] + r >= -v[2] && v[2] >= v[1] - r && v[1] + r >= -v[2];
}

namespace {
bool rendererFaceVisible(const SPolyRecord* poly) {
    return gRenderer->isFaceVisible(poly);
}
// constinit guarantees the pointer is set before dynamic initialisers run.
constinit FaceVisibleTest gFaceVisibleTest = rendererFaceVisible;
} // namespace

// Null puts the renderer's own test back.
void setFaceVisibleTest(FaceVisibleTest test) {
    gFaceVisibleTest = test ? test : rendererFaceVisible;
}

bool isQuadVisible(const int slots[4]) {
    // A zero plane is never back-face culled.
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } quad{{0, 4, {0, 0, 0}, 0}, {slots[0], slots[1], slots[2], slots[3]}};
    // The record is read as an SPolyRecord, so the prefix followed directly by four indices must
    // match that type's layout.
    return gFaceVisibleTest(reinterpret_cast<const SPolyRecord*>(&quad));
}

// Expects the corners in vertex slots 0 to 7, numbered so that each bit selects one axis; each
// face lists four corners sharing one bit, such as 0, 4, 6, 2 with bit 0 clear. The loop breaks
// instead of returning so that screen-space culling is switched off again.
int boxFacesVisible() {
    static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    gRenderer->setScreenSpaceCulling(1);
    int visible = 0;
    for (const auto& face : kFaces)
        if (isQuadVisible(face)) {
            visible = 1;
            break;
        }
    gRenderer->setScreenSpaceCulling(0);
    return visible;
}

// Tests against the view recorded by beginBackgroundScene, not the current one, which is restored
// afterwards. Overwrites the first eight render vertices.
int CVantorCamera::isBoxVisible(const int32_t corners[8][3]) {
    const SCameraViewState saved = saveRendererView();
    restoreRendererView(gMainView);
    SRenderVertex* v = gRenderVertices;
    for (int i = 0; i < 8; ++i)
        transformWorldPoint(&v[i], corners[i]);
    const int visible = boxFacesVisible();
    restoreRendererView(saved);
    return visible;
}

// Copies the renderer's current view, not the camera's cached one, so it must be called while the
// wanted view is set.
void CVantorCamera::saveView(int k) {
    SViewSlot& s = slots[k & (kViewSlots - 1)];
    getCameraPosition(s.eye);
    std::memcpy(s.view, gFixedView.v, sizeof s.view);
    std::memcpy(s.inverse, gFixedView.inverseV, sizeof s.inverse);
}

// Scans the depth buffer and returns the bounds of the visible points in the camera's own axes.
// The far cut of 128000 is 500 world units.
void CVantorCamera::getViewBounds(CVector& boxMin, CVector& boxMax) const {
    constexpr int32_t kFar = 128000;
    // Starts inside out, so the first point sets both ends; if no pixel counts, the box is
    // returned that way.
    boxMin = {1e30f, 1e30f, 1e30f};
    boxMax = {-1e30f, -1e30f, -1e30f};
    auto far = [&](int c, int r) {
        // Pixels on or beyond the one-pixel border count as far.
        if (c < 1 || c > width - 2 || r < 1 || r > height - 2) return true;
        return getScreenPoint(c, r).z > kFar;
    };
    for (int r = 1; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            SFixedPoint p = getScreenPoint(c, r);
            if (p.z > kFar) {
                // A far pixel counts when its four diagonal neighbours are far too, and is then
                // pulled in to 500 units; one next to nearer geometry is skipped.
                if (!(far(c - 1, r - 1) && far(c - 1, r + 1) && far(c + 1, r - 1) && far(c + 1, r + 1)))
                    continue;
                p.z = kFar;
            }
            const SFixedPoint w = screenToWorld(p);
            const CVector d = CVector(w.x / 256.0f, w.y / 256.0f, w.z / 256.0f) - position;
            const CVector local = orientation.transformTransposed(d);
            boxMin = {std::fmin(boxMin.x, local.x), std::fmin(boxMin.y, local.y),
                      std::fmin(boxMin.z, local.z)};
            boxMax = {std::fmax(boxMax.x, local.x), std::fmax(boxMax.y, local.y),
                      std::fmax(boxMax.z, local.z)};
        }
}
