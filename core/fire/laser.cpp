// Laser beams: the frame's list of 64, the traced beam with its reflected and passed-through legs, the
// curved beam under gravity, and the drawing (glare sprites, fuzzy tube or fading cone, reticle).
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/math/matrix.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdio>

// Collects laser beams in a fixed list and draws each one on request. traceLaserBeam follows a ray
// through gSet, asks the actor it strikes how it responds, and calls itself for a reflected and a
// passed-through leg before adding its own. Straight and curved beams skip the tracing, and every
// route ends in appendBeam, which fills the next slot. CLaserBeam::render then works from the
// stored record alone, choosing between glare sprites, a tube or cone, and a reticle. Tracing
// shares the ray state inside gSet, so the nested legs must save or reset it in the order shown.
CLaserBeam gLaserBeams[kMaxLaserBeams];
int32_t gLaserBeamCount = 0;

namespace {
constexpr float kPi = 3.14159265358979f;

STextureHandle named(const char* name) {
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "%s", name);
    return handle;
}
STextureHandle gBeamFuzzTexture = named("BEAMFUZZ.RAW");
STextureHandle gReticleTexture = named("RETICLE.RAW");
STextureHandle gHeadlightTexture = named("HEADLITE.RAW");

// The radius raised so it spans at least a fifth of a pixel at the depth of (0, 0, z) of the current
// object frame.
float minimumSize(float radius, float z) {
    // Projects through the current object frame, so that frame must be pushed first. A size of 0.2
    // pixel at a given depth is 0.2 * depth / scale: with a scale of 320 and a depth of 64 that is
    // 0.04, so a radius of 0.02 is doubled.
    SRenderVertex probe;
    const int32_t p[3] = {0, 0, static_cast<int32_t>(z * 256)};
    transformObjectPoint(&probe, p);
    const float depth = probe.z / 256.0f;
    const float sx = ClipWindow.xScale / 65536.0f, sy = ClipWindow.yScale / 65536.0f;
    if (sx != 0.0f) radius = std::fmax(radius, std::fabs(0.2f * depth / sx));
    if (sy != 0.0f) radius = std::fmax(radius, std::fabs(0.2f * depth / sy));
    return radius;
}

void appendBeam(const CVector& start, const CVector& end, float width, float glow, const CVector* normal,
                int red, int green, int blue, float fuzz, float cone) {
    // A full list drops the beam silently. A traced leg is added after its children, so when space
    // runs out it is the leg nearest the source that goes missing.
    if (gLaserBeamCount >= kMaxLaserBeams) return;
    CLaserBeam& beam = gLaserBeams[gLaserBeamCount++];
    beam.start = start;
    beam.end = end;
    beam.width = width;
    beam.glow = glow;
    // Otherwise the slot keeps its old normal; render uses the normal to turn the reticle, which
    // needs a glow above zero.
    if (glow > 0.0f && normal) beam.hitNormal = *normal;
    // Channels of 0..255 become 0..32640, about half of the 0xFFFF scale used for vertex colours.
    beam.red = red * 128;
    beam.green = green * 128;
    beam.blue = blue * 128;
    beam.fuzz = fuzz;
    beam.cone = cone;
}
} // namespace

// The cone of 0 makes render draw the textured tube and use the tube's glare test.
void addLaserBeamEx(const CVector& start, const CVector& end, float width, float glow, const CVector* normal,
                    int red, int green, int blue, float fuzz) {
    appendBeam(start, end, width, glow, normal, red, green, blue, fuzz, 0.0f);
}

// With a glow of 0 there is no reticle, so no normal is needed. The cone is a half-angle in
// radians, since render takes its tangent for the far radius; 0 gives a tube of radius 0.02.
void addLaserBeam(const CVector& start, const CVector& end, float width, int red, int green, int blue,
                  float cone) {
    appendBeam(start, end, width, 0.0f, nullptr, red, green, blue, 0.02f, cone);
}

