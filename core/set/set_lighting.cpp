/*
 * Turns the frame's lights into vertex colours and hands the faces to the renderer. Lights are
 * gathered in gSetLights; setLightingFrame stores an object's place and box in gLightingFrame, and
 * the first light sum after it picks the lights that reach the object, a choice later vertices
 * share. rotateVerticies projects points into gRenderVertices and lightVerticies colours the same
 * slots, so both must run before the draw calls whose faces index them. Debug flags can drop the
 * faces or replace them with halos.
 */
#include "core/set/set_lighting.h"

#include "core/camera/point_light.h"
#include "core/light/mirror.h"

#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "core/math/approx.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/span.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SSetLights gSetLights;
SLightingFrame gLightingFrame;
// Called at the start of most model services with what they were given; null means no reports.
void (*gModelServiceHook)(const SModelServiceCall& call) = nullptr;

namespace {

int32_t gIntensity[65536];
bool gIntensityBuilt = false;

// The face normals of the last packed triangle list, and every vertex normal of the last lit batch (x
// 65535, world space), which the halo polygons map to texture coordinates.
int32_t gNormalTable[kMaxPackedNormals][3];
int32_t gVertexNormals[GLOBAL_VERTEX_COUNT][3];

// Gamma is 16.16: 0x10000 is exponent 1 and keeps values as they are, while 0x8000 takes the
// square root, so entry 16384 becomes 32768. Results below 256 are raised to 256, so even entry 0
// is not fully black.
void buildIntensityTable(int32_t gamma) {
    const double exponent = gamma / 65536.0;
    for (int i = 0; i < 65536; ++i) {
        const auto v = static_cast<int32_t>(65536.0 * std::pow(i / 65536.0, exponent));
        gIntensity[i] = std::max(256, v);
    }
    gIntensityBuilt = true;
}

int32_t clampChannel(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
}

// The products are summed in 64 bits and shifted once at the end, so neither overflow nor three
// separate roundings occur. 0x10000 times 0x8000 gives 0x8000.
int64_t dot64(const int32_t a[3], const int32_t b[3]) {
    return (static_cast<int64_t>(a[0]) * b[0] + static_cast<int64_t>(a[1]) * b[1] +
            static_cast<int64_t>(a[2]) * b[2]) >>
           16;
}

int64_t mul16(int64_t a, int64_t b) {
    return (a * b) >> 16;
}

CVector toVector16(const int32_t v[3]) {
    return {v[0] / 65536.0f, v[1] / 65536.0f, v[2] / 65536.0f};
}

// The frame's object point (1/256 units) in world space (1/256 units).
void objectToWorld(const int32_t p[3], int32_t out[3]) {
    const SLightingFrame& f = gLightingFrame;
    // Rotation first, then the origin, and rounding to the nearest 1/256. With no rotation and an
    // origin x of 10, a point x of 256 becomes 11.0, stored as 2816.
    const CVector w = f.orientation.transform({p[0] / 256.0f, p[1] / 256.0f, p[2] / 256.0f});
    out[0] = static_cast<int32_t>(std::lround((w.x + f.origin.x) * 256.0));
    out[1] = static_cast<int32_t>(std::lround((w.y + f.origin.y) * 256.0));
    out[2] = static_cast<int32_t>(std::lround((w.z + f.origin.z) * 256.0));
}

// A direction has no place, so only the rotation is applied and the origin left out.
void objectNormalToWorld(const int32_t n[3], int32_t out[3]) {
    const CVector w = gLightingFrame.orientation.transform(toVector16(n));
    out[0] = static_cast<int32_t>(w.x * 65536.0f);
    out[1] = static_cast<int32_t>(w.y * 65536.0f);
    out[2] = static_cast<int32_t>(w.z * 65536.0f);
}

// The light is moved into the object's axes by the inverse rotation and compared as a cube of half
// size r, not as a sphere. Near a box corner it may accept a light that does not quite reach, but
// it does not miss one that does.
bool omniReachesBox(const C3DSLight* omni) {
    const SLightingFrame& f = gLightingFrame;
    const CVector local = f.orientation.transformTransposed(omni->position - f.origin);
    const float r = omni->radius;
    return local.x + r >= f.boxMin.x && local.x - r <= f.boxMax.x && local.y + r >= f.boxMin.y &&
           local.y - r <= f.boxMax.y && local.z + r >= f.boxMin.z && local.z - r <= f.boxMax.z;
}

void addSpot(CVantorLight* light, bool cull) {
    SLightingFrame& f = gLightingFrame;
    if (!light || !light->on) return;
    if (cull && !light->isBoxInFrustum(f.origin, f.angles, f.boxMin, f.boxMax)) return;
    if (f.spotCount < kMaxDynamicLights + kMaxStaticLights) f.spots[f.spotCount++] = light;
}

void addPoint(SPointLight* light, bool cull) {
    SLightingFrame& f = gLightingFrame;
    if (cull && !light->touchesBox(f.origin, f.orientation, f.boxMin, f.boxMax)) return;
    if (f.pointCount < kMaxPointLights + kMaxViewPointLights) f.points[f.pointCount++] = light;
}

// Runs once for each lighting frame, because the mode it leaves behind stops sumLightAtPoint from
// calling it again. Lights of a single view are taken only in culled mode and only for view 0.
void selectLights() {
    SLightingFrame& f = gLightingFrame;
    const SSetLights& l = gSetLights;
    const bool cull = f.mode == eLightsCulled;
    f.spotCount = f.omniCount = f.pointCount = 0;
    for (int i = 0; i < l.dynamicCount; ++i)
        addSpot(l.dynamic[i], cull);
    for (int i = 0; i < l.staticCount; ++i)
        addSpot(l.statics[i].light, cull);
    for (int i = 0; i < l.omniCount; ++i)
        if (l.omni[i] && (!cull || omniReachesBox(l.omni[i]))) f.omni[f.omniCount++] = l.omni[i];
    for (int i = 0; i < l.pointCount; ++i)
        addPoint(l.point[i], cull);
    if (cull)
        for (int i = 0; i < l.viewPointCount; ++i)
            if (l.viewPoint[i].view == 0) addPoint(l.viewPoint[i].light, true);
    // One colour serves the whole object. With no omni light omniColor keeps its old contents, so
    // readers must test omniCount first.
    if (f.omniCount > 0) {
        // The omni colour is taken once per frame at the centre of the object's box, in world space.
        const CVector centre = (f.boxMin + f.boxMax) * 0.5f;
        omniColorAt(f.origin + f.orientation.transform(centre), f.omni, f.omniCount, f.omniColor);
    }
    f.mode = eLightsSelected;
}

void setVertexColor(SRenderVertex& v, int32_t r, int32_t g, int32_t b) {
    v.shade = r, v.green = g, v.blue = b;
}

// The slots are a fixed array, so a larger batch must stop here; exactly GLOBAL_VERTEX_COUNT is
// allowed. The first letter of `what` picks the method name for the message.
void checkBatch(const char* what, int n) {
    if (n > GLOBAL_VERTEX_COUNT)
        FATAL("CVantorSet::%s - tried to %s %d vertices, but GLOBAL_VERTEX_COUNT = %d",
              what[0] == 'r' ? "rotateVerticies" : "lightVerticies", what, n, GLOBAL_VERTEX_COUNT);
}

// The face normal (b - a) x (c - a), the front side of a world triangle, normalised to 65535.
void faceNormal(const int32_t (*points)[3], int a, int b, int c, int32_t out[3]) {
    // Differences and products are taken in double, as they can exceed 32 bits, and are clamped
    // before the cast. For corners (0,0,0), (256,0,0), (0,256,0) the product is (0,0,65536),
    // pointing along +z; swapping two corners turns it round.
    const double ux = points[b][0] - points[a][0], uy = points[b][1] - points[a][1],
                 uz = points[b][2] - points[a][2];
    const double vx = points[c][0] - points[a][0], vy = points[c][1] - points[a][1],
                 vz = points[c][2] - points[a][2];
    int32_t n[3] = {static_cast<int32_t>(std::clamp(uy * vz - uz * vy, -2e9, 2e9)),
                    static_cast<int32_t>(std::clamp(uz * vx - ux * vz, -2e9, 2e9)),
                    static_cast<int32_t>(std::clamp(ux * vy - uy * vx, -2e9, 2e9))};
    normalizeFixedVectorFP(n);
    std::copy(n, n + 3, out);
}

void report(SModelServiceCall::Kind kind, int count, const void* faces = nullptr, int32_t mode = 0,
            int first = 0, int faceKind = 0, bool normals = false, const int32_t (*points)[3] = nullptr) {
    if (gModelServiceHook) gModelServiceHook({kind, count, first, faceKind, normals, faces, mode, points});
}

bool vertexIndexOk(int i, int n) {
    return i >= 0 && i < n;
}

// The halo texture's period in the 16.16 normal coordinates.
constexpr int32_t kHaloPeriod = 0x10000;

// Draws a copy of the face whose texture coordinates come from the vertex normals, leaving the
// caller's face unchanged. A bad corner count or vertex index drops the whole face.
void haloFace(const SFaceRecord* face, int corners) {
    // The copy is passed on as an SFaceRecord, so the corners must follow the prefix directly.
    struct {
        SPolyPrefix prefix;
        SFaceVertex v[kMaxPolyIndices];
    } copy;
    if (corners < 3 || corners > kMaxPolyIndices) return;
    std::memcpy(&copy.prefix, face, sizeof(SPolyPrefix));
    int32_t u0 = 0, v0 = 0;
    for (int k = 0; k < corners; ++k) {
        const SFaceVertex& src = face->vertices()[k];
        copy.v[k] = src;
        const int i = src.index;
        if (!vertexIndexOk(i, GLOBAL_VERTEX_COUNT)) return;
        int32_t u = 0x8000 + gVertexNormals[i][0], v = 0x8000 - gVertexNormals[i][1];
        if (k == 0) {
            u0 = u, v0 = v;
        } else {
            // Keeps each corner within half a period of the first, so the texture does not run
            // backwards across the face. With u0 = 60000 and u = 1000 the gap is 59000, above
            // 32768, so u becomes 66536.
            if (u - u0 > kHaloPeriod / 2) u -= kHaloPeriod;
            if (u0 - u > kHaloPeriod / 2) u += kHaloPeriod;
            if (v - v0 > kHaloPeriod / 2) v -= kHaloPeriod;
            if (v0 - v > kHaloPeriod / 2) v += kHaloPeriod;
        }
        copy.v[k].u = u * 256;
        copy.v[k].v = v * 256;
    }
    copy.prefix.count = corners;
    gRenderer->translucentFace(reinterpret_cast<const SFaceRecord*>(&copy));
}

// Halo polygons: the faces mapped by their vertex normals onto the background texture.
template <class Corners> void drawHalo(int count, Corners&& faceAt) {
    // Set up at the first call and then kept, so the handle's address stays the same for later
    // calls.
    static STextureHandle background = [] {
        STextureHandle h;
        std::strncpy(h.name, "BACKGND.RAW", sizeof(h.name) - 1);
        return h;
    }();
    CVR::texture(&background);
    int32_t intensity;
    if (gGameState->lightDebug2 == 2) {
        intensity = gGlobalOpacity * 256;
    } else {
        intensity = 0xFFFF;
        gRenderer->setShade(static_cast<int32_t>(mul16(0xFFFF - gObjectFog, intensity)));
        gRenderer->setAdditive(0);
    }
    for (int i = 0; i < count; ++i) {
        const SFaceRecord* face = faceAt(i);
        // In debug mode 2 the opacity decides: 253 x 256 = 64768 takes the halo, 254 x 256 = 65024
        // the lit face. In the other modes the intensity is 0xFFFF, so the lit face is used.
        if (intensity < 65001)
            haloFace(face, face->count);
        else
            gRenderer->litFace(face);
    }
}

void outlineFace(const SFaceRecord* face) {
    const int n = face->count;
    if (n < 2 || n > kMaxPolyIndices) return;
    // The remainder joins the last corner to the first and closes the outline.
    for (int k = 0; k < n; ++k)
        gRenderer->drawLine(face->vertices()[k].index, face->vertices()[(k + 1) % n].index);
}

// The screen rectangle of vertices 0..n-1 into the dirty-rectangle collector, when there is one.
void addBatchBounds(int n) {
    CVantorCamera* collector = gRectCollector;
    if (!collector || n <= 0) return;
    const SClipWindow& w = ClipWindow;
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    auto take = [&](int64_t x, int64_t y) {
        x = std::clamp<int64_t>(x, w.left, w.right);
        y = std::clamp<int64_t>(y, w.top, w.bottom);
        x0 = std::min<int32_t>(x0, static_cast<int32_t>(x)),
        x1 = std::max<int32_t>(x1, static_cast<int32_t>(x));
        y0 = std::min<int32_t>(y0, static_cast<int32_t>(y)),
        y1 = std::max<int32_t>(y1, static_cast<int32_t>(y));
    };
    for (int i = 0; i < n && i < GLOBAL_VERTEX_COUNT; ++i) {
        const SRenderVertex& v = gRenderVertices[i];
        // A vertex inside the window already has its screen position. One outside is projected
        // here in 64 bits and clamped to the window edge, so a partly visible batch still gets a
        // rectangle that covers it.
        if (!isOutside(v)) {
            take(v.screenX >> 16, v.screenY >> 16);
            continue;
        }
        if (v.z <= 0) {
            // Behind the eye the projection turns over: the vertex may reach either edge.
            take(w.left, w.top);
            take(w.right, w.bottom);
            continue;
        }
        // The test above leaves just vertices with z above zero, so the division is defined.
        take((static_cast<int64_t>(v.x) * w.xScale / v.z + w.xCentre) >> 16,
             (static_cast<int64_t>(v.y) * w.yScale / v.z + w.yCentre) >> 16);
    }
    if (x0 <= x1) collector->addDirtyRect(x0, x1, y0, y1);
}

} // namespace

