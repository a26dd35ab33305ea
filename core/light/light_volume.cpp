// Light volumes on the camera's light grid (a spot light's cone, a point light's sphere), the fog beam cut
// at the light's depth map, and the textured cones of light props.
#include "core/light/light_volume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/base/game_state.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// A density of 0.1 as the fog grid stores it (truncated 16.16).
constexpr int32_t kBeamFogDensity = 6553;

// A polygon record with room for four vertex slots. asPoly only casts it, so the layout must agree
// with SPolyRecord, and the object must outlive the call it is passed to.
struct SQuad {
    SPolyPrefix prefix;
    int32_t index[4];
};

STextureHandle textureHandle(const char* name) {
    STextureHandle h;
    std::strncpy(h.name, name, sizeof h.name - 1);
    return h;
}
STextureHandle gFuzzTexture = textureHandle("LITEFUZZ.RAW");
STextureHandle gSphereTexture = textureHandle("headlite.raw");

const SPolyRecord* asPoly(const SQuad& q) {
    return reinterpret_cast<const SPolyRecord*>(&q);
}

// An object-space point (world units) into a vertex slot, with its first colour channel.
void putVertex(int slot, float x, float y, float z, int32_t shade) {
    // Coordinates become fixed point with 8 fraction bits, truncated toward zero: 1.5 is stored as
    // 384.
    const int32_t p[3] = {static_cast<int32_t>(x * 256.0f), static_cast<int32_t>(y * 256.0f),
                          static_cast<int32_t>(z * 256.0f)};
    SRenderVertex& v = gRenderVertices[slot];
    transformObjectPoint(&v, p);
    v.shade = shade;
}

void pushLightFrame(const CVector& position, const CMatrix& orientation) {
    pushObjectAt(position, orientation.toEulerAngles());
}

int clampIndex(double v, int size) {
    // The negated test sends NaN to 0 along with negative values. Clamping happens before the
    // cast, because converting a double too large for an int is undefined.
    if (!(v >= 0.0)) return 0;
    if (v >= size - 1) return size - 1;
    return static_cast<int>(v);
}

// The sphere: poles, five rings of 12 at 30-degree steps of latitude, radius 256 (one world unit).
struct SSphereMesh {
    int32_t vertex[kSphereVertices][3];
    int32_t count[kSpherePolygons];
    int32_t index[kSpherePolygons][4];
    int32_t normal[kSpherePolygons][3]; // outward, x 65535
};

// Vertex 0 is the +z pole, 61 the -z pole, and ring r, step k sits at 1 + 12r + k. Ring 2, step 3
// is vertex 28, on the equator at 90 degrees: (0, 256, 0). The polygons come to 24 at the poles,
// 24 triangles in one band and 36 quads in the other three, 84 in total, which the arrays must
// hold.
SSphereMesh buildSphere() {
    SSphereMesh m{};
    auto& v = m.vertex;
    v[0][0] = v[0][1] = 0, v[0][2] = 256;
    v[61][0] = v[61][1] = 0, v[61][2] = -256;
    for (int ring = 0; ring < 5; ++ring) {
        const double lat = (60 - 30 * ring) * kPi / 180.0;
        for (int k = 0; k < 12; ++k) {
            const double lon = k * kPi / 6.0;
            int32_t* p = v[1 + ring * 12 + k];
            p[0] = static_cast<int32_t>(std::lround(256.0 * std::cos(lat) * std::cos(lon)));
            p[1] = static_cast<int32_t>(std::lround(256.0 * std::cos(lat) * std::sin(lon)));
            p[2] = static_cast<int32_t>(std::lround(256.0 * std::sin(lat)));
        }
    }
    auto ringVertex = [](int ring, int k) { return 1 + ring * 12 + (k % 12); };
    int n = 0;
    auto add = [&](std::initializer_list<int> idx) {
        m.count[n] = static_cast<int32_t>(idx.size());
        double c[3] = {0, 0, 0};
        int i = 0;
        for (const int x : idx) {
            m.index[n][i++] = x;
            for (int a = 0; a < 3; ++a)
                c[a] += v[x][a];
        }
        // The sphere is centred on the origin, so the sum of a face's corners already points
        // outward and only needs scaling to length 65535.
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int a = 0; a < 3; ++a)
            m.normal[n][a] = static_cast<int32_t>(std::lround(c[a] / len * 65535.0));
        ++n;
    };
    for (int k = 0; k < 12; ++k) {
        add({0, ringVertex(0, k + 1), ringVertex(0, k)});
        add({61, ringVertex(4, k), ringVertex(4, k + 1)});
    }
    for (int ring = 0; ring < 4; ++ring)
        for (int k = 0; k < 12; ++k) {
            const int a = ringVertex(ring, k), b = ringVertex(ring, k + 1), c = ringVertex(ring + 1, k + 1),
                      d = ringVertex(ring + 1, k);
            if (ring == 1) { // the band above the equator in triangles
                add({a, b, c});
                add({a, c, d});
            } else {
                add({a, b, c, d});
            }
        }
    return m;
}