void addCurvedLaserBeam(const CVector& start, const CVector& direction, float width, float glow,
                        const CVector* normal, float length, int red, int green, int blue) {
    if (!std::isfinite(length)) return; // an endless curve would never finish
    // About twenty pieces, none planned shorter than 0.05: a length of 10 steps by 0.5, a length
    // of 0.1 by 0.05 in two pieces. A length of 0 still adds one beam, of no extent.
    const float step = std::fmax(length * 0.05f, 0.05f);
    float remaining = length;
    CVector p = start, d = direction;
    const CVector gravity(0.0f, -32.0f, 0.0f);
    for (;;) {
        const float seg = std::fmin(step, remaining);
        // The constant-acceleration formula with seg as the time, so the joints lie on one
        // parabola whatever the step. From a level direction, a seg of 0.5 drops 32 * 0.25 / 2 = 4
        // and leaves d.y at -16 for the next piece.
        const CVector next = p + d * seg + gravity * (seg * seg / 2.0f);
        remaining -= seg;
        // Only the last piece carries the glow, so the reticle shows once, at the far end.
        if (remaining <= 0.0f) {
            addLaserBeamEx(p, next, width, glow, normal, red, green, blue, 0.02f);
            return;
        }
        addLaserBeamEx(p, next, width, 0.0f, normal, red, green, blue, 0.02f);
        p = next;
        d = d + gravity * seg;
    }
}

// Fills the caller's inputs only; the response fields are cleared by traceLaserBeam before it asks
// an actor.
void initLaserBeamParams(SLaserBeamParams* params) {
    params->width = 1.0f;
    params->fuzz = 0.02f;
    params->rayParam = 0;
    params->red = 255;
    params->green = 0;
    params->blue = 0;
    params->recolour = 0;
    params->glowFlag = 0;
}

// The record is passed by value, so colour and response changes reach the child legs but never
// come back to the parent. Depths 0 to 2 are traced with up to two children each, which bounds one
// call to 1 + 2 + 4 = 7 beams. The vector is both direction and reach, and each child starts with
// the full reach again.
void traceLaserBeam(const CVector& start, const CVector& vector, SLaserBeamParams rec, int depth) {
    if (depth >= 3 || !gSet) return;
    CVantorSet& set = *gSet;
    const float length = vector.length();
    CVector hit, normal;
    CVantorActor* actor = nullptr;
    for (;;) {
        // Set on every pass because recolouring or the actor's response can change rec.
        set.setRayTypeLaser(rec.rayParam, rec.red, rec.green, rec.blue);
        const float t = set.traceRay(start, start + vector);
        actor = nullptr;
        // t is a fraction of the vector, so 0.25 on a vector of 40 is 10 units out. Anything
        // outside 0..1 is a miss: the beam runs to its full reach and the normal points back along
        // it.
        if (t < 0.0f || t >= 1.0f) {
            hit = start + vector;
            normal = length > 0.0f ? vector * (-1.0f / length) : CVector(0, 0, 0);
        } else {
            hit = start + vector * t;
            normal = set.ray.hitNormal;
            actor = set.ray.hitActor;
        }
        rec.passThrough = rec.outgoingAngle = rec.reflection = 0.0f;
        if (!actor) break;
        rec.localStart = actor->worldToLocal(start);
        rec.localHit = actor->worldToLocal(hit);
        rec.localNormal = actor->worldToLocalDir(normal);
        // Tested on the first leg only; the yellow then passes to the later legs in their copies
        // of rec.
        if (depth == 0 && rec.recolour) {
            CCharacter* character = asCharacter(actor);
            if (character && character->ignoresShots()) rec.red = 255, rec.green = 255, rec.blue = 0;
        }
        // The angle between the beam and the reversed surface normal: 0 head-on.
        const CVector dir = length > 0.0f ? vector * (1.0f / length) : CVector(0, 0, 0);
        // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamps below.
        // A zero-length beam has c = 0 and counts as a right angle.
        const float c = -(dir.x * normal.x + dir.y * normal.y + dir.z * normal.z);
        rec.incidence = c <= -1.0f ? kPi : c >= 1.0f ? 0.0f : std::acos(c);
        actor->getParticleResponse(&rec);
        // A full pass-through goes on as if the actor were not there, while the ignore list has room;
        // once it is full the leg ends at the actor.
        if (rec.passThrough == 1.0f && rec.outgoingAngle == rec.incidence && set.ray.ignoreCount >= 0 &&
            set.ray.ignoreCount < kMaxIgnoredActors) {
            // The next pass traces again from start rather than from hit, so the whole stretch
            // becomes one beam in the list.
            set.ignore(actor);
            continue;
        }
        break;
    }
    float glow = rec.glowFlag ? rec.width : 0.0f;
    if (rec.reflection > 0.0f) {
        // Mirrors the vector about the surface and keeps its length: (3, -4, 0) on a normal of (0,
        // 1, 0) has nv = -4 and becomes (3, 4, 0).
        const float nv = normal.x * vector.x + normal.y * vector.y + normal.z * vector.z;
        const CVector reflected = vector - normal * (2.0f * nv);
        // The nested trace changes the ray type and ignore list, so they are saved around it; the
        // reset lets the reflected leg strike actors that this leg ignored.
        set.pushRaytraceState();
        set.resetRaytraceState();
        traceLaserBeam(hit, reflected, rec, depth + 1);
        set.popRaytraceState();
        // The more light leaves, the weaker the spot: a reflection of 0.5 leaves an eighth of the
        // glow, and a reflection of 1 leaves none.
        glow = glow * (1.0f - rec.reflection) * 0.25f;
    }
    if (rec.passThrough > 0.0f && actor) {
        // Nothing is pushed here because this call does not use the ray state again. The actor is
        // ignored since the new leg starts on its surface and would strike it at once.
        set.resetRaytraceState();
        set.ignore(actor);
        traceLaserBeam(hit, vector, rec, depth + 1);
        glow = glow * (1.0f - rec.passThrough) * 0.25f;
    }
    addLaserBeamEx(start, hit, rec.width, glow, &normal, rec.red, rec.green, rec.blue, rec.fuzz);
}