// Drops the lists that are filled anew for a frame; static and omni lights stay until clearAll.
// The lists hold pointers and free nothing, so a light must outlive its entry.
void SSetLights::clearFrameLights() {
    dynamicCount = pointCount = viewPointCount = 0;
}

void SSetLights::clearAll() {
    clearFrameLights();
    staticCount = omniCount = 0;
}

// If no gamma has been set yet, a table with exponent 1 is built at the first call.
const int32_t* lightIntensityTable() {
    if (!gIntensityBuilt) buildIntensityTable(0x10000);
    return gIntensity;
}

// Entries of the list must not be null; selectLights filters them. A light with radius 0 acts as
// ambient colour everywhere, while the others fade linearly to nothing at their radius.
void omniColorAt(const CVector& point, C3DSLight* const* omni, int count, int32_t out[3]) {
    double ambient[3] = {}, lit[3] = {};
    bool anyAmbient = false;
    for (int i = 0; i < count; ++i) {
        const C3DSLight* light = omni[i];
        if (light->radius == 0.0f) {
            anyAmbient = true;
            for (int c = 0; c < 3; ++c)
                ambient[c] += light->color[c];
            continue;
        }
        const CVector d = point - light->position;
        const float distance = approxSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance > light->radius) continue;
        const double k = (1.0 - distance / light->radius) * 0.666 * 2.0;
        for (int c = 0; c < 3; ++c)
            lit[c] += k * light->color[c];
    }
    for (int c = 0; c < 3; ++c) {
        // Without an ambient light the base is 43690, about two thirds of full. A light of colour
        // 0.25 at half its radius has k = 0.5 x 0.666 x 2 = 0.666 and adds 0.1665 x 65536, which
        // gives about 54600.
        const double base = anyAmbient ? ambient[c] * 65536.0 : 43690.0;
        out[c] = clampChannel(static_cast<int64_t>(std::clamp(base + lit[c] * 65536.0, -1e12, 1e12)));
    }
}

