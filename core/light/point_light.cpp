/*
 * Works out how strongly a point light reaches a point or a box, and draws the glare and beam of a
 * light that has a flare. setPosition and setRadius keep the float values, their fixed-point forms
 * and the reciprocals in step, so the light should be changed through them; a radius of 0 switches
 * its lighting off. drawFlare draws one glare sprite, then in halo mode 2 a row of sprites along
 * the light's axis, each under its own pushed object transform.
 */
#include "core/camera/point_light.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "core/light/light_volume.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

const char* const kFlareTextureNames[kFlareElements] = {
    "SUN06.RAW", "SUN07.RAW", "SUN09.RAW",   "SUNCRAM.RAW", "SUN11.RAW",
    "SUN12.RAW", "SUN13.RAW", "SUNCRAM.RAW", "SUNCRAM.RAW",
};

namespace {

STextureHandle makeHandle(const char* name) {
    STextureHandle h;
    std::strncpy(h.name, name, sizeof h.name - 1);
    return h;
}

STextureHandle gHeadliteTexture = makeHandle("HEADLITE.RAW");
STextureHandle gFlareTextures[kFlareElements] = {
    makeHandle(kFlareTextureNames[0]), makeHandle(kFlareTextureNames[1]), makeHandle(kFlareTextureNames[2]),
    makeHandle(kFlareTextureNames[3]), makeHandle(kFlareTextureNames[4]), makeHandle(kFlareTextureNames[5]),
    makeHandle(kFlareTextureNames[6]), makeHandle(kFlareTextureNames[7]), makeHandle(kFlareTextureNames[8]),
};

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVector axisOf(const CMatrix& m) {
    return {m.m[2], m.m[5], m.m[8]};
}

// One camera-facing sprite: four object-space corners (world units) in slots 0..3 with the glare's
// texture coordinates, white, the given alpha; drawn as one alpha polygon under HEADLITE.RAW.
void drawSprite(const float corners[4][3], int32_t alpha) {
    static constexpr int32_t kUV[4][2] = {{248, 248}, {8, 248}, {8, 8}, {248, 8}};
    for (int i = 0; i < 4; ++i) {
        const int32_t p[3] = {static_cast<int32_t>(corners[i][0] * 256),
                              static_cast<int32_t>(corners[i][1] * 256),
                              static_cast<int32_t>(corners[i][2] * 256)};
        SRenderVertex& v = gRenderVertices[i];
        transformObjectPoint(&v, p);
        v.u = kUV[i][0] << 16;
        v.v = kUV[i][1] << 16;
        v.shade = v.green = v.blue = 0xFFFF;
        v.fog = alpha;
    }
    struct {
        SPolyPrefix prefix;
        int32_t index[4];
    } poly{{0, 4, {0, 0, -65535}, 0}, {0, 1, 2, 3}};
    CVR::texture(&gHeadliteTexture);
    gRenderer->alphaPoly(reinterpret_cast<const SPolyRecord*>(&poly));
}

} // namespace

void SPointLight::setPosition(const CVector& p) {
    position = p;
    x = static_cast<int32_t>(p.x * 256.0f);
    y = static_cast<int32_t>(p.y * 256.0f);
    z = static_cast<int32_t>(p.z * 256.0f);
}

void SPointLight::setRadius(float r) {
    // Written so that NaN lands here along with zero and negative values. radiusSquared stays at
    // 0x10000, so a shift by 16 still gives 1.
    if (!(r > 0.0f)) {
        radius = 0.0f;
        fixedRadius = 0;
        radiusSquared = 0x10000;
        radiusSquaredFloat = inverseRadius = inverseRadiusSquared = 0.0f;
        intensityStep = 0;
        return;
    }
    radius = r;
    fixedRadius = static_cast<int32_t>(r * 256.0f);
    const double squared = static_cast<double>(r) * r * 65536.0;
    radiusSquared = squared > 9.0e18 ? int64_t{9000000000000000000} : static_cast<int64_t>(squared);
    // Keeps the divisor radiusSquared >> 16 below at 1 or more: a radius of 0.5 gives 16384 and is
    // raised to 65536.
    if (radiusSquared < 0x10000) radiusSquared = 0x10000;
    radiusSquaredFloat = r * r;
    inverseRadius = 1.0f / r;
    inverseRadiusSquared = 1.0f / (r * r);
    // Uses the intensityByte of this moment, so that has to be set first. With 200 and a radius of
    // 10 the divisor is 100 and the step 131072, or 2.0 in 16.16.
    intensityStep = static_cast<int32_t>(static_cast<int64_t>(intensityByte) * 65536 / (radiusSquared >> 16));
}