void CLaserBeam::render() {
    const CVector d = end - start;
    const float length = d.length();
    const CVector angles = directionToAngles(d);
    CMatrix m;
    m.fromEulerAngles(angles);
    // The third column of the matrix is the beam's own z axis in world space.
    const CVector axis(m.m[2], m.m[5], m.m[8]);
    // Glare: how straight the camera looks down the beam.
    float g = 0.0f;
    const CVector c = gRenderer->getCameraPosition() - start;
    if (c.x * d.x + c.y * d.y + c.z * d.z > 0.0f) {
        if (cone <= 0.0f) {
            // In the beam's frame z runs along it and x, y measure the distance off its axis. At z
            // = 44.8 the glare radius is 3.6, so a camera 1.8 off the axis gets g = 1 - 3.24 /
            // 12.96 = 0.75.
            const CVector local = m.transformTransposed(c);
            const float r = local.z * 18.0f / 448.0f * 2.0f;
            const float off = local.x * local.x + local.y * local.y;
            if (off < r * r) g = 1.0f - off / (r * r);
        } else {
            const float cl = c.length();
            const float cosine =
                cl > 0.0f && length > 0.0f ? (c.x * d.x + c.y * d.y + c.z * d.z) / (cl * length) : 0;
            const float limit = std::cos(cone);
            // Rises from 0 at the cone's edge to 1 on its axis.
            if (cosine > limit) g = (cosine - limit) / (1.0f - limit);
        }
    }
    gRenderer->setScreenSpaceCulling(0);
    float w = width, glowNow = glow;
    fireQuadRecord(4);
    if (g > 0.0f && gGameState->beamGlareFlag) {
        // Glare replaces the beam: g = 0.25 halves the tube and reticle, and from 0.5 up both
        // factors are zero or less, so the tests below skip them.
        w *= 1.0f - 2.0f * g;
        glowNow *= 1.0f - 2.0f * g;
        gFireRender.setAdditive(1);
        int32_t camera[3];
        gRenderer->getCameraAnglesFixed(camera);
        static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {8, 8, 248, 248};
        const float scale = cone > 0.0f ? std::tan(cone) : 18.0f / 448.0f;
        // Sprites sit from the start to 0.96 of the length and grow with distance. Each is turned
        // one radian further than the last, 65536 being a full turn, so their pictures do not line
        // up.
        for (int i = 0; i < 25; ++i) {
            const float t = i * 0.04f * length;
            const float h = t * scale;
            const int32_t turned[3] = {
                camera[0], camera[1] + static_cast<int32_t>(i * 65536.0f / (2.0f * kPi)), camera[2]};
            fireQuadCorners(start + axis * t, turned, h, h, kU, kV);
            fireVertexColours(0, 4, red, green, blue, static_cast<int32_t>(g * 8192.0f));
            gFireRender.selectTexture(&gHeadlightTexture);
            gFireRender.submit(kFireAlpha, &gFire.quad.head);
        }
        gFireRender.setAdditive(0);
    }
    if (w > 0.0f) {
        gFireRender.selectTexture(&gBeamFuzzTexture);
        gRenderer->setObjectPosition(start.x, start.y, start.z);
        gRenderer->pushTransform(angles.x, angles.y, angles.z, nullptr);
        const int sides = cone > 0.0f ? 16 : 8;
        // Measured after the push, as minimumSize needs the beam's frame; each end is tested at
        // its own depth, so a distant end may be the thicker one.
        const float r0 = minimumSize(fuzz, 0.0f);
        const float r1 = minimumSize(cone > 0.0f ? std::tan(cone) * length : fuzz, length);
        const int32_t a = static_cast<int32_t>(w * 32767.5f);
        // 16777216 is 256 texels in 16.16 form, so the picture repeats every 30 units of length.
        const int32_t uEnd = static_cast<int32_t>(length * 16777216.0f / 30.0f);
        const int32_t phase = gFire.animationPhase << 16;
        gFireRender.setAdditive(1);
        gFireRender.setShade(a);
        for (int k = 1; k <= sides; ++k) {
            const float t0 = (k - 1) * 2.0f * kPi / sides, t1 = k * 2.0f * kPi / sides;
            fireObjectPoint(0, r0 * std::cos(t0), r0 * std::sin(t0), 0.0f);
            fireObjectPoint(1, r0 * std::cos(t1), r0 * std::sin(t1), 0.0f);
            fireObjectPoint(2, r1 * std::cos(t1), r1 * std::sin(t1), length - 0.1f);
            fireObjectPoint(3, r1 * std::cos(t0), r1 * std::sin(t0), length - 0.1f);
            if (cone <= 0.0f) {
                // With 8 sides each covers 32 texels, the last running from 256 to 288. The phase
                // is added to both edges, which turns the fuzz around the tube without stretching
                // it.
                const int32_t v0 = (256 * k / sides << 16) + phase,
                              v1 = (256 * (k + 1) / sides << 16) + phase;
                fireTexel(0, 0, v0), fireTexel(1, 0, v1), fireTexel(2, uEnd, v1), fireTexel(3, uEnd, v0);
                fireVertexColours(0, 4, red, green, blue, 0);
                gFireRender.submit(kFireTranslucent, &gFire.quad.head);
            } else {
                // The cone uses one texel throughout; its look comes from the alpha, which is a at
                // the near corners and 0 at the far ones.
                for (int j = 0; j < 4; ++j)
                    fireTexel(j, 128 << 16, 128 << 16);
                fireVertexColours(0, 2, red, green, blue, a);
                fireVertexColours(2, 2, red, green, blue, 0);
                gFireRender.submit(kFireAlpha, &gFire.quad.head);
            }
        }
        gRenderer->popTransform();
    }
    if (glowNow > 0.0f) {
        // A beam of length 0 puts the reticle at its end.
        const CVector at = length > 0.0f ? end - d * (0.1f / length) : end;
        const CVector facing = directionToAngles(hitNormal);
        gRenderer->setObjectPosition(at.x, at.y, at.z);
        gRenderer->pushTransform(facing.x, facing.y, facing.z, nullptr);
        static const float kX[4] = {0.2f, -0.2f, -0.2f, 0.2f}, kY[4] = {0.2f, 0.2f, -0.2f, -0.2f};
        static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {8, 8, 248, 248};
        for (int k = 0; k < 4; ++k) {
            fireObjectPoint(k, kX[k], kY[k], 0.0f);
            fireTexel(k, kU[k] << 16, kV[k] << 16);
        }
        gRenderer->popTransform();
        fireVertexColours(0, 4, red, green, blue, 0);
        gFireRender.selectTexture(&gReticleTexture);
        gFireRender.setAdditive(1);
        // A new random factor on each draw makes the spot flicker, between about 1/2 and 5/8 of
        // full shade for a glow of 1.
        gFireRender.setShade(static_cast<int32_t>(randomFloat(32768.0f, 40959.0f) * glowNow));
        gFireRender.submit(kFireTranslucent, &gFire.quad.head);
    }
    // gFireRender is shared, so the additive mode and shade are put back for whatever draws next.
    gFireRender.setAdditive(0);
    gFireRender.setShade(0xFFFF);
}