// A light that is null, off or already listed is ignored, so repeated calls do no harm. One too
// many is fatal here, whereas surplus point lights are silently dropped.
void CVantorSet::addDynamicLight(CVantorLight* light) {
    SSetLights& l = gSetLights;
    if (!light || !light->on) return;
    for (int i = 0; i < l.dynamicCount; ++i)
        if (l.dynamic[i] == light) return;
    if (l.dynamicCount >= kMaxDynamicLights) FATAL("Too many dynamic lights!");
    l.dynamic[l.dynamicCount++] = light;
}

// There is no check for duplicates: a light added twice counts twice, and removePointLight takes
// out just the first entry.
void CVantorSet::addPointLight(SPointLight* light) {
    SSetLights& l = gSetLights;
    if (!light || light->fixedRadius < 256 || l.pointCount >= kMaxPointLights) return;
    l.point[l.pointCount++] = light;
}

void CVantorSet::removePointLight(SPointLight* light) {
    SSetLights& l = gSetLights;
    for (int i = 0; i < l.pointCount; ++i)
        if (l.point[i] == light) {
            // Closes the gap by moving the later entries down, which keeps their order.
            std::copy(l.point + i + 1, l.point + l.pointCount, l.point + i);
            --l.pointCount;
            return;
        }
}

