/*
 * Turns polygon, face and packed-triangle records into scan-converter or plug-in calls, and holds
 * the camera, light and colour setters those calls rely on. An entry point copies a record's
 * corners into an SCorners, prepare tests them against a constant SEntry and sets the global
 * render mode, depth mode and span routine, and clipAndFillPoly picks the clipper or scanner. The
 * list calls skip those steps when screen-space culling alone is active, setting the modes once
 * per list. Between beginCapture and endCapture, textured faces and packed triangles are stored,
 * then sorted by depth and replayed. Much state is global and shared: gRenderVertices,
 * gPolyIndices, the modes and gFixedView.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/clipper.h"
#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/poly_clipper.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/interpreter.h"
#include "wincore/display/frame_buffer.h"

// Scratch for the polygon in hand; the next draw overwrites it, so nothing may keep a pointer to
// it across calls.
int32_t gPolyIndices[kMaxPolyIndices];
SCapturedFaces gCapturedFaces;
// The field last is the index of the newest entry, not a count: -1 means no texture has been
// recorded since beginCapture.
SCapturedTextures gCapturedTextures;
const void* gVisibleFaces[kMaxVisibleFaces];
int32_t gObjectPosition[3];
// An alias of gFixedView.t, so restoreViewState also brings back the eye that facePlaneVisible
// tests against.
int32_t (&gEyeInObject)[3] = gFixedView.t;
uint32_t gTextShadeColour = 0xFFFFFF;

namespace {
CVantorRenderer gRendererInstance;

// Asked for at each draw rather than stored in the tables, because the choice follows the frame
// buffer's current depth.
SpanRoutine generalSpan() {
    return FrameBuffer.bitsPerPixel == 32 ? span32 : span16;
}

// What an entry point sets and tests (span none: the general routine).
struct SEntry {
    RenderMode mode;
    int32_t depth;
    SpanRoutine span;
    RenderMode shadowMode;
    int32_t shadowDepth;
    SpanRoutine shadowSpan;
    bool plane, reject, uv;
};

constexpr RenderMode kTakesMode = 0xFFFFFFFFu; // the caller's mode (-1: the standard 0x2CD)

const SEntry kFlat{0xC0, 6, spanFlat, 0, 0, spanShadowDepth, true, false, false};
const SEntry kDepth{0x90, 6, spanDepthWrite, 0, 0, spanShadowStamp, true, true, false};
const SEntry kCount{0xC0, 6, spanCountPixels, 0, 0, spanShadowDepth, true, true, false};
const SEntry kVisible{0xC0, 6, spanCountVisible, 0, 0, spanCountVisibleShadow, true, false, false};
const SEntry kPerspective{0xC1, 3, spanPerspective, 0, 0, spanShadowDepth, true, true, true};
const SEntry kCopy{1, 6, spanCopy32, 0, 0, spanShadowDepth, true, false, false};
const SEntry kTextured{kTakesMode, 6, nullptr, 0, 0, spanShadowDepth, true, false, true};
// No plane test here or in kLitPacked: a packed triangle carries no plane, and fromPacked leaves
// the pointer null.
const SEntry kPacked{kTakesMode, 6, nullptr, 0, 0, spanShadowDepth, false, false, true};
const SEntry kLit{kStandardRenderMode, 6, nullptr, 0, 0, spanShadowDepth, true, false, true};
const SEntry kLitPacked{kStandardRenderMode, 6, nullptr, 0, 0, spanShadowDepth, false, false, true};
const SEntry kDecal{0x41, 6, spanDecal, 0, 0, spanShadowDepth, true, false, true};
// This row and the two Z rows below use the keyed shadow span with shadow mode 1; the other rows
// use shadow mode 0.
const SEntry kCutout{0xC3, 6, nullptr, 1, 0, spanShadowKeyed, true, false, true};
const SEntry kAlphaZ{0x3E7, 6, nullptr, 1, 0, spanShadowKeyed, true, true, true};
const SEntry kTranslucentZ{0x2E7, 6, nullptr, 1, 0, spanShadowKeyed, true, true, true};
const SEntry kAlpha{0x367, 6, nullptr, 0, 0, spanShadowDepth, true, true, true};
const SEntry kTranslucent{0x267, 6, nullptr, 0, 0, spanShadowDepth, true, true, true};
const SEntry kOverlay{0x327, 0, nullptr, 0, 0, spanShadowDepth, true, true, true};

// The corners of one polygon as the entry points take them: vertex indices at a stride of 1 (polygons)
// or 3 (faces, with u and v after each index), or a packed triangle's 16-bit indices and 8.8 u, v.
struct SCorners {
    int count = 0;
    int32_t index[kMaxPolyIndices];
    int32_t u[kMaxPolyIndices], v[kMaxPolyIndices];
    bool hasUV = false;
    const SPolyPrefix* plane = nullptr;
};

bool fromPoly(const SPolyRecord* poly, SCorners& c) {
    // The count comes from the record, so it is checked before the copy: a larger one would
    // overrun the fixed arrays here and in gPolyIndices.
    if (poly->count < 1 || poly->count > kMaxPolyIndices) return false;
    c.count = poly->count;
    c.plane = poly;
    for (int i = 0; i < c.count; ++i)
        c.index[i] = poly->indices()[i];
    return true;
}

bool fromFace(const SFaceRecord* face, SCorners& c) {
    if (face->count < 1 || face->count > kMaxPolyIndices) return false;
    c.count = face->count;
    c.plane = face;
    c.hasUV = true;
    for (int i = 0; i < c.count; ++i) {
        c.index[i] = face->vertices()[i].index;
        c.u[i] = face->vertices()[i].u;
        c.v[i] = face->vertices()[i].v;
    }
    return true;
}

void fromPacked(const SPackedTri* tri, SCorners& c) {
    c.count = 3;
    c.hasUV = true;
    for (int i = 0; i < 3; ++i) {
        c.index[i] = tri->index[i];
        // From 8.8 to 16.16, the form face records use: 0x0180 (1.5) becomes 0x18000. This undoes
        // the shift in captureCorners, except for the eight low bits lost there.
        c.u[i] = tri->u[i] << 8;
        c.v[i] = tri->v[i] << 8;
    }
}

// Has to pass before rejected or the u, v copy runs, as both index gRenderVertices without a check
// of their own.
bool indicesInTable(const SCorners& c) {
    for (int i = 0; i < c.count; ++i)
        if (c.index[i] < 0 || c.index[i] >= GLOBAL_VERTEX_COUNT) return false;
    return true;
}

// ANDs the corners' screenX words, which hold outside flags in place of a coordinate when
// kClipOutside is set. A flag left in the low five bits is shared by every corner, so no part can
// be in view. Flags 1 and 3 leave 1 and reject; flags 1 and 2 leave 0, and the polygon goes on to
// the clipper.
bool rejected(int count, const int32_t* indices) {
    uint32_t common = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
        common &= static_cast<uint32_t>(gRenderVertices[indices[i]].screenX);
    return (common & kClipOutside) && (common & 0x1F);
}

// The steps of an entry point after its capture check: plane test, indices, rejection, u and v, modes.
// False (modes untouched) when the polygon is not drawn.
bool prepare(CVantorRenderer& r, const SEntry& e, const SCorners& c, int32_t mode, bool uvInShadow = false) {
    if (c.count < 1 || !indicesInTable(c)) return false;
    // A null plane skips the test, as does planeCulling being off, which is the state
    // setScreenSpaceCulling(1) leaves.
    if (e.plane && r.planeCulling && c.plane && !facePlaneVisible(c.plane)) return false;
    std::copy(c.index, c.index + c.count, gPolyIndices);
    if (e.reject && rejected(c.count, gPolyIndices)) return false;
    // The values go into the shared vertices, so they stay there after this draw and a
    // neighbouring face using the same vertex must write its own. Shadow mode leaves them alone
    // unless the caller asks otherwise, and keepVertexUV protects those already in the vertices.
    if (e.uv && c.hasUV && !r.keepVertexUV && (!r.shadowMode || uvInShadow))
        for (int i = 0; i < c.count; ++i) {
            gRenderVertices[c.index[i]].u = c.u[i];
            gRenderVertices[c.index[i]].v = c.v[i];
        }
    // Shadow mode wins over everything, including a mode passed by the caller.
    if (r.shadowMode) {
        gRenderMode = e.shadowMode;
        gDepthMode = e.shadowDepth;
        gSpanRoutine = e.shadowSpan;
    } else {
        // Rows with a fixed mode ignore the argument; only kTextured and kPacked read it.
        gRenderMode = e.mode == kTakesMode
                          ? (mode == -1 ? kStandardRenderMode : static_cast<RenderMode>(mode))
                          : e.mode;
        gDepthMode = e.depth;
        gSpanRoutine = e.span ? e.span : generalSpan();
    }
    return true;
}

// Returns 0 when prepare drops the polygon, else 1. The 1 means it reached the clipper, not that a
// pixel was drawn.
int draw(CVantorRenderer& r, const SEntry& e, const SCorners& c, int32_t mode = -1, bool uvInShadow = false) {
    if (!prepare(r, e, c, mode, uvInShadow)) return 0;
    return r.clipAndFillPoly(c.count, gPolyIndices);
}

int drawPoly(CVantorRenderer& r, const SEntry& e, const SPolyRecord* poly, int32_t mode = -1) {
    SCorners c;
    return fromPoly(poly, c) ? draw(r, e, c, mode) : 0;
}

int drawFace(CVantorRenderer& r, const SEntry& e, const SFaceRecord* face, int32_t mode = -1,
             bool uvInShadow = false) {
    SCorners c;
    return fromFace(face, c) ? draw(r, e, c, mode, uvInShadow) : 0;
}

// Decides between the scanner that interpolates texture or shading and the depth-only one. In
// shadow mode Gouraud alone does not count; only a textured mode keeps the full scanner.
bool isAttributed(const CVantorRenderer& r) {
    return (!r.shadowMode || (gRenderMode & RM_TEXTURE)) && (gRenderMode & (RM_TEXTURE | RM_GOURAUD));
}

void recordCapturedTexture(int32_t hint, const char* name, size_t nameSize) {
    // Reads the flag through gRenderer, since CVR::texture has no renderer of its own to ask.
    if (!gRenderer->captureMode) return;
    if (gCapturedTextures.last + 1 >= kMaxCapturedTextures)
        FATAL("CVR::texture - Too many captured textures");
    SLongTextureHandle& entry = gCapturedTextures.textures[++gCapturedTextures.last];
    entry.hint = hint;
    std::memset(entry.name, 0, sizeof entry.name);
    // Copies at most one byte less than the field holds; after the clearing above, the name ends
    // in a zero even when the source fills its whole array.
    std::memcpy(entry.name, name, std::min(nameSize, sizeof entry.name - 1));
}

} // namespace

CVantorRenderer* gRenderer = &gRendererInstance;

// Must run before an object's faces are drawn: it works out the eye relative to the object, which
// the plane test uses. The eye is read at this moment, so set the camera first.
void setObjectPos(const int32_t position[3]) {
    int32_t eye[3];
    getCameraPosition(eye);
    for (int axis = 0; axis < 3; ++axis) {
        gObjectPosition[axis] = position[axis];
        // Subtracts as unsigned so that far-apart positions wrap instead of overflowing a signed
        // integer.
        gEyeInObject[axis] =
            static_cast<int32_t>(static_cast<uint32_t>(eye[axis]) - static_cast<uint32_t>(position[axis]));
    }
}

bool facePlaneVisible(const SPolyPrefix* plane) {
    // With a screen-space cull mode set, facing is decided from projected vertices instead, so the
    // plane has no say.
    if (gCullMode != 0) return true;
    // An all-zero plane stands for no plane and counts as visible; drawTexturedSlots relies on
    // this when it is given none.
    if (!plane->normal[0] && !plane->normal[1] && !plane->normal[2] && !plane->distance) return true;
    // Summed in 64 bits because each product of two 32-bit values can exceed 32.
    int64_t dot = 0;
    for (int axis = 0; axis < 3; ++axis)
        dot += static_cast<int64_t>(plane->normal[axis]) * gEyeInObject[axis];
    // An eye exactly on the plane sees the face edge-on, so it is culled. With normal (0, 0,
    // 65536) and distance 131072, an eye at z 2 gives 131072 and is dropped, while z 3 gives
    // 196608 and is kept.
    return dot > static_cast<int64_t>(plane->distance);
}

// Takes a 16.16 level and clamps it to 0..255. A level of 0x8000 gives opacity 128 and the grey
// 0x808080; 0x10000 and above give 255.
void setShadeLevel(int32_t level) {
    gGlobalOpacity = level < 0 ? 0 : level >= 0x10000 ? 255 : level >> 8;
    gTextShadeColour = static_cast<uint32_t>(gGlobalOpacity) * 0x010101u;
}

void setAdditiveBlend(int on) {
    gBlendMode = on;
}

// The member steers this class and the global steers the code below it, so change both through
// here or they disagree.
void CVantorRenderer::setShadowMode(int on) {
    shadowMode = on;
    gShadowMode = on;
}

void CVantorRenderer::setClipping(int on) {
    clipping = on;
    gClipNeeded = on;
}

// Swaps one culling method for the other: on selects the screen-space test and turns the plane
// test off, off does the reverse. A mirrored view reverses the winding on screen, hence mode 2
// instead of 1. The list calls take their fast path only after this has been turned on.
void CVantorRenderer::setScreenSpaceCulling(int on) {
    setCullMode(on ? (mirrored ? 2 : 1) : 0);
    planeCulling = !on;
}

// Kept in the top byte, ready for setColor to OR into a pixel. Only the low eight bits of the
// index survive.
void CVantorRenderer::setViewIndex(int i) {
    viewIndexBits = static_cast<int32_t>(static_cast<uint32_t>(i) << 24);
}

int CVantorRenderer::getViewIndex() const {
    // The shift brings the sign along, so indices -128..127 come back unchanged while 200 comes
    // back as -56.
    return viewIndexBits >> 24;
}

void CVantorRenderer::setColor(int r, int g, int b) {
    uint32_t pixel;
    if (FrameBuffer.bitsPerPixel == 32)
        pixel = static_cast<uint32_t>(r & 0xFF) << gRedShift |
                static_cast<uint32_t>(g & 0xFF) << gGreenShift |
                static_cast<uint32_t>(b & 0xFF) << gBlueShift;
    else
        pixel =
            static_cast<uint32_t>(r) * 65536u + static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b);
    // Tags the pixel with the view index in its top byte, in software drawing only.
    if (!gAccelerated) pixel |= static_cast<uint32_t>(viewIndexBits);
    gColor = pixel;
}

// Only stored: drawLine copies it to gColor when a line is drawn.
void CVantorRenderer::setLineColor(int32_t colour) {
    lineColour_ = colour;
}

// Mode 1 stops here; any other non-zero mode is accepted now and stops at the first
// clipAndFillPoly.
void CVantorRenderer::setProjectionMode(int m) {
    projectionMode = m;
    if (m == 1) FATAL("Ortho isn't supported any more");
}

void CVantorRenderer::refreshTexture(STextureHandle* handle) {
    selectAndUploadTexture(handle);
}

void CVantorRenderer::uploadTexture(STextureHandle* handle) {
    selectAndUploadTexture(handle);
}

void CVantorRenderer::setObjectPositionFixed(int32_t x, int32_t y, int32_t z) {
    const int32_t position[3] = {x, y, z};
    setObjectPos(position);
}

// Positions are fixed point with 256 steps to the unit, cut toward zero: 1.5 becomes 384.
void CVantorRenderer::setObjectPosition(float x, float y, float z) {
    setObjectPositionFixed(static_cast<int32_t>(x * 256), static_cast<int32_t>(y * 256),
                           static_cast<int32_t>(z * 256));
}

// Converts radians to angle units, 32768 to a half turn, so pi/2 becomes 16384. The second and
// third angles change places, because the fixed-point side takes them in the order x, z, y. A null
// offset means no translation.
void CVantorRenderer::pushTransform(float ax, float ay, float az, const float* offset) {
    constexpr double kUnitsPerRadian = 32768.0 / 3.14159265358979323846;
    const int32_t angles[3] = {static_cast<int32_t>(ax * kUnitsPerRadian),
                               static_cast<int32_t>(az * kUnitsPerRadian),
                               static_cast<int32_t>(ay * kUnitsPerRadian)};
    int32_t fixedOffset[3];
    if (offset)
        for (int axis = 0; axis < 3; ++axis)
            fixedOffset[axis] = static_cast<int32_t>(offset[axis] * 256);
    pushTransformFixed(angles, offset ? fixedOffset : nullptr);
}

void CVantorRenderer::pushTransformFixed(const int32_t angles[3], const int32_t* offset) {
    pushObjectTransform(angles[0], angles[1], angles[2], offset ? offset[0] : 0, offset ? offset[1] : 0,
                        offset ? offset[2] : 0);
}

// The leading :: picks the free function; without it the member would call itself without end.
void CVantorRenderer::pushMatrix() {
    ::pushMatrix();
}

void CVantorRenderer::popTransform() {
    ::popMatrix();
}

void CVantorRenderer::setCameraPositionFixed(int32_t x, int32_t y, int32_t z) {
    ::setCameraPosition(x, y, z);
}

void CVantorRenderer::setCameraPosition(const CVector& position) {
    setCameraPositionFixed(static_cast<int32_t>(position.x * 256), static_cast<int32_t>(position.y * 256),
                           static_cast<int32_t>(position.z * 256));
}

void CVantorRenderer::getCameraPositionFixed(int32_t out[3]) const {
    ::getCameraPosition(out);
}

CVector CVantorRenderer::getCameraPosition() const {
    int32_t eye[3];
    ::getCameraPosition(eye);
    return {eye[0] / 256.0f, eye[1] / 256.0f, eye[2] / 256.0f};
}

void CVantorRenderer::setCameraAnglesFixed(int a, int b, int c) {
    setCameraAngles(a, b, c);
}

void CVantorRenderer::getCameraAnglesFixed(int32_t out[3]) const {
    ::getCameraAngles(out);
}

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Undoes the conversion and the x, z, y order: 16384 units come back as about 1.571 radians.
CVector CVantorRenderer::getCameraAngles() const {
    int32_t angles[3];
    ::getCameraAngles(angles);
    const auto radians = [](int32_t units) { return static_cast<float>(units * kPi / 32768.0); };
    return {radians(angles[0]), radians(angles[2]), radians(angles[1])};
}

void CVantorRenderer::setCameraOrientation(const CVector& euler) {
    CMatrix m;
    m.fromEulerAngles(euler);
    setCameraMatrix(m);
}

// Rebuilds the fixed view from a float matrix: the angles, then the nine entries in 16.16, then
// the scaling for zoom and window shape. It reads the zoom and ClipWindow as they are now, so set
// the field of view and viewport first.
void CVantorRenderer::setCameraMatrix(const CMatrix& m) {
    SFixedView& fv = gFixedView;
    const CVector angles = m.toEulerAngles();
    const auto units = [](float radians) { return static_cast<int32_t>(radians * 32768.0 / kPi); };
    fv.cameraAngles[0] = units(angles.x);
    fv.cameraAngles[1] = units(angles.z);
    fv.cameraAngles[2] = units(angles.y);
    for (int i = 0; i < 9; ++i)
        fv.v[i] = static_cast<int32_t>(m.m[i] * 65536.0f);
    const int64_t projection = fv.zoom;
    // Window edges are inclusive, hence the + 1: 0 to 639 is 640 pixels wide.
    const int64_t width = ClipWindow.right - ClipWindow.left + 1;
    const int64_t height = ClipWindow.bottom - ClipWindow.top + 1;
    // A zero projection or an empty window leaves that axis unscaled rather than dividing by zero.
    if (projection != 0) {
        // The reciprocal of the zoom in 16.16: a zoom of 32768 (0.5) gives 131072 (2.0).
        scaleX = static_cast<int32_t>((int64_t{1} << 32) / projection);
        // Width over height divided by the zoom. A 640 by 480 window at zoom 65536 gives 87381,
        // about 1.333. The products are held in 64 bits.
        if (height > 0) scaleY = static_cast<int32_t>((width * 65536 / height) * 65536 / projection);
    }
    // When a division above is skipped, the scale member keeps its last value and is still applied
    // here. Entries 0, 3, 6 take the x scale, 1, 4, 7 the y scale, and 2, 5, 8 stay as they are.
    for (int i : {0, 3, 6})
        fv.v[i] = static_cast<int32_t>((static_cast<int64_t>(fv.v[i]) * scaleX) >> 16);
    for (int i : {1, 4, 7})
        fv.v[i] = static_cast<int32_t>((static_cast<int64_t>(fv.v[i]) * scaleY) >> 16);
    // Has to come last, since the inverse is derived from the scaled entries.
    updateInverseViewMatrix();
}

// Stores 18 / fov in 16.16, so 36 gives 32768 and getFieldOfView returns 36 again. Zero must not
// be passed, as it is the divisor. The view matrix takes up the new zoom when setCameraMatrix next
// runs.
void CVantorRenderer::setFieldOfView(float fov) {
    gFixedView.zoom = static_cast<int32_t>(18.0 / fov * 65536.0);
}

float CVantorRenderer::getFieldOfView() const {
    return static_cast<float>(18.0 / gFixedView.zoom * 65536.0);
}

// Writes the same zoom as setFieldOfView, so the later call wins: a scale of 2 equals a field of
// view of 36.
void CVantorRenderer::setProjectionScale(float s) {
    gFixedView.zoom = static_cast<int32_t>(65536.0 / s);
}

// Pushes a window, so each call needs a matching restoreViewport.
void CVantorRenderer::setViewport(int x, int y, int w, int h) {
    push3DWindow(x, y, w, h);
}

void CVantorRenderer::restoreViewport() {
    pop3DWindow();
}

// Packs the view into 36 words in a fixed order that restoreViewState reads back by position. A
// field added or moved in one must change in the other too.
void CVantorRenderer::saveViewState(SViewState& state) const {
    const SFixedView& fv = gFixedView;
    int32_t* w = state.words;
    *w++ = ClipWindow.xScale, *w++ = ClipWindow.yScale, *w++ = ClipWindow.xCentre, *w++ = ClipWindow.yCentre;
    w = std::copy(fv.cameraPos, fv.cameraPos + 3, w);
    w = std::copy(fv.cameraAngles, fv.cameraAngles + 3, w);
    *w++ = ClipWindow.left, *w++ = ClipWindow.right, *w++ = ClipWindow.top, *w++ = ClipWindow.bottom;
    w = std::copy(fv.t, fv.t + 3, w);
    w = std::copy(fv.v, fv.v + 9, w);
    w = std::copy(fv.inverseV, fv.inverseV + 9, w);
    *w = fv.zoom;
}

void CVantorRenderer::restoreViewState(const SViewState& state) {
    SFixedView& fv = gFixedView;
    const int32_t* w = state.words;
    ClipWindow.xScale = *w++, ClipWindow.yScale = *w++, ClipWindow.xCentre = *w++, ClipWindow.yCentre = *w++;
    std::copy(w, w + 3, fv.cameraPos), w += 3;
    std::copy(w, w + 3, fv.cameraAngles), w += 3;
    ClipWindow.left = *w++, ClipWindow.right = *w++, ClipWindow.top = *w++, ClipWindow.bottom = *w++;
    // Width and height are not among the saved words; they are worked out again from the restored
    // edges.
    ClipWindow.width = ClipWindow.right - ClipWindow.left + 1;
    ClipWindow.height = ClipWindow.bottom - ClipWindow.top + 1;
    // Restores the eye relative to the object, but gObjectPosition is not saved and keeps its
    // current value.
    std::copy(w, w + 3, fv.t), w += 3;
    std::copy(w, w + 9, fv.v), w += 9;
    std::copy(w, w + 9, fv.inverseV), w += 9;
    fv.zoom = *w;
}

// Light levels and directions are 16.16: 0.5 becomes 32768.
void CVantorRenderer::setAmbientLight(float level) {
    setAmbient(static_cast<int32_t>(level * 65536));
}

void CVantorRenderer::setLightDirectionFixed(const int32_t v[3]) {
    setLightVector(v[0], v[1], v[2]);
}

void CVantorRenderer::setLightDirection(const CVector& v) {
    setLightVector(static_cast<int32_t>(v.x * 65536), static_cast<int32_t>(v.y * 65536),
                   static_cast<int32_t>(v.z * 65536));
}

void CVantorRenderer::lightVertex(int index, const int32_t normal[3]) {
    if (index >= 0 && index < GLOBAL_VERTEX_COUNT) lightGlobalVertex(index, normal);
}

int CVantorRenderer::clipAndFillPoly(int count, const int32_t* indices) {
    if (projectionMode) FATAL("CVantorRenderer::clipAndFillPoly - Bad projection mode");
    const bool attributed = isAttributed(*this);
    // Without clipping the corners go straight to the scanner, so they must already be projected
    // and in view.
    if (!clipping) {
        if (attributed)
            scanPolygon(indices, count);
        else
            scanPolygonDepth(indices, count);
        return 1;
    }
    if (attributed) {
        // Per-vertex RGB needs its own clipper, so that colours are carried to the new corners cut
        // at the view's edges.
        if (gRenderMode & RM_VERTEX_RGB)
            clipAndScanPolygonRGB(count, indices);
        else
            clipAndScanPolygon(count, indices);
        return 1;
    }
    // Clipping can leave fewer than three corners; then nothing is drawn, yet the result is still
    // 1.
    if (clipPolygonToFrustum(count, indices) >= 3)
        scanClippedPolygonDepth(gClippedPolygon.vertex, gClippedPolygon.count);
    return 1;
}

int CVantorRenderer::flatPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kFlat, poly);
}

int CVantorRenderer::flatFace(const SFaceRecord* face) {
    SCorners c;
    if (!fromFace(face, c)) return 0;
    c.hasUV = false;
    return draw(*this, kFlat, c);
}

int CVantorRenderer::depthFace(const SFaceRecord* face) {
    SCorners c;
    if (!fromFace(face, c) || !prepare(*this, kDepth, c, -1)) return 0;
    const int saved = clipping;
    // In shadow mode, a face with no corner outside needs no clipping, so it is switched off for
    // this one fill. The member is written directly, leaving gClipNeeded alone, and is put back
    // afterwards.
    if (shadowMode && clipping) {
        bool anyOutside = false;
        for (int i = 0; i < c.count; ++i)
            anyOutside |= isOutside(gRenderVertices[c.index[i]]);
        if (!anyOutside) clipping = 0;
    }
    const int result = clipAndFillPoly(c.count, gPolyIndices);
    clipping = saved;
    return result;
}

// Counts the pixels of one face through the counting span. The counter is cleared first, so the
// total covers this face alone and a dropped face gives 0. The checks follow prepare's order but
// stop with a fatal error in shadow mode, since prepare would install a span that does not count.
int CVantorRenderer::vantorZFacetCount(const SFaceRecord* face) {
    gPixelCount = 0;
    SCorners c;
    if (!fromFace(face, c) || !indicesInTable(c)) return 0;
    if (planeCulling && !facePlaneVisible(face)) return 0;
    std::copy(c.index, c.index + c.count, gPolyIndices);
    if (rejected(c.count, gPolyIndices)) return 0;
    if (shadowMode) FATAL("Can't use vantorZFacetCount in shadow mode!");
    gRenderMode = kCount.mode;
    gDepthMode = kCount.depth;
    gSpanRoutine = kCount.span;
    clipAndFillPoly(c.count, gPolyIndices);
    return static_cast<int>(gPixelCount);
}

bool CVantorRenderer::isFaceVisible(const SPolyRecord* poly) {
    // The trial fill may add to the polygon count, so the old value is put back to keep the test
    // out of the statistics.
    const int32_t savedCount = gPolygonCount;
    gPixelCount = 0;
    SCorners c;
    if (!fromPoly(poly, c) || !prepare(*this, kVisible, c, -1)) return false;
    const int savedShadow = shadowMode;
    // Switched on only after prepare, so the counting span and modes of kVisible stay in place and
    // just the fill sees shadow mode.
    if (gAccelerated) setShadowMode(1);
    clipAndFillPoly(c.count, gPolyIndices);
    if (gAccelerated) setShadowMode(savedShadow);
    gPolygonCount = savedCount;
    return gPixelCount >= gPixelThreshold;
}

int CVantorRenderer::perspectiveFace(const SFaceRecord* face) {
    return drawFace(*this, kPerspective, face);
}

int CVantorRenderer::copyPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kCopy, poly);
}

int CVantorRenderer::texturedPoly(const SPolyRecord* poly, int32_t mode) {
    return drawPoly(*this, kTextured, poly, mode);
}

int CVantorRenderer::texturedFace(const SFaceRecord* face, int32_t mode) {
    // While capturing, the face is stored and 0 returned; endCapture draws it later. texturedPoly
    // has no such branch and draws at once.
    if (captureMode) {
        captureFaceRecord(face, mode);
        return 0;
    }
    return drawFace(*this, kTextured, face, mode);
}

int CVantorRenderer::drawPackedTri(const SPackedTri* tri, int32_t mode) {
    if (captureMode) {
        CVR::captureFace(tri, mode);
        return 0;
    }
    SCorners c;
    fromPacked(tri, c);
    return draw(*this, kPacked, c, mode);
}

int CVantorRenderer::litPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kLit, poly);
}

int CVantorRenderer::litFace(const SFaceRecord* face) {
    return drawFace(*this, kLit, face);
}

int CVantorRenderer::litPackedTri(const SPackedTri* tri) {
    SCorners c;
    fromPacked(tri, c);
    return draw(*this, kLitPacked, c);
}

int CVantorRenderer::decalFace(const SFaceRecord* face) {
    return drawFace(*this, kDecal, face);
}

int CVantorRenderer::cutoutFace(const SFaceRecord* face) {
    // The final true lets u and v reach the vertices in shadow mode as well, which no other face
    // call does.
    return drawFace(*this, kCutout, face, -1, true);
}

int CVantorRenderer::alphaPolyZ(const SPolyRecord* poly) {
    return drawPoly(*this, kAlphaZ, poly);
}

int CVantorRenderer::alphaFaceZ(const SFaceRecord* face) {
    return drawFace(*this, kAlphaZ, face);
}

int CVantorRenderer::translucentPolyZ(const SPolyRecord* poly) {
    return drawPoly(*this, kTranslucentZ, poly);
}

int CVantorRenderer::translucentFaceZ(const SFaceRecord* face) {
    return drawFace(*this, kTranslucentZ, face);
}

int CVantorRenderer::alphaPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kAlpha, poly);
}

int CVantorRenderer::alphaFace(const SFaceRecord* face) {
    return drawFace(*this, kAlpha, face);
}

int CVantorRenderer::translucentPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kTranslucent, poly);
}

int CVantorRenderer::translucentFace(const SFaceRecord* face) {
    return drawFace(*this, kTranslucent, face);
}

int CVantorRenderer::overlayPoly(const SPolyRecord* poly) {
    return drawPoly(*this, kOverlay, poly);
}

int CVantorRenderer::overlayFace(const SFaceRecord* face) {
    return drawFace(*this, kOverlay, face);
}

// Hands the spans to the caller's routine instead of gSpanRoutine. It clips whatever the clipping
// flag says, draws nothing in shadow mode, and returns 0 when clipping leaves fewer than three
// corners.
int CVantorRenderer::spanFuncPoly(const SPolyRecord* poly, SpanRoutine callback) {
    SCorners c;
    if (!fromPoly(poly, c) || !indicesInTable(c)) return 0;
    if (planeCulling && !facePlaneVisible(poly)) return 0;
    if (shadowMode) return 0;
    std::copy(c.index, c.index + c.count, gPolyIndices);
    gRenderMode = 0xC4;
    gDepthMode = DM_VERTEX_RECIPROCAL;
    if (clipPolygonToFrustum(c.count, gPolyIndices) < 3) return 0;
    scanPolygonWithCallback(gClippedPolygon.vertex, gClippedPolygon.count, callback);
    return 1;
}

// Records are 60 bytes apart: a 24-byte header and three corners of 12 bytes (index, u, v).
// drawFaceList has room for four corners, so 24 + 48 = 72.
void CVantorRenderer::drawTriList(const SFaceRecord* faces, int count, int32_t mode) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(faces);
    if (captureMode) {
        for (int i = 0; i < count; ++i)
            captureTriRecord(reinterpret_cast<const SFaceRecord*>(bytes + 60 * i), mode);
        return;
    }
    drawFaceArray(bytes, count, 60, mode);
}

void CVantorRenderer::drawFaceList(const SFaceRecord* faces, int count, int32_t mode) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(faces);
    if (captureMode) {
        for (int i = 0; i < count; ++i)
            captureFaceRecord(reinterpret_cast<const SFaceRecord*>(bytes + 72 * i), mode);
        return;
    }
    drawFaceArray(bytes, count, 72, mode);
}

void CVantorRenderer::drawFaceArray(const uint8_t* faces, int count, int stride, int32_t mode) {
    // Resolved here because the fast path below casts the mode straight into gRenderMode.
    if (mode == -1) mode = static_cast<int32_t>(kStandardRenderMode);
    // The fast path neither clips nor tests planes, so it is open only when both are off and a
    // screen-space cull mode is set. Otherwise each face goes through texturedFace.
    if (clipping || planeCulling || gCullMode == 0) {
        for (int i = 0; i < count; ++i)
            texturedFace(reinterpret_cast<const SFaceRecord*>(faces + stride * i), mode);
        return;
    }
    if (shadowMode) {
        gRenderMode = 0;
        gDepthMode = DM_NONE;
        gSpanRoutine = spanShadowDepth;
    } else {
        gRenderMode = static_cast<RenderMode>(mode);
        gDepthMode = DM_VERTEX_RECIPROCAL;
        gSpanRoutine = generalSpan();
    }
    // Accelerated drawing gathers pointers to the front-facing records and passes them on in one
    // batch. No u, v are copied to the vertices, as the records carry them.
    if (!shadowMode && gAccelerated) {
        int collected = 0;
        for (int i = 0; i < count; ++i) {
            const auto* face = reinterpret_cast<const SFaceRecord*>(faces + stride * i);
            SCorners c;
            if (!fromFace(face, c) || c.count < 3 || !indicesInTable(c) || !isFaceFrontFacing(face)) continue;
            // Stops one short of the array's size, so the last slot is never filled.
            if (collected >= kMaxVisibleFaces - 1)
                FATAL("CVantorRenderer::vantorGZFacetList - Too many visible faces at once : %d",
                      collected + 1);
            gVisibleFaces[collected++] = face;
        }
        if (collected)
            apiDrawPolyList(gRenderVertices, gVisibleFaces, collected, static_cast<uint32_t>(mode));
        return;
    }
    for (int i = 0; i < count; ++i) {
        SCorners c;
        if (!fromFace(reinterpret_cast<const SFaceRecord*>(faces + stride * i), c) || c.count < 3) continue;
        // Only triangles and quads are scanned here; with five or more corners just the first
        // three are used.
        c.count = c.count == 4 ? 4 : 3;
        if (!indicesInTable(c)) continue;
        std::copy(c.index, c.index + c.count, gPolyIndices);
        if (shadowMode) {
            scanPolygonDepth(gPolyIndices, c.count);
            continue;
        }
        if (!keepVertexUV)
            for (int k = 0; k < c.count; ++k) {
                gRenderVertices[c.index[k]].u = c.u[k];
                gRenderVertices[c.index[k]].v = c.v[k];
            }
        scanPolygon(gPolyIndices, c.count);
    }
}

// The packed-triangle twin of drawFaceArray, with the same condition for its fast path. Here the
// accelerated test sits inside the loop, and the batch is sent after it.
void CVantorRenderer::vantorGZFacetList(const SPackedTri* tris, int count, int32_t mode) {
    if (captureMode) {
        for (int i = 0; i < count; ++i)
            CVR::captureFace(&tris[i], mode);
        return;
    }
    if (mode == -1) mode = static_cast<int32_t>(kStandardRenderMode);
    if (clipping || planeCulling || gCullMode == 0) {
        for (int i = 0; i < count; ++i)
            drawPackedTri(&tris[i], mode);
        return;
    }
    if (shadowMode) {
        gRenderMode = 0;
        gDepthMode = DM_NONE;
        gSpanRoutine = spanShadowDepth;
    } else {
        gRenderMode = static_cast<RenderMode>(mode);
        gDepthMode = DM_VERTEX_RECIPROCAL;
        gSpanRoutine = generalSpan();
    }
    int collected = 0;
    for (int i = 0; i < count; ++i) {
        SCorners c;
        fromPacked(&tris[i], c);
        if (!indicesInTable(c)) continue;
        if (!shadowMode && gAccelerated) {
            if (!isTriangleRecordFrontFacing(&tris[i])) continue;
            if (collected >= kMaxVisibleFaces - 1)
                FATAL("CVantorRenderer::vantorGZFacetList - Too many visible faces at once : %d",
                      collected + 1);
            gVisibleFaces[collected++] = &tris[i];
            continue;
        }
        std::copy(c.index, c.index + 3, gPolyIndices);
        if (shadowMode) {
            scanPolygonDepth(gPolyIndices, 3);
            continue;
        }
        if (!keepVertexUV)
            for (int k = 0; k < 3; ++k) {
                gRenderVertices[c.index[k]].u = c.u[k];
                gRenderVertices[c.index[k]].v = c.v[k];
            }
        scanPolygon(gPolyIndices, 3);
    }
    // Stays 0 in software and shadow drawing, where each triangle was already scanned in the loop.
    if (collected) apiDrawPolyList2(gRenderVertices, gVisibleFaces, collected, static_cast<uint32_t>(mode));
}

// Draws polygons given as bare index lists, each taking stride entries and ended early by 0xFFFF.
// With a stride of 4, {5, 6, 7, 0xFFFF} is a triangle and {5, 6, 7, 8} a quad. There is no u or v,
// so the vertices' own are used.
void CVantorRenderer::drawIndexedPolygons(const uint16_t* lists, int count, int stride, int32_t mode) {
    if (captureMode) FATAL("Can't capture this type of face!");
    if (mode == -1) mode = static_cast<int32_t>(kStandardRenderMode);
    if (stride < 1) return;
    for (int i = 0; i < count; ++i) {
        const uint16_t* list = lists + static_cast<int64_t>(i) * stride;
        int n = 0;
        while (n < stride && list[n] != 0xFFFF)
            ++n;
        // Lists too short to form a polygon or too long for gPolyIndices are skipped, and the rest
        // still drawn.
        if (n < 3 || n > kMaxPolyIndices) continue;
        bool inTable = true;
        for (int k = 0; k < n; ++k) {
            inTable &= list[k] < GLOBAL_VERTEX_COUNT;
            gPolyIndices[k] = list[k];
        }
        if (!inTable) continue;
        // Facing is judged from the first three vertices alone, and only when a cull mode is set.
        if (gCullMode != 0 &&
            !isFrontFacing(&gRenderVertices[list[0]], &gRenderVertices[list[1]], &gRenderVertices[list[2]]))
            continue;
        if (shadowMode) {
            gRenderMode = 0;
            gDepthMode = DM_NONE;
            gSpanRoutine = spanShadowDepth;
            if (!clipping)
                scanPolygonDepth(gPolyIndices, n);
            else if (clipPolygonToFrustum(n, gPolyIndices) >= 3)
                scanClippedPolygonDepth(gClippedPolygon.vertex, gClippedPolygon.count);
            continue;
        }
        gRenderMode = static_cast<RenderMode>(mode);
        gDepthMode = DM_VERTEX_RECIPROCAL;
        gSpanRoutine = mode == 0xC0 ? spanDepthMax : generalSpan();
        if (clipping || isAttributed(*this)) {
            if (gRenderMode & RM_VERTEX_RGB)
                clipAndScanPolygonRGB(n, gPolyIndices);
            else
                clipAndScanPolygon(n, gPolyIndices);
        } else if (clipPolygonToFrustum(n, gPolyIndices) >= 3) {
            scanClippedPolygonDepth(gClippedPolygon.vertex, gClippedPolygon.count);
        }
    }
}

void CVantorRenderer::drawLine(int a, int b) {
    if (a < 0 || b < 0 || a >= GLOBAL_VERTEX_COUNT || b >= GLOBAL_VERTEX_COUNT) return;
    // Replaces the current drawing colour and does not restore it.
    gColor = static_cast<uint32_t>(lineColour_);
    drawLine3DVertexDepth(gRenderVertices[a], gRenderVertices[b]);
}

// Tests one projected vertex against the depth buffer. In shadow mode, lying in view is enough.
bool CVantorRenderer::isVertexVisible(SRenderVertex& vertex) const {
    if (isOutside(vertex)) return false;
    if (shadowMode) return true;
    // Converts z in place, which is why the vertex is not const; the caller's copy is changed
    // afterwards.
    setReciprocalDepth(&vertex, 1);
    const int x = vertex.screenX >> 16, y = vertex.screenY >> 16;
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height || y >= kMaxScreenRows ||
        !FrameBuffer.zRows[y])
        return false;
    // Depths are reciprocals, so larger is nearer: the vertex shows when the stored value is no
    // larger than its own.
    return FrameBuffer.zRows[y][x] <= static_cast<uint32_t>(vertex.z);
}

// Empties both capture lists and picks the replay order: 0 for farthest first, anything else for
// nearest first. In shadow mode capturing stays off, so faces are drawn directly.
void CVantorRenderer::beginCapture(int order) {
    if (shadowMode) {
        captureMode = 0;
        return;
    }
    gCapturedFaces.count = 0;
    gCapturedTextures.last = -1;
    captureMode = order ? 2 : 1;
}

void CVantorRenderer::endCapture() {
    if (shadowMode) return;
    SCapturedFace* faces = gCapturedFaces.faces;
    const int count = gCapturedFaces.count;
    // Sorts on the nearest corner's z: depths 100, 300, 200 replay as 300, 200, 100 in mode 1. The
    // stable sort keeps capture order among equal depths, so coplanar faces do not swap from frame
    // to frame.
    if (captureMode == 1)
        std::stable_sort(faces, faces + count, [](const SCapturedFace& a, const SCapturedFace& b) {
            return a.nearest > b.nearest;
        });
    else
        std::stable_sort(faces, faces + count, [](const SCapturedFace& a, const SCapturedFace& b) {
            return a.nearest < b.nearest;
        });
    // Must be cleared before the replay: drawPackedTri would otherwise store the triangles again,
    // and CVR::texture would add to the list being read.
    captureMode = 0;
    // With clipping on, captureFace could not test facing, so back faces are left for the
    // screen-space test during the replay.
    if (clipping) setScreenSpaceCulling(1);
    int32_t previous = -1;
    for (int i = 0; i < count; ++i) {
        const int32_t texture = faces[i].texture;
        // Selects a texture only when it changes between neighbours. An index of -1 belongs to a
        // face captured before any texture call and leaves the current texture as it is.
        if (texture != previous && texture >= 0 && texture < kMaxCapturedTextures)
            CVR::texture(&gCapturedTextures.textures[texture]);
        previous = texture;
        drawPackedTri(&faces[i].tri, faces[i].mode);
    }
    // Leaves plane culling on and the cull mode at 0, whatever they were before the capture.
    setScreenSpaceCulling(0);
}

namespace {
void captureCorners(const SFaceRecord* face, int a, int b, int c, int32_t mode) {
    SPackedTri tri;
    const int corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const SFaceVertex& v = face->vertices()[corners[i]];
        tri.index[i] = static_cast<uint16_t>(v.index);
        // Reduces 16.16 to 8.8: 0x18000 becomes 0x0180. Whole parts above 255 wrap.
        tri.u[i] = static_cast<uint16_t>(v.u >> 8);
        tri.v[i] = static_cast<uint16_t>(v.v >> 8);
        // Checks the full index, not the 16-bit copy, so one that was cut to fit cannot pass as a
        // valid vertex.
        if (v.index < 0 || v.index >= GLOBAL_VERTEX_COUNT) return;
    }
    CVR::captureFace(&tri, mode);
}
} // namespace

void CVantorRenderer::captureTriRecord(const SFaceRecord* face, int32_t mode) {
    if (face->count < 3) return;
    // The plane is tested now because the packed triangle stored for later does not carry it.
    if (planeCulling && !facePlaneVisible(face)) return;
    captureCorners(face, 0, 1, 2, mode);
}

void CVantorRenderer::captureFaceRecord(const SFaceRecord* face, int32_t mode) {
    if (face->count < 3) return;
    if (planeCulling && !facePlaneVisible(face)) return;
    captureCorners(face, 0, 1, 2, mode);
    // Splits a quad along the diagonal from corner 0 to corner 2: the triangles 0, 1, 2 and 0, 2,
    // 3.
    if (face->count == 4) captureCorners(face, 0, 2, 3, mode);
}

int drawTexturedSlots(int count, const int* slots, const int32_t plane[4], int32_t mode) {
    if (count < 1 || count > kMaxPolyIndices) return 0;
    // Lays out a polygon record by hand: the count in word 1, the plane in words 2 to 5 and the
    // indices from word 6. A null plane is written as zeros, which facePlaneVisible takes as
    // visible.
    int32_t words[6 + kMaxPolyIndices] = {0, count};
    for (int i = 0; i < 4; ++i)
        words[2 + i] = plane ? plane[i] : 0;
    for (int i = 0; i < count; ++i)
        words[6 + i] = slots[i];
    return gRenderer->texturedPoly(reinterpret_cast<const SPolyRecord*>(words), mode);
}

void (*gTextureSelectHook)(const char* name) = nullptr;

void CVR::texture(STextureHandle* handle) {
    if (gTextureSelectHook) gTextureSelectHook(handle->name);
    // The texture is selected even while capturing; recording it as well lets endCapture select it
    // again for the faces that follow.
    selectTexture(handle);
    recordCapturedTexture(handle->hint, handle->name, sizeof handle->name);
}

void CVR::texture(SLongTextureHandle* handle) {
    if (gTextureSelectHook) gTextureSelectHook(handle->name);
    selectTexture(handle);
    recordCapturedTexture(handle->hint, handle->name, sizeof handle->name);
}

// Stores a copy of the triangle with the latest texture index and its smallest z, the sort key.
// Triangles with a vertex outside the table are dropped.
void CVR::captureFace(const SPackedTri* tri, int32_t mode) {
    for (uint16_t index : tri->index)
        if (index >= GLOBAL_VERTEX_COUNT) return;
    const SRenderVertex& a = gRenderVertices[tri->index[0]];
    const SRenderVertex& b = gRenderVertices[tri->index[1]];
    const SRenderVertex& c = gRenderVertices[tri->index[2]];
    // When clipping, corners may lie outside and have no screen position to judge facing by, so
    // only triangles wholly outside are dropped. Without clipping, back faces are dropped here.
    if (gRenderer->clipping) {
        const uint32_t common = static_cast<uint32_t>(a.screenX) & static_cast<uint32_t>(b.screenX) &
                                static_cast<uint32_t>(c.screenX);
        if ((common & kClipOutside) && (common & 0x1F)) return;
    } else if (!isTriangleRecordFrontFacing(tri)) {
        return;
    }
    if (gCapturedFaces.count >= kMaxCapturedFaces) FATAL("CVR::captureFace - too many faces captured");
    gCapturedFaces.faces[gCapturedFaces.count++] = {gCapturedTextures.last, mode, std::min({a.z, b.z, c.z}),
                                                    *tri};
}