int32_t SPointLight::getIntensity(const int32_t p[3], const int32_t* n) const {
    if (!(radius > 0.0f)) return 0;
    CVector d(p[0] / 256.0f - position.x, p[1] / 256.0f - position.y, p[2] / 256.0f - position.z);
    const float h = dot(d, d);
    if (h > radiusSquaredFloat) return 0;
    // Falls with the squared distance from full intensity at the light to 0 at the radius: at half
    // the radius, 1 - 0.25 = 0.75 of it is left.
    float m = (radiusSquaredFloat - h) * inverseRadiusSquared * static_cast<float>(intensity);
    if (n) {
        // The reciprocal square root estimate from the float's bits, without a refinement step.
        const float estimate = std::bit_cast<float>(0x5F400000u - (std::bit_cast<uint32_t>(h) >> 1));
        // d points from the light to the point, so a surface facing the light gives a negative c.
        // The estimate is exact at h = 4 (0.5) but gives 0.75 instead of 0.707 at h = 2.
        d = d * estimate;
        const float c = (d.x * n[0] + d.y * n[1] + d.z * n[2]) / 65536.0f;
        if (c > 0.0f) return 0;
        m = -c * m;
    }
    return static_cast<int32_t>(std::lround(m));
}

// Tests the cube around the light's sphere in the box's own axes, so it can say yes where the
// sphere just misses a corner: with radius 10, a centre (9, 9, 9) beyond the corner is 15.6 away
// yet counts as touching.
bool SPointLight::touchesBox(const CVector& objectPosition, const CMatrix& objectMatrix,
                             const CVector& boxMin, const CVector& boxMax) const {
    if (!(radius > 0.0f)) return false;
    const CVector d = objectMatrix.transformTransposed(position - objectPosition);
    return boxMin.x <= d.x + radius && d.x - radius <= boxMax.x && boxMin.y <= d.y + radius &&
           d.y - radius <= boxMax.y && boxMin.z <= d.z + radius && d.z - radius <= boxMax.z;
}

void precacheFlareTextures() {
    CVR::texture(&gHeadliteTexture);
    for (auto& handle : gFlareTextures)
        CVR::texture(&handle);
}

void CVantorLight::drawFlare() {
    if (!flare) return;
    const CVector angles = gRenderer->getCameraAngles();
    const CVector eye = gRenderer->getCameraPosition();
    const CVector axis = axisOf(orientation);
    pushObjectAt(position, angles);
    CVector v = position - eye;
    const float length = v.length();
    v = length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
    // f is positive when the light points toward the eye. The fourth power narrows the glare, 0.5
    // giving 4096 of 65536, but loses the sign, hence the separate test of f. Full fog takes away
    // about half the alpha.
    const float f = -dot(v, axis) * flareStrength;
    const int64_t brightness = static_cast<int64_t>(f * f * f * f * 65536.0f);
    const int32_t alpha = static_cast<int32_t>((brightness * (0xFFFF - gObjectFog / 2)) >> 16);
    if (f > 0.0f) {
        static constexpr float kGlare[4][3] = {
            {1, 1, -0.5f}, {-1, 1, -0.5f}, {-1, -1, -0.5f}, {1, -1, -0.5f}};
        gRenderer->setAdditive(1);
        drawSprite(kGlare, alpha);
    }
    gRenderer->setAdditive(0);
    gRenderer->popTransform();

    if (gGameState->haloMode != 2 || !(fieldOfView > 0.0f) || !(farDistance > 0.0f)) return;
    const CVector local = orientation.transformTransposed(eye - position);
    // The beam's radius at the eye's depth: with a field of view of 36 and the eye 10 ahead it is
    // 10. An eye 5 off the axis then gives k = 1 - 25 / 100 = 0.75, so the beam fades toward its
    // edge.
    const float r = local.z * 18.0f / fieldOfView * 2.0f;
    const float off = local.x * local.x + local.y * local.y;
    if (!(r * r > 0.0f) || off > r * r) return;
    const float k = 1.0f - off / (r * r);
    if (!(length > 0.0f)) return;
    const CVector w = (eye - position) * (1.0f / length);
    // Squaring r lost the sign of local.z, so an eye behind the light is rejected here.
    if (!(dot(w, axis) * static_cast<float>(0xFFFF - gObjectFog) / 65535.0f > 0.0f)) return;
    gRenderer->setAdditive(1);
    // The sprites stand 4% of farDistance apart and grow from size 0 at the light; the last, at
    // 96%, has an alpha of 4% of 8192 * k.
    for (int i = 0; i <= 24; ++i) {
        const float d = i * 0.04f * farDistance;
        const float s = d * 18.0f / fieldOfView;
        const CVector centre = position + axis * d;
        pushObjectAt(centre, angles);
        const float corners[4][3] = {{s, s, 0}, {-s, s, 0}, {-s, -s, 0}, {s, -s, 0}};
        drawSprite(corners, static_cast<int32_t>((farDistance - d) / farDistance * 8192.0f * k));
        gRenderer->popTransform();
    }
    gRenderer->setAdditive(0);
}