// The view index is taken at the time of the call, so a light added between setupMirrorView and
// restoreMainView belongs to that mirror.
void CVantorSet::addViewPointLight(SPointLight* light) {
    SSetLights& l = gSetLights;
    if (!light || l.viewPointCount >= kMaxViewPointLights) return;
    l.viewPoint[l.viewPointCount++] = {light, gRenderer->getViewIndex()};
}

// Must be called before an object is lit, as it resets the mode and so forces a new choice of
// lights. Without an origin the lights are taken without culling. Spot lights are culled with
// `angles` and the rest with `orientation`, so both must describe the same rotation.
void CVantorSet::setLightingFrame(const CVector* origin, const CVector* angles, const CVector* boxMin,
                                  const CVector* boxMax, const CMatrix* orientation) {
    SLightingFrame& f = gLightingFrame;
    f.orientation = orientation ? *orientation : CMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    if (!origin) {
        f.origin = f.angles = f.boxMin = f.boxMax = CVector(0, 0, 0);
        f.mode = eLightsAll;
        return;
    }
    f.origin = *origin;
    f.angles = angles ? *angles : CVector(0, 0, 0);
    f.boxMin = boxMin ? *boxMin : CVector(0, 0, 0);
    f.boxMax = boxMax ? *boxMax : CVector(0, 0, 0);
    f.mode = eLightsCulled;
}

