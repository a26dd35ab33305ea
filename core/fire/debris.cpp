// Debris particles: tumbling rocks and leaves, glass shards, ejected shells, popcorn and rain drops.
#include "core/base/crt_rand.h"
#include "core/base/frame_clock.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/math/random.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <strings.h>

SfxHandle gShellSounds[3];

namespace {
constexpr float kPi = 3.14159265358979f;

// A resting piece stops turning; at speed 1 the first angle turns 1/8 turn a second.
void spinBySpeed(int32_t spin[3], const CVector& velocity) {
    // An angle counts 65536 to the turn. At speed 1 w is 32767, and a frame of a 30th of a second
    // has about 2184 ticks, so spin[0] gains 546 * 32767 / 65536 = 272.
    const int32_t w = static_cast<int32_t>(velocity.length() * 32767.7f);
    const int32_t step = gFrameTicks;
    // The product is taken in 64 bits because a fast piece in a long frame would overflow 32.
    spin[0] += static_cast<int32_t>(static_cast<int64_t>(step / 4) * w / 65536);
    spin[1] += static_cast<int32_t>(static_cast<int64_t>(step / 2) * w / 65536);
}

// A model at the position turned by the spin, drawn when its first frame's box shows.
void drawSpinningModel(CKeyFramedModel* model, const CVector& position, const int32_t spin[3], int32_t mode) {
    if (!model) return;
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    gRenderer->pushTransformFixed(spin, nullptr);
    if (model->frameBoxList && model->frameBoxList[0].isVisible(false)) {
        gFireWorld.setLightingFrame(position, CVector(0, 0, 0));
        gFireRender.drawModel(model, nullptr, 0.0f, mode);
    }
    // The push above is unconditional, so the pop stays outside the visibility test; inside it,
    // each hidden model would leave a transform on the stack.
    gRenderer->popTransform();
}

// A camera-facing sprite of half-width 0.125 (popcorn and rain drops), drawn additive.
void smallSprite(const CParticle& p, STextureHandle* texture, const int32_t u[4], const int32_t v[4],
                 int32_t alphaOf(const CParticle&, int32_t)) {
    if (!firePointVisible(p.position)) return;
    int32_t angles[3];
    gRenderer->getCameraAnglesFixed(angles);
    fireQuadCorners(p.position, angles, 0.125f, 0.125f, u, v);
    gFireRender.selectTexture(texture);
    const int32_t fog = fireFogAt(p.position);
    fireLightRun(p.position, 0, 4);
    const int32_t alpha = alphaOf(p, fog);
    // The fog field carries the alpha, the same for all four corners. The quad submitted below
    // gets its count and indices from CFire::spriteSetup, which must have run before the first
    // small sprite.
    for (int k = 0; k < 4; ++k)
        gRenderVertices[k].fog = alpha;
    // Additive mode is state of the shared gFireRender, so it is put back after the submit or
    // later effects would be drawn additive too.
    gFireRender.setAdditive(1);
    gFireRender.submit(kFireAlpha, &gFire.quad.head);
    gFireRender.setAdditive(0);
}
} // namespace

void CRock::process() {
    CParticle::process();
    spinBySpeed(spin, velocity);
}

int CRock::hitSurface(const CVector&) {
    return 0;
}

void CRock::render() {
    drawSpinningModel(model, position, spin, -1);
}

void CLeaf::process() {
    CParticle::process();
    const float s = velocity.length();
    spinBySpeed(spin, velocity);
    // Speed 10 with drag 0.5 over 0.1 s drops to 9.5, a factor of 0.95 on the velocity. Drag that
    // would take off more than the whole speed stops the leaf instead of reversing it, and a still
    // leaf skips the division by zero.
    if (s > 0.0f) {
        const float slower = s - s * drag * gGameState->frameTime;
        velocity = slower > 0.0f ? velocity * (slower / s) : CVector(0, 0, 0);
    }
}

int CLeaf::hitSurface(const CVector&) {
    return 1;
}

void CLeaf::render() {
    gFireRender.setShade(0xFFFF);
    drawSpinningModel(model, position, spin, 0x2E7);
}

void CGlassParticle::start(const CVector world[3], const int32_t cu[3], const int32_t cv[3],
                           const SLongTextureHandle* tex, int level) {
    const CVector centre = (world[0] + world[1] + world[2]) * (1.0f / 3.0f);
    for (int k = 0; k < 3; ++k) {
        u[k] = cu[k];
        v[k] = cv[k];
    }
    angles.x = randomFloat(0.0f, kPi);
    angles.y = randomFloat(0.0f, 2 * kPi);
    angles.z = 0.0f;
    // Corners are kept relative to the centroid so that the shard tumbles about its own middle.
    for (int k = 0; k < 3; ++k)
        corners[k] = world[k] - centre;
    texture = *tex;
    opacity = level;
    // Larger shards leave faster: an edge of 0.2 gives speed 2. The elevation lies between 45
    // degrees and straight up, so a shard starts upward whatever the heading.
    const float speed = (world[2] - world[0]).length() * 10.0f;
    const float e = randomFloat(kPi / 4, kPi / 2);
    const float h = randomFloat(0.0f, 2 * kPi);
    const CVector launch(speed * std::cos(h) * std::cos(e), speed * std::sin(e),
                         speed * std::sin(h) * std::cos(e));
    init(centre, &launch);
}

void CGlassParticle::process() {
    const float dt = gGameState->frameTime;
    angles.x += dt;
    angles.y += dt;
    CParticle::process();
    opacity -= gFrameTicks / 6;
    // Losing a sixth of the ticks each frame takes a shard from 0xFFFF to nothing in about six
    // seconds. Zero life then takes it out of CFire's process and render loops.
    if (opacity < 0) {
        opacity = 0;
        life = 0.0f;
    }
}

