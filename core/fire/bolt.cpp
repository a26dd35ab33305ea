// Lightning bolts (upright at a point or stretched between two), glow trails and bullet trails.
#include "core/base/crt_rand.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"

#include <cmath>

void spawnLightningBolt(const CVector& point, float height, int shake, float width) {
    CLightningBolt& bolt = gBoltPool.take();
    bolt.mode = 0;
    bolt.start = point;
    bolt.height = height;
    bolt.width = width;
    bolt.timeLeft = 0.25f;
    if (shake) gFireWorld.shakeScreen(100.0f, 0.0f, 0.0f, 1.0f);
}

void spawnLightningBoltFrom(const CVector& start, const CVector& end, int shake, float width,
                            float endFactor) {
    CLightningBolt& bolt = gBoltPool.take();
    bolt.mode = 1;
    bolt.start = start;
    bolt.end = end;
    bolt.width = width;
    bolt.endFactor = endFactor;
    bolt.timeLeft = 0.25f;
    if (shake) gFireWorld.shakeScreen(100.0f, 0.0f, 0.0f, 1.0f);
}

void CLightningBolt::process() {
    if (timeLeft <= 0.0f) return;
    timeLeft -= gGameState->frameTime;
    if (timeLeft < 0.0f) timeLeft = 0.0f;
}

namespace {
// Slots 0..3 at the start, start, end, end, moved in view x (axis 0) or y (axis 1) by the offsets.
void ribbon(const CVector& start, const CVector& end, int axis, const int32_t offsets[4]) {
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) {
        const CVector& p = k < 2 ? start : end;
        fireObjectPoint(k, p.x, p.y, p.z);
        SRenderVertex& vertex = gRenderVertices[k];
        (axis == 0 ? vertex.x : vertex.y) += offsets[k];
        // The shift is made in view space, so the vertex must be projected again before it is
        // drawn.
        projectVertex(k);
    }
}
} // namespace

void CLightningBolt::render() {
    if (timeLeft <= 0.0f) return;
    // The picture and its mirroring are picked afresh on each render, which makes a bolt flicker
    // during its quarter second.
    gFireRender.selectTexture(&gBoltTextures[crtRand() % 6]);
    static const int32_t kFlipped[4] = {248, 8, 8, 248}, kPlain[4] = {8, 248, 248, 8};
    const int32_t* u = crtRand() % 2 == 0 ? kFlipped : kPlain;
    static const int32_t kV[4] = {8, 8, 248, 248};
    gFireRender.setShade(0xFFFF);
    gFireRender.setAdditive(1);
    fireQuadRecord(4);
    if (mode == 0) {
        int32_t angles[3];
        gRenderer->getCameraAnglesFixed(angles);
        angles[0] = 0; // upright: turned only about the vertical
        // w is a half-width: height 20 with no width gives 5, a bolt 10 across.
        const float w = width > 0.0f ? width : height * 0.25f;
        gRenderer->setObjectPosition(start.x, start.y, start.z);
        gRenderer->pushTransformFixed(angles, nullptr);
        fireObjectPoint(0, w, height, 0.0f);
        fireObjectPoint(1, -w, height, 0.0f);
        fireObjectPoint(2, -w, 0.0f, 0.0f);
        fireObjectPoint(3, w, 0.0f, 0.0f);
        gRenderer->popTransform();
        for (int k = 0; k < 4; ++k)
            fireTexel(k, u[k] << 16, kV[k] << 16);
        gFireRender.submit(kFireTranslucent, &gFire.quad.head);
    } else {
        // View offsets are in 1/256 units: width 0.5 and endFactor 2 give 128 at the start and 256
        // at the end. The signs run round the outline, so the edges do not cross.
        const int32_t w0 = static_cast<int32_t>(width * 256),
                      w1 = static_cast<int32_t>(endFactor * width * 256);
        const int32_t offsets[4] = {-w0, w0, w1, -w1};
        // Two ribbons share the same line, widened in view y and then in view x. A bolt lying
        // along one of these axes has no area in that ribbon, and the other still shows it.
        for (int axis = 1; axis >= 0; --axis) {
            ribbon(start, end, axis, offsets);
            for (int k = 0; k < 4; ++k)
                fireTexel(k, u[k] << 16, kV[k] << 16);
            gFireRender.submit(kFireTranslucent, &gFire.quad.head);
        }
    }
    gFireRender.setAdditive(0);
}