// Adds up the light at a world point in 1/256 units; with no normal, the facing of the surface
// plays no part and the sun is left out. Lights added after the first call for a lighting frame
// are not seen until setLightingFrame runs again.
int32_t CVantorSet::sumLightAtPoint(const int32_t point[3], const int32_t* normal) {
    SLightingFrame& f = gLightingFrame;
    if (f.mode != eLightsSelected) selectLights();
    CVector n;
    if (normal) n = toVector16(normal);
    int64_t sum = 0;
    for (int i = 0; i < f.spotCount; ++i)
        sum += gSetViewCamera.lightIntensityAt(point, f.spots[i], normal ? &n : nullptr);
    for (int i = 0; i < f.pointCount; ++i)
        sum += f.points[i]->getIntensity(point, normal);
    if (normal && sunIntensity != 0.0f) {
        const float k = sunIntensity * 65536.0f;
        const int32_t sun[3] = {static_cast<int32_t>(sunDirection.x * k),
                                static_cast<int32_t>(sunDirection.y * k),
                                static_cast<int32_t>(sunDirection.z * k)};
        // The sun's vector points the way the light travels, so a surface facing it has a negative
        // product. A sun of 0.5 straight down is (0,-32768,0); an upward normal of 65536 gives
        // -32768, and 32768 is added.
        const int64_t d = dot64(sun, normal);
        if (d < 0) sum -= d;
    }
    // Light by way of a mirror is found by reflecting the point and normal instead of the light.
    // It goes through the full dynamic list, because the chosen spots were culled against the
    // object's real place, not its reflection.
    for (int m = 0; m < mirrorCount && m < kMaxSetMirrors; ++m) {
        int32_t p[3], r[3] = {};
        mirrors[m]->reflectPoint(point, p);
        if (normal) mirrors[m]->reflectNormal(point, normal, r);
        const CVector rn = toVector16(r);
        for (int i = 0; i < gSetLights.dynamicCount; ++i)
            sum += gSetViewCamera.lightIntensityAt(p, gSetLights.dynamic[i], normal ? &rn : nullptr);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Writes one vertex slot; an index outside the array is ignored. Quick mode uses one direction
// plus ambient and requires a normal. Otherwise the light is summed, tinted by the omni colour,
// scaled and sent through the gamma table.
void CVantorSet::lightVertexColor(const int32_t point[3], const int32_t* normal, int index, int fullBright) {
    if (!vertexIndexOk(index, GLOBAL_VERTEX_COUNT)) return;
    SRenderVertex& v = gRenderVertices[index];
    if (quickLightOn) {
        if (!normal) FATAL("CVantorSet::lightVertexColor - Quick light mode with no normal");
        // A product of -30000 with an ambient of 8192 gives a level of 38192. Faces turned away
        // get the ambient alone, and the top is 0xFFFF.
        const int64_t level = std::min<int64_t>(
            std::max<int64_t>(0, -dot64(quickLightDirection, normal)) + quickLightAmbient, 0xFFFF);
        setVertexColor(v, static_cast<int32_t>(mul16(level, colorScale[0])),
                       static_cast<int32_t>(mul16(level, colorScale[1])),
                       static_cast<int32_t>(mul16(level, colorScale[2])));
        v.fog = gObjectFog;
        return;
    }
    int64_t sum = 0xFFFF, ambient = 0;
    if (!fullBright) {
        sum = sumLightAtPoint(point, normal);
        ambient = gSetViewCamera.ambient;
        if (ambient > 0 && normal) {
            // Varies the ambient light a little with the normal, so that unlit surfaces still show
            // their form. The amount is capped at 4096: a normal x of 65535 changes the sum by
            // 4095, up or down by the sign of the view matrix element.
            const int64_t k = std::min<int64_t>(ambient, 4096);
            const int32_t* light = gFixedView.e;
            sum += light[0] >= 0 ? mul16(k, normal[0]) : -mul16(k, normal[0]);
            sum += light[2] >= 0 ? mul16(k, normal[2]) : -mul16(k, normal[2]);
        }
        if (sum < 0) sum = 0;
    }
    int64_t channel[3];
    const SLightingFrame& f = gLightingFrame;
    for (int c = 0; c < 3; ++c) {
        // The omni colour tints only the summed light; ambient is added afterwards, untinted.
        channel[c] = f.omniCount > 0 ? mul16(sum, f.omniColor[c]) + ambient : sum + ambient;
        channel[c] = mul16(channel[c], colorScale[c]);
    }
    if (staticPassActive && !fullBright) {
        // The background is relit per pixel afterwards: its vertices carry their colour over the light.
        const int64_t total = ambient + sumLightAtPoint(point, nullptr);
        // Dividing by the light at the point leaves the colour alone: channel 20000 under a total
        // of 40000 becomes 32768, one half in 16.16. A total of zero or less leaves the channels
        // as they are, which avoids the division.
        if (total > 0)
            for (int64_t& c : channel)
                c = std::min<int64_t>((c << 16) / total, 0x7FFFFFFF);
    }
    const int32_t* table = lightIntensityTable();
    setVertexColor(v, table[clampChannel(channel[0])], table[clampChannel(channel[1])],
                   table[clampChannel(channel[2])]);
}

// Lights the first slot and copies its colour, not its fog, to the rest. A run that goes past the
// end of the array is cut off there.
void CVantorSet::lightVertexColorRun(const int32_t point[3], const int32_t* normal, int index, int n) {
    report(SModelServiceCall::eColorRun, n, nullptr, 0, index);
    if (!vertexIndexOk(index, GLOBAL_VERTEX_COUNT)) return;
    lightVertexColor(point, normal, index, 0);
    const SRenderVertex& first = gRenderVertices[index];
    for (int i = index + 1; i < index + n && i < GLOBAL_VERTEX_COUNT; ++i)
        setVertexColor(gRenderVertices[i], first.shade, first.green, first.blue);
}

// Projects the points into slots 0 to n-1. Clipping is switched off only when no vertex was
// reported outside, and the loop does not stop early because each slot must be filled.
void CVantorSet::rotateVerticies(int n, const int32_t (*points)[3]) {
    checkBatch("rotate", n);
    report(SModelServiceCall::eRotate, n, nullptr, 0, 0, 0, false, points);
    gRenderer->setClipping(1);
    bool allInside = true;
    for (int i = 0; i < n; ++i)
        if (projectPointToVertex(i, points[i])) allInside = false;
    if (allInside) gRenderer->setClipping(0);
    addBatchBounds(n);
}

// For vertices already in the slots: reports their screen area without projecting again.
void CVantorSet::addProjectedBounds(int n) {
    report(SModelServiceCall::eBounds, n);
    addBatchBounds(n);
}

// Colours slots 0 to n-1 by the first mode that applies: none in shadow mode, then the fixed
// vertex light modes, uniform colour, given or no normals, and last normals computed from the
// faces. Points are in object space.
void CVantorSet::lightVerticies(int n, int faceCount, void* faces, const int32_t (*points)[3], int faceKind,
                                const int32_t (*normals)[3]) {
    checkBatch("light", n);
    report(SModelServiceCall::eLight, n, faces, 0, 0, faceKind, normals != nullptr, points);
    if (gRenderer->isShadowMode() || n <= 0) return;
    if (vertexLightMode >= 1 && vertexLightMode <= 3) {
        for (int i = 0; i < n; ++i) {
            SRenderVertex& v = gRenderVertices[i];
            if (vertexLightMode == 1) {
                // Mode 1 ignores the lights: black in the pre-pass, white otherwise. Mode 2 lights
                // at full brightness, and mode 3 writes the colour scale itself. All three also
                // clear the fog.
                const int32_t c = gSetLights.prePass ? 0 : 0xFFFF;
                setVertexColor(v, c, c, c);
            } else if (vertexLightMode == 2) {
                int32_t world[3];
                objectToWorld(points[i], world);
                lightVertexColor(world, nullptr, i, 1);
            } else {
                setVertexColor(v, colorScale[0], colorScale[1], colorScale[2]);
            }
            v.fog = 0;
        }
        gObjectFog = 0;
        return;
    }
    if (uniformLightingOn) {
        // The fog word too: the slots still hold the fog of whatever was drawn through them last.
        for (int i = 0; i < n; ++i) {
            setVertexColor(gRenderVertices[i], uniformColor[0], uniformColor[1], uniformColor[2]);
            gRenderVertices[i].fog = gObjectFog;
        }
        return;
    }
    // Under the flat-lighting flag no normal is used, given or computed.
    if (flatLighting) normals = nullptr;
    int32_t world[3];
    if (!packedNormals || !faces || faceCount <= 0 || flatLighting) {
        for (int i = 0; i < n; ++i) {
            objectToWorld(points[i], world);
            if (!packedNormals && normals) {
                int32_t wn[3];
                // In quick mode the given normals are used unrotated, so quickLightDirection is
                // compared with them in the object's own axes.
                if (quickLightOn)
                    std::copy(normals[i], normals[i] + 3, wn);
                else
                    objectNormalToWorld(normals[i], wn);
                // Kept for haloFace, which looks the normals up by vertex index when the faces are
                // drawn.
                std::copy(wn, wn + 3, gVertexNormals[i]);
                lightVertexColor(world, wn, i, 0);
            } else {
                lightVertexColor(world, nullptr, i, 0);
                gRenderVertices[i].fog = gObjectFog;
            }
        }
        return;
    }
    // Face normals summed into vertex normals.
    static int64_t sums[GLOBAL_VERTEX_COUNT][3];
    // The array is static, so it holds the last batch's sums; just the n vertices in use are
    // cleared.
    std::fill(&sums[0][0], &sums[0][0] + 3 * n, 0);
    auto addTo = [&](int i, const int32_t fn[3]) {
        if (!vertexIndexOk(i, n)) return;
        for (int c = 0; c < 3; ++c)
            sums[i][c] += fn[c];
    };
    // Kinds below 1 are packed triangles, whose normals go to gNormalTable. The others are face
    // records, 18 words apart for kind 4 and 15 otherwise, and their normal is written into the
    // record, so `faces` must be writable.
    if (faceKind < 1) {
        if (faceCount > kMaxPackedNormals) FATAL("Too many normals on this packed tri list");
        const auto* tris = static_cast<const SPackedTri*>(faces);
        for (int t = 0; t < faceCount; ++t) {
            const uint16_t* k = tris[t].index;
            if (!vertexIndexOk(k[0], n) || !vertexIndexOk(k[1], n) || !vertexIndexOk(k[2], n)) continue;
            faceNormal(points, k[0], k[1], k[2], gNormalTable[t]);
            for (int c = 0; c < 3; ++c)
                addTo(k[c], gNormalTable[t]);
        }
    } else {
        const int words = faceKind == 4 ? 18 : 15;
        auto* base = static_cast<int32_t*>(faces);
        for (int t = 0; t < faceCount; ++t) {
            auto* face = reinterpret_cast<SFaceRecord*>(base + t * words);
            const SFaceVertex* c = face->vertices();
            if (!vertexIndexOk(c[0].index, n) || !vertexIndexOk(c[1].index, n) ||
                !vertexIndexOk(c[2].index, n))
                continue;
            // The first three corners define the normal, and a kind 4 face adds it to its fourth
            // corner too. Each normal has the same length, so large and small faces weigh alike.
            faceNormal(points, c[0].index, c[1].index, c[2].index, face->normal);
            for (int k = 0; k < (faceKind == 4 ? 4 : 3); ++k)
                addTo(c[k].index, face->normal);
        }
    }
    for (int i = 0; i < n; ++i) {
        objectToWorld(points[i], world);
        const int64_t* s = sums[i];
        // A vertex that no face touched has a zero sum; with sparseNormals it is lit without a
        // normal. Otherwise it goes on with a zero normal, and the test on h avoids an inverse
        // root of zero.
        if (sparseNormals && std::llabs(s[0]) < 1 && std::llabs(s[1]) < 1 && std::llabs(s[2]) < 1) {
            lightVertexColor(world, nullptr, i, 0);
            continue;
        }
        const double h = static_cast<double>(s[0]) * s[0] + static_cast<double>(s[1]) * s[1] +
                         static_cast<double>(s[2]) * s[2];
        const float inv = h > 0 ? approxInvSqrt(static_cast<float>(h)) : 0.0f;
        // Brings the sum back to unit length in 16.16: two faces that both point along z sum to
        // 131070, which comes out near 65536.
        const int32_t local[3] = {static_cast<int32_t>(s[0] * inv * 65536.0f),
                                  static_cast<int32_t>(s[1] * inv * 65536.0f),
                                  static_cast<int32_t>(s[2] * inv * 65536.0f)};
        int32_t wn[3];
        objectNormalToWorld(local, wn);
        std::copy(wn, wn + 3, gVertexNormals[i]);
        lightVertexColor(world, wn, i, 0);
    }
}

// The scale is 16.16 per channel: 0x10000 keeps a colour, 0x8000 halves it.
void CVantorSet::setColorScale(int32_t r, int32_t g, int32_t b) {
    colorScale[0] = r, colorScale[1] = g, colorScale[2] = b;
}

void CVantorSet::setFogOverride(int on, int32_t a, int32_t b, int32_t c) {
    fogOverride = on ? 1 : 0;
    if (!on) return;
    fogOverrideBounds[0] = a, fogOverrideBounds[1] = b, fogOverrideBounds[2] = c;
}

void CVantorSet::setFogOverrideDistance(int32_t distance) {
    fogOverrideDistance = distance;
}

// Lights one point and keeps the colour for later batches. Vertex slot 0 serves as scratch space
// and loses its colour, and quick light must be off, since no normal is passed. Null ends the
// mode.
void CVantorSet::setUniformLighting(const int32_t* point) {
    if (!point) {
        uniformLightingOn = 0;
        return;
    }
    uniformLightingOn = 0;
    lightVertexColor(point, nullptr, 0, 0);
    const SRenderVertex& v = gRenderVertices[0];
    uniformColor[0] = v.shade, uniformColor[1] = v.green, uniformColor[2] = v.blue;
    uniformLightingOn = 1;
}

// The camera and the vertex table both depend on gamma and are changed together.
void CVantorSet::setGamma(int32_t gamma) {
    CVantorCamera::setGamma(gamma);
    buildIntensityTable(gamma);
}

// The report comes before the debug test, so the hook also hears of faces that are not drawn.
// Records are 18 words apart, whatever their corner count.
void CVantorSet::drawFaceList(const SFaceRecord* faces, int count, int32_t mode) {
    report(SModelServiceCall::eFaces, count, faces, mode);
    if (gGameState->lightDebug) return;
    constexpr int kFaceWords = 18;
    auto faceAt = [&](int i) {
        return reinterpret_cast<const SFaceRecord*>(reinterpret_cast<const int32_t*>(faces) + i * kFaceWords);
    };
    if (debugOutlines)
        for (int i = 0; i < count; ++i)
            outlineFace(faceAt(i));
    if (gGameState->lightDebug2 && !gRenderer->isShadowMode())
        drawHalo(count, faceAt);
    else
        gRenderer->drawFaceList(faces, count, mode);
}

void CVantorSet::drawTriList(const SFaceRecord* faces, int count, int32_t mode) {
    report(SModelServiceCall::eTris, count, faces, mode);
    if (gGameState->lightDebug) return;
    // Triangle records are 15 words apart, not 18, so this list and drawFaceList's are not
    // interchangeable.
    constexpr int kTriWords = 15;
    if (gGameState->lightDebug2 && !gRenderer->isShadowMode())
        drawHalo(count, [&](int i) {
            return reinterpret_cast<const SFaceRecord*>(reinterpret_cast<const int32_t*>(faces) +
                                                        i * kTriWords);
        });
    else
        gRenderer->drawTriList(faces, count, mode);
}

void CVantorSet::drawGZFacetList(const SPackedTri* tris, int count, int32_t mode) {
    report(SModelServiceCall::eFacets, count, tris, mode);
    if (gGameState->lightDebug) return;
    if (!(gGameState->lightDebug2 && !gRenderer->isShadowMode())) {
        gRenderer->vantorGZFacetList(tris, count, mode);
        return;
    }
    struct {
        SPolyPrefix prefix;
        SFaceVertex v[3];
    } face = {};
    face.prefix.count = 3;
    // The halo code needs face records, so each packed triangle is unpacked into one record that
    // is used again. It is valid only until the next faceAt call. Texture coordinates gain 8 bits:
    // 128 becomes 32768.
    drawHalo(count, [&](int i) {
        for (int k = 0; k < 3; ++k)
            face.v[k] = {tris[i].index[k], tris[i].u[k] << 8, tris[i].v[k] << 8};
        return reinterpret_cast<const SFaceRecord*>(&face);
    });
}

// Between setupMirrorView and restoreMainView the polygons go through the current mirror, and
// outside that pair straight to the renderer.
void CVantorSet::drawPolygonList(const uint16_t* lists, int count, int stride, int32_t mode) {
    if (gGameState->lightDebug) return;
    if (mirrorView)
        mirrorView->drawPolygonList(lists, count, stride, mode);
    else
        gRenderer->drawIndexedPolygons(lists, count, stride, mode);
}

int CVantorSet::drawFlatPolygon(const SPolyRecord* poly) {
    if (gGameState->lightDebug) return 0;
    return mirrorView ? mirrorView->drawFlatPoly(poly) : gRenderer->flatPoly(poly);
}

bool CVantorSet::isPolygonVisible(const SPolyRecord* poly) {
    if (gGameState->lightDebug) return false;
    return mirrorView ? mirrorView->isPolyVisible(poly) : gRenderer->isFaceVisible(poly);
}

namespace {
bool setFaceVisible(const SPolyRecord* poly) {
    return gSet->isPolygonVisible(poly);
}
// Hands over the test during static initialisation; the comma makes the constant true. gSet is
// read only when the test runs, so it need not exist yet.
[[maybe_unused]] const bool gSetFaceTestLent = (setFaceVisibleTest(setFaceVisible), true);
} // namespace

// Writes a colour from the omni lights around a + b, without culling or the base light of
// omniColorAt; lights of radius 0 are skipped. Colour 0.5 at half the radius gives 0.25, or 16383.
void CVantorSet::omniTint(const CVector& a, const CVector& b, int index) {
    if (!vertexIndexOk(index, GLOBAL_VERTEX_COUNT)) return;
    SRenderVertex& v = gRenderVertices[index];
    const SSetLights& l = gSetLights;
    if (l.omniCount == 0) {
        // Half light, 128 of 255, in the vertex's 16-bit channels.
        setVertexColor(v, 128 << 8, 128 << 8, 128 << 8);
        return;
    }
    const CVector p = a + b;
    double sum[3] = {};
    for (int i = 0; i < l.omniCount; ++i) {
        const C3DSLight* light = l.omni[i];
        if (!light || light->radius == 0.0f) continue;
        const CVector d = p - light->position;
        const float distance = approxSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance > light->radius) continue;
        for (int c = 0; c < 3; ++c)
            sum[c] += (1.0 - distance / light->radius) * light->color[c];
    }
    // The limit of 2.0 keeps the cast in range; clampChannel then cuts sums of 1.0 and more to
    // full brightness.
    setVertexColor(v, clampChannel(static_cast<int64_t>(std::min(sum[0], 2.0) * 65535)),
                   clampChannel(static_cast<int64_t>(std::min(sum[1], 2.0) * 65535)),
                   clampChannel(static_cast<int64_t>(std::min(sum[2], 2.0) * 65535)));
}