int CGlassParticle::hitSurface(const CVector&) {
    return 0;
}

void CGlassParticle::render() {
    const float offset[3] = {position.x, position.y, position.z};
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    for (int k = 0; k < 3; ++k) {
        int32_t corner[3];
        corners[k].toFixed(corner);
        SRenderVertex& vertex = gRenderVertices[k];
        transformObjectPoint(&vertex, corner);
        vertex.u = u[k];
        vertex.v = v[k];
    }
    gFireRender.selectLongTexture(&texture);
    struct {
        SPolyRecord head;
        int32_t index[3];
    } tri{};
    // gFire.quad is a four-corner record, so the shard builds its own with three. The indices
    // directly follow the head, whose address is all that submit is handed.
    tri.head.count = 3;
    tri.index[0] = 0, tri.index[1] = 1, tri.index[2] = 2;
    gFireRender.setShade(opacity);
    fireLightRun(position, 0, 3);
    gFireRender.submit(kFireTranslucent, &tri.head);
    gRenderer->popTransform();
}

void CShell::start(const CVector& point, const CVector& a, const CVector& v, CKeyFramedModel* m) {
    init(point, &v);
    angles = a;
    model = m;
    spin.x = randomFloat(-2 * kPi, 2 * kPi);
    spin.y = randomFloat(-kPi, kPi);
    spin.z = 0.0f;
    bounces = 0;
    // Set after init so that this lifetime stands whatever init put there.
    life = 3.0f;
}

void CShell::process() {
    // CFire calls process and render on every shell slot, so both methods have to pass over dead
    // shells themselves.
    if (life <= 0.0f) return;
    CParticle::process();
    angles += spin * gGameState->frameTime;
}

int CShell::hitSurface(const CVector&) {
    // Each landing draws a new random spin from a narrower range: full on the first, then 0.75,
    // 0.5 and 0.25, and none on the fifth. From the sixth the clamp keeps the factor from turning
    // negative.
    float factor = (4 - bounces) * 0.25f;
    if (factor < 0.0f) factor = 0.0f;
    spin.x = randomFloat(-2 * kPi, 2 * kPi) * factor;
    spin.y = randomFloat(-kPi, kPi) * factor;
    if (bounces == 0) {
        // Only the first landing is heard. It takes the first slot whose sound has ended, and with
        // all three still playing the shell lands silently.
        for (SfxHandle& slot : gShellSounds) {
            if (gFireSound.isPlaying(slot)) continue;
            const bool plain = model && strcasecmp(model->name, "shell.kfm") == 0;
            slot = gFireSound.playAt(&gFire, plain ? "sh-sh?c @ .15" : "44-sh?c @ .2", position);
            break;
        }
    }
    ++bounces;
    return 0;
}

void CShell::render() {
    if (life <= 0.0f || !model || !firePointVisible(position)) return;
    if (!gRenderer->isShadowMode()) fireFogAt(position);
    gFireWorld.setLightingFrame(position, angles);
    const float offset[3] = {position.x, position.y, position.z};
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    gFireRender.drawModel(model, nullptr, 0.0f, -1);
    gRenderer->popTransform();
}

int CPopcorn::hitSurface(const CVector&) {
    return 0;
}

void CPopcorn::render() {
    static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {248, 248, 8, 8};
    smallSprite(*this, &gPopcornTexture, kU, kV, [](const CParticle&, int32_t fog) { return 0xFFFF - fog; });
}

int CRainDrop::hitSurface(const CVector&) {
    return 0;
}

void CRainDrop::render() {
    // As the drop always had them: the last two corners share one texel.
    static const int32_t kU[4] = {128, 208, 128, 128}, kV[4] = {220, 220, 144, 144};
    // The alpha fades with the remaining life: the 0.25 set by spawnRainDrop gives the full 0xFFFF
    // less fog, and 0.125 gives half. The factor 4 has to change with that starting life.
    smallSprite(*this, &gRainDropTexture, kU, kV, [](const CParticle& p, int32_t fog) {
        return static_cast<int32_t>(p.life * 4.0f * static_cast<float>(0xFFFF - fog));
    });
}

void spawnRock(const CVector& point, const CVector* velocity, CKeyFramedModel* model) {
    CRock& rock = gRockPool.take();
    rock.model = model;
    rock.init(point, velocity);
}

void spawnLeaf(const CVector& point, const CVector* velocity, CKeyFramedModel* model, float drag) {
    CLeaf& leaf = gLeafPool.take();
    // With no model given, one of the four shared leaves is picked at random. An instance without
    // a modelPtr gives null, and such a leaf moves but is not drawn.
    if (!model) {
        CKeyFramedModelInstance& shared = gLeafModels[crtRand() % 4];
        model = shared.modelPtr ? shared.getModelPtr() : nullptr;
    }
    leaf.model = model;
    leaf.init(point, velocity);
    leaf.drag = drag;
}

void spawnGlassParticle(const CVector corners[3], const int32_t u[3], const int32_t v[3],
                        const SLongTextureHandle* texture, int opacity) {
    gGlassPool.take().start(corners, u, v, texture, opacity);
}

void spawnShell(const CVector& point, const CVector& angles, const CVector& velocity,
                CKeyFramedModel* model) {
    gShellPool.take().start(point, angles, velocity, model);
}

void spawnPopcorn(const CVector& point, const CVector* velocity) {
    gPopcornPool.take().init(point, velocity);
}

void spawnRainDrop(const CVector& point, const CVector* velocity) {
    CRainDrop& drop = gRainDropPool.take();
    drop.init(point, velocity);
    drop.life = 0.25f;
}
