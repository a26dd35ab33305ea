/*
 * Turns object-space normals into shade indices by lighting them against the light vector and eye
 * position that gFixedView holds. Ambient, the specular switch and the two scales are file-wide
 * state that the setters change and later shading calls read. vertexShade is the full path with
 * the highlight, reached also through vertexShadeVector and lightGlobalVertex, while flatShade
 * takes the diffuse term alone. The view must already be in the object's space when a normal is
 * shaded.
 */
#include "engine/raster/vertex_light.h"

#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"

namespace {

int32_t gAmbient = 0x8000;
int gSpecularOn = 1;
int32_t gDiffuseScale = 0x10000;
int32_t gSpecularScale = 0x10000;
// The raw eye that gNormalEye was last computed from. vertexShade normalizes again only when one
// of the three coordinates differs.
int32_t gCachedEye[3] = {};
int32_t gNormalEye[3] = {};

// The light vector lives in the fixed view, so object pushes carry it into object space.
int32_t* lightVector() {
    return gFixedView.e;
}
const int32_t* eyeInObject() {
    return gFixedView.t;
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t dot(const int32_t a[3], const int32_t b[3]) {
    return wrapAdd(wrapAdd(fm(a[0], b[0]), fm(a[1], b[1])), fm(a[2], b[2]));
}

int32_t clampLevel(int64_t v) {
    return static_cast<int32_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// The diffuse level before clamping: ambient plus the lit share of the rest.
int32_t diffuse(int32_t d) {
    // A surface facing the light has a negative dot product, so the sign is flipped. Widening
    // first keeps the negation of INT32_MIN from overflowing.
    const int32_t g = clampLevel(-static_cast<int64_t>(d));
    return wrapAdd(gAmbient, fm(g, 0xFFFF - gAmbient));
}

} // namespace

void setAmbient(int32_t level) {
    // The clamp keeps 0xFFFF - gAmbient in diffuse from going negative.
    gAmbient = clampLevel(level);
}

int32_t getAmbient() {
    return gAmbient;
}

void setLightVector(int32_t x, int32_t y, int32_t z) {
    lightVector()[0] = x;
    lightVector()[1] = y;
    lightVector()[2] = z;
}

void setSpecular(int on) {
    gSpecularOn = on;
}

void setLightScales(int32_t diffuseScale, int32_t specularScale) {
    gDiffuseScale = diffuseScale;
    gSpecularScale = specularScale;
}

int32_t flatShade(int32_t nx, int32_t ny, int32_t nz) {
    const int32_t n[3] = {nx, ny, nz};
    const int32_t h = diffuse(dot(n, lightVector()));
    if (h < 0) return 256;
    // Full light gives 65535 / 16 + 256 = 4351.
    return (h > 0xFFFF ? 0xFFFF : h) / 16 + 256;
}

int32_t vertexShade(int32_t nx, int32_t ny, int32_t nz) {
    const int32_t n[3] = {nx, ny, nz};
    const int32_t* light = lightVector();
    const int32_t d = dot(n, light);
    int32_t l = clampLevel(diffuse(d));
    if (!gSpecularOn) return fm(gDiffuseScale, l) / 16 + 256;
    int32_t r[3];
    // Reflects the light about the normal as 2(n.l)n - l, in unsigned arithmetic so that overflow
    // wraps.
    for (int i = 0; i < 3; ++i)
        r[i] =
            static_cast<int32_t>(static_cast<uint32_t>(fm(n[i], d)) * 2u - static_cast<uint32_t>(light[i]));
    const int32_t* eye = eyeInObject();
    if (eye[0] != gCachedEye[0] || eye[1] != gCachedEye[1] || eye[2] != gCachedEye[2]) {
        for (int i = 0; i < 3; ++i)
            gCachedEye[i] = gNormalEye[i] = eye[i];
        normalizeFixedVectorFP(gNormalEye);
    }
    int32_t c = static_cast<int32_t>(-static_cast<int64_t>(dot(r, gNormalEye)));
    if (c >= 0) {
        int32_t s = 0;
        if (c > 0xFFFF) c = 0xFFFF;
        // The highlight is cut off at 48000, about 0.73 of full scale; below that s stays 0 and
        // only the diffuse part counts.
        if (c > 48000) {
            s = c;
            for (int k = 0; k < 5; ++k)
                s = fm(s, s);
        }
        l = wrapAdd(fm(l, gDiffuseScale), fm(gSpecularScale, s));
    }
    return l / 16 + 256;
}

int32_t vertexShadeVector(const int32_t normal[3]) {
    return vertexShade(normal[0], normal[1], normal[2]);
}

void lightGlobalVertex(int index, const int32_t normal[3]) {
    if (index < 0 || index >= GLOBAL_VERTEX_COUNT) return;
    gRenderVertices[index].shade = vertexShadeVector(normal);
}

void resetVertexLighting() {
    // The light vector is left alone, since it belongs to gFixedView.
    gAmbient = 0x8000;
    gSpecularOn = 1;
    gDiffuseScale = gSpecularScale = 0x10000;
    for (int i = 0; i < 3; ++i)
        gCachedEye[i] = gNormalEye[i] = 0;
}