const SSphereMesh& sphere() {
    static const SSphereMesh mesh = buildSphere();
    return mesh;
}

// The sphere's vertices scaled to the radius into slots 0..61.
void putSphere(float radius) {
    const SSphereMesh& m = sphere();
    const float scale = radius / 256.0f;
    for (int i = 0; i < kSphereVertices; ++i) {
        // Mesh units are 1/256 of the radius, and the final 256 adds the fixed-point fraction: at
        // radius 10 a pole lands at 2560, which is 10.0.
        const int32_t p[3] = {static_cast<int32_t>(m.vertex[i][0] * scale * 256.0f),
                              static_cast<int32_t>(m.vertex[i][1] * scale * 256.0f),
                              static_cast<int32_t>(m.vertex[i][2] * scale * 256.0f)};
        transformObjectPoint(&gRenderVertices[i], p);
    }
}

SQuad spherePolygon(int i, float radius) {
    const SSphereMesh& m = sphere();
    SQuad q{{0, m.count[i], {m.normal[i][0], m.normal[i][1], m.normal[i][2]}, 0}, {0, 0, 0, 0}};
    const float scale = radius / 256.0f;
    // The plane distance is the normal dotted with the first corner, using the same truncated
    // coordinates as putSphere. A plane 128 units out gives about 65535 * 32768 = 2147450880, just
    // under INT32_MAX, so the sum is kept in 64 bits and clamped for larger spheres.
    int64_t d = 0;
    for (int a = 0; a < 3; ++a)
        d += static_cast<int64_t>(m.normal[i][a]) *
             static_cast<int64_t>(m.vertex[m.index[i][0]][a] * scale * 256.0f);
    q.prefix.distance = static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
    for (int k = 0; k < m.count[i]; ++k)
        q.index[k] = m.index[i][k];
    return q;
}

// The beam's ring, segment and slice build shared by the fog beam and the textured beam: each slice is a
// four-vertex polygon in slots 0..3 with its strengths in the first colour channel, handed to `draw`.
template <typename Draw> void buildBeam(const CVantorLight& light, Draw draw) {
    const float far = light.farDistance;
    for (int j = 1; j <= 15; ++j) {
        // t is the tangent of the cone's angle from the axis, reaching 18 / fieldOfView at the
        // rim. With a field of view of 18, cone 8 has t = 0.5, so w = 0.5 and its strength starts
        // at 256 for a spread of 1.
        const float t = j * 18.0f / light.fieldOfView / 16.0f;
        const float c = std::cos(std::atan(t));
        const float w = 1.0f - t;
        for (int i = 0; i < 16; ++i) {
            const float a = i * kPi / 8.0f, b = (i + 1) * kPi / 8.0f;
            // Outside the map (narrow lights) the nearest edge texel stands in.
            const int col =
                clampIndex(light.mapWidth / 2 + light.mapWidth / 2.0 * t * std::sin(a), light.mapWidth);
            // The row is subtracted where the column is added: rows grow downward while the
            // slice's y grows with cos(a).
            const int row =
                clampIndex(light.mapHeight / 2 - light.mapHeight / 2.0 * t * std::cos(a), light.mapHeight);
            const float blocked = light.depthMap[static_cast<size_t>(row) * light.mapWidth + col] / 256.0f;
            for (int s = 0; s < 4; ++s) {
                // d0 and d1 are depths along the axis. The factor c makes the segments equal along
                // the slanted ray, so the beam ends on a sphere of radius far, not on a flat cap.
                const float d0 = s * c * far * 0.25f, d1 = (s + 1) * c * far * 0.25f;
                const float a0 = std::max(0.0f, light.spread * 512.0f * w * (far - d0) / far);
                const float a1 = std::max(0.0f, light.spread * 512.0f * w * (far - d1) / far);
                // Depth stops at the blocker, so a segment wholly behind it collapses to zero
                // length at that depth. The strengths still come from the uncut d0 and d1, so a
                // cut beam does not fade faster.
                const float e0 = std::min(d0, blocked), e1 = std::min(d1, blocked);
                putVertex(0, e0 * t * std::sin(a), e0 * t * std::cos(a), e0, static_cast<int32_t>(a0));
                putVertex(1, e0 * t * std::sin(b), e0 * t * std::cos(b), e0, static_cast<int32_t>(a0));
                putVertex(2, e1 * t * std::sin(b), e1 * t * std::cos(b), e1, static_cast<int32_t>(a1));
                putVertex(3, e1 * t * std::sin(a), e1 * t * std::cos(a), e1, static_cast<int32_t>(a1));
                draw();
            }
        }
    }
}