void spawnTrail(const CVector& point, float size, float intensity, float life, STextureHandle* texture) {
    CTrail& trail = gTrailPool.take();
    trail.position = point;
    trail.size = size;
    trail.intensity = trail.startIntensity = intensity;
    trail.timeLeft = trail.life = life;
    trail.texture = texture;
}

void spawnTrailLine(const CVector& from, const CVector& to, float size, float intensity, float life,
                    STextureHandle* texture) {
    const CVector d = to - from;
    const float length = d.length();
    // The negated test also turns away a NaN size, and a non-finite length would make the count
    // below meaningless.
    if (!(size > 0.0f) || !std::isfinite(length) || !std::isfinite(size)) return;
    // Trails sit about an eighth of their size apart: length 4 and size 2 give 17. A zero length
    // gives one, at the start point.
    const double wanted = std::floor(8.0 * length / size + 1.0);
    const int64_t n = wanted > 1e9 ? static_cast<int64_t>(1e9) : static_cast<int64_t>(wanted);
    // Only the last ring's worth can live at once: earlier ones would be overwritten within this call.
    const int64_t first = n > kMaxTrails ? n - kMaxTrails : 0;
    // i / n stays below 1, so the far end gets no trail of its own. When the pool is too small,
    // the stretch nearest the end is kept.
    for (int64_t i = first; i < n; ++i)
        spawnTrail(from + d * static_cast<float>(static_cast<double>(i) / n), size, intensity, life, texture);
}

void CTrail::process() {
    if (timeLeft <= 0.0f) return;
    timeLeft -= gGameState->frameTime;
    // Linear fade: with life 2, startIntensity 0.8 and 0.5 seconds left, intensity is 0.8 * (1 -
    // 1.5 / 2) = 0.2.
    if (timeLeft >= 0.0f)
        intensity = startIntensity * (1.0f - (life - timeLeft) / life);
    else
        timeLeft = 0.0f;
}

void CTrail::render() {
    if (timeLeft <= 0.0f) return;
    gFireRender.selectTexture(texture);
    gFireRender.setShade(static_cast<int32_t>(intensity * 65535));
    gFireRender.setAdditive(1);
    int32_t angles[3];
    gRenderer->getCameraAnglesFixed(angles);
    // Intensity scales the quad as well as its shade, so a trail shrinks while it dims.
    const float s = size * intensity;
    static const int32_t kU[4] = {248, 8, 8, 248}, kV[4] = {8, 8, 248, 248};
    fireQuadCorners(position, angles, s, s, kU, kV);
    fireQuadRecord(4);
    gFireRender.submit(kFireTranslucent, &gFire.quad.head);
    gFireRender.setAdditive(0);
}

void spawnBulletTrail(const CVector& start, const CVector& end, CKeyFramedModel* model, float spacing) {
    CBulletTrail& trail = gBulletTrailPool.take();
    trail.start = start;
    trail.end = end;
    trail.model = model;
    trail.spacing = spacing;
    // Counted in process() calls, not seconds, so a long frame cannot use up the whole life at
    // once.
    trail.framesLeft = 2;
}

void CBulletTrail::process() {
    if (framesLeft > 0) --framesLeft;
}

void CBulletTrail::render() {
    if (framesLeft == 0 || !model) return;
    const CVector d = end - start;
    // The model's own length is taken off, so a shot no longer than one model draws nothing.
    const float length = d.length() - (model->boundingBox.max.z - model->boundingBox.min.z);
    if (!(length > 0.0f)) return;
    int n = 2;
    if (spacing > 0.0f) {
        // Length 30 and spacing 2 give 15 pieces. The minimum of 2 keeps n - 1 from being 0 in the
        // loop, and 100 bounds the work and the cast.
        const float pieces = length / spacing;
        n = pieces >= 100.0f ? 100 : pieces < 2.0f ? 2 : static_cast<int>(pieces);
    }
    const CVector step = d * (1.0f / n);
    const CVector angles = directionToAngles(d);
    for (int i = 0; i < n; ++i) {
        // Skips about the first twentieth of the row: only piece 0 when n is 15, pieces 0 to 4
        // when n is 100.
        if (!(0.2f * i / (n - 1) > 0.01f)) continue; // the pieces nearest the start are left out
        const CVector at = start + step * static_cast<float>(i);
        const float offset[3] = {at.x, at.y, at.z};
        gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
        gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
        gFireRender.drawModel(model, nullptr, 0.0f, 0);
        gRenderer->popTransform();
    }
}