bool beamUsable(const CVantorLight& light) {
    return light.flare && light.depthMap && light.fieldOfView > 0.0f && light.farDistance > 0.0f;
}

} // namespace

// Makes object space current for the vertices that follow; each call needs a matching
// popTransform.
void pushObjectAt(const CVector& position, const CVector& angles) {
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    gRenderer->pushTransform(angles.x, angles.y, angles.z, nullptr);
}

// Submits the cone's outline as light spans, with the rim in slots 0..15 and the apex in 16, then
// draws the fog beam. A light with no field of view or range gets neither.
void CVantorLight::rasterizeVolume() {
    if (!(fieldOfView > 0.0f) || !(farDistance > 0.0f)) return;
    pushLightFrame(position, orientation);
    const float r = 18.0f / fieldOfView * farDistance;
    for (int i = 0; i < 16; ++i) {
        const float a = i * 2.0f * kPi / 16.0f;
        putVertex(i, r * std::cos(a), r * std::sin(a), farDistance, 0);
    }
    putVertex(16, 0.0f, 0.0f, 0.0f, 0xFFFF);
    gRenderer->setScreenSpaceCulling(1);
    // The transposed rotation takes the camera into the light's frame, where z runs along the
    // beam.
    const CVector eye = orientation.transformTransposed(gRenderer->getCameraPosition() - position);
    const float k = fieldOfView / 18.0f;
    // This tests a square pyramid around the cone, not the cone itself. With a field of view of
    // 18, a camera at (4, 4, 5) counts as inside although it is 5.66 from the axis and the cone is
    // 5 wide there.
    if (std::fabs(eye.x) * k < eye.z && std::fabs(eye.y) * k < eye.z && eye.z < farDistance) {
        resetLightSpans();
    } else {
        for (int i = 0; i < 16; ++i) {
            const SQuad side{{0, 3, {0, 0, 0}, 0}, {(i + 1) % 16, i, 16, 0}};
            gRenderer->spanFuncPoly(asPoly(side), storeLightSpan);
        }
        // Capped before the cast, because a float beyond the int32_t range has no defined
        // conversion.
        const int32_t capDistance = static_cast<int32_t>(std::min(farDistance * 256.0f, 2.0e9f));
        // A fan around rim vertex 0: 14 triangles cover the 16-sided far end.
        for (int i = 1; i <= 14; ++i) {
            const SQuad cap{{0, 3, {0, 0, 0xFFFF}, capDistance}, {0, i, i + 1, 0}};
            gRenderer->spanFuncPoly(asPoly(cap), storeLightSpan);
        }
    }
    // The cone's transform must come off first, since drawBeam pushes its own.
    gRenderer->popTransform();
    gRenderer->setScreenSpaceCulling(0);
    drawBeam();
}

void CVantorLight::drawBeam() {
    if (!beamUsable(*this) || gFogGrid.densityScale < kBeamFogDensity || gGameState->haloMode == 0) return;
    const CVector eyeWorld = gRenderer->getCameraPosition();
    if (eyeWorld == position) return;
    const CVector eye = orientation.transformTransposed(eyeWorld - position);
    // r is twice the cone's radius at the camera's depth, and the test below skips the beam when
    // the camera is nearer the axis than r / 1.414. With a field of view of 18 and depth 10, r is
    // 20 and the limit about 14.1. Comparing off with r * r first also avoids dividing by zero
    // when r is 0.
    const float r = eye.z * 18.0f / fieldOfView * 2.0f;
    const float off = eye.x * eye.x + eye.y * eye.y;
    if (off < r * r && 1.0f - off / (r * r) > 0.5f) return; // well inside the beam
    pushLightFrame(position, orientation);
    const SQuad slice{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
    buildBeam(*this, [&] { gRenderer->spanFuncPoly(asPoly(slice), paintBeamSpan); });
    gRenderer->popTransform();
}

void CVantorLight::drawTexturedBeam() {
    if (!beamUsable(*this)) return;
    pushLightFrame(position, orientation);
    CVR::texture(&gFuzzTexture);
    gRenderer->setAdditive(1);
    const SQuad slice{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
    static constexpr int32_t kUV[4][2] = {{8, 8}, {248, 8}, {248, 248}, {8, 248}};
    buildBeam(*this, [&] {
        for (int i = 0; i < 4; ++i) {
            SRenderVertex& v = gRenderVertices[i];
            // The strength left in shade by putVertex moves to fog before shade is overwritten, so
            // these two lines cannot be swapped. A strength of 256 becomes 16384.
            v.fog = std::min(v.shade * 64, 0xFFFF);
            v.shade = v.green = v.blue = 0xFFFF;
            v.u = kUV[i][0] << 16;
            v.v = kUV[i][1] << 16;
        }
        gRenderer->alphaPoly(asPoly(slice));
    });
    gRenderer->setAdditive(0);
    gRenderer->popTransform();
}

void drawLightCone(const CVector& position, const CVector& angles, float fieldOfView, float length) {
    if (gRenderer->isShadowMode() || !(fieldOfView > 0.0f) || !(length > 0.0f)) return;
    pushObjectAt(position, angles);
    CVR::texture(&gFuzzTexture);
    gRenderer->setAdditive(1);
    static constexpr int32_t kUV[4][2] = {{248, 248}, {8, 248}, {8, 8}, {248, 8}};
    const SQuad quad{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
    for (int j = 1; j <= 7; ++j) {
        const float t = j * 18.0f / fieldOfView * 0.125f;
        // Shortening the depth by the cosine gives the seven nested cones the same slant length.
        const float d = std::cos(std::atan(t)) * length;
        // Zero on the axis and growing with the angle: for t = 0.5 the cosine is 0.894, giving
        // about 108 against 1024 at the apex.
        const int32_t ringAlpha = static_cast<int32_t>(1024.0f * (length - d) / length);
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4.0f, b = (i + 1) * kPi / 4.0f;
            // Both near corners sit on the apex; they stay separate vertices so that each keeps
            // its own texture coordinate.
            putVertex(0, 0, 0, 0, 0xFFFF);
            putVertex(1, 0, 0, 0, 0xFFFF);
            putVertex(2, d * t * std::sin(b), d * t * std::cos(b), d, 0xFFFF);
            putVertex(3, d * t * std::sin(a), d * t * std::cos(a), d, 0xFFFF);
            for (int k = 0; k < 4; ++k) {
                SRenderVertex& v = gRenderVertices[k];
                v.green = v.blue = 0xFFFF;
                v.u = kUV[k][0] << 16;
                v.v = kUV[k][1] << 16;
                v.fog = k < 2 ? 1024 : ringAlpha;
            }
            gRenderer->alphaPoly(asPoly(quad));
        }
    }
    gRenderer->popTransform();
    gRenderer->setAdditive(0);
}

void SPointLight::rasterizeVolume() {
    if (!(radius > 0.0f)) return;
    const CVector d = gRenderer->getCameraPosition() - position;
    // The test uses the true sphere, which the flat-faced mesh sits inside, so a camera between
    // the two already counts as inside.
    if (d.x * d.x + d.y * d.y + d.z * d.z < radius * radius) {
        resetLightSpans();
        return;
    }
    pushObjectAt(position, CVector(0.0f, 0.0f, 0.0f));
    putSphere(radius);
    for (int i = 0; i < kSpherePolygons; ++i) {
        const SQuad q = spherePolygon(i, radius);
        gRenderer->spanFuncPoly(asPoly(q), storeLightSpan);
    }
    gRenderer->popTransform();
}

// Every vertex gets the same texture coordinate, so the sphere takes one flat texel value, at a
// constant fog value of 0x8000.
void SPointLight::drawSphere() {
    if (!(radius > 0.0f)) return;
    pushObjectAt(position, CVector(0.0f, 0.0f, 0.0f));
    putSphere(radius);
    for (int i = 0; i < kSphereVertices; ++i) {
        SRenderVertex& v = gRenderVertices[i];
        v.u = v.v = 128 << 16;
        v.shade = v.green = v.blue = 0xFFFF;
        v.fog = 0x8000;
    }
    CVR::texture(&gSphereTexture);
    for (int i = 0; i < kSpherePolygons; ++i) {
        const SQuad q = spherePolygon(i, radius);
        gRenderer->alphaPoly(asPoly(q));
    }
    gRenderer->popTransform();
}

int sphereMeshVertex(int i, int axis) {
    return sphere().vertex[i][axis];
}

int sphereMeshPolygon(int i, int k) {
    // A triangle has no fourth corner, so k = 3 gives -1 there instead of the zero that fills the
    // unused entry.
    return k < sphere().count[i] ? sphere().index[i][k] : -1;
}
