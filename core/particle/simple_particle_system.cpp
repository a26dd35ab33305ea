/*
 * Keeps a fixed array of particles and draws the living ones as additive squares facing the
 * camera. A system either stands alone, active from construction with offsets taken from the world
 * origin, or follows an actor: attach allocates the array, start lets it run, stop halts it at
 * once or after a fade, detach frees it. emit fills slots in a ring, process ages and moves them,
 * and render reads them. One fade value scales the alpha of the whole system.
 */
#include "core/particle/simple_particle_system.h"

#include "core/math/random.h"
#include "core/particle/quad_render.h"
#include "core/set/set_actor_pass.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/render_vertex.h"
#include "engine/ini/settings.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdio>

namespace {
STextureHandle named(const char* name) {
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "%s", name);
    return handle;
}

// Only the address of head is handed to submit, so the four indices must stay directly behind it.
struct {
    SPolyRecord head;
    int32_t index[4];
} gQuad{};

void quadSetup() {
    gQuad.head.opcode = 0;
    gQuad.head.count = 4;
    gQuad.head.normal[0] = gQuad.head.normal[1] = gQuad.head.normal[2] = gQuad.head.distance = 0;
    for (int k = 0; k < 4; ++k)
        gQuad.index[k] = k;
}

// Follows the corner order of fireQuadCorners: the two corners at -h take v 255, the two at +h
// take v 0.
constexpr int32_t kU[4] = {0, 255, 255, 0}, kV[4] = {255, 255, 0, 0};
} // namespace

STextureHandle gSimpleParticleTextures[4] = {named("BLUSPARK.RAW"), named("FLAMETEX.RAW"),
                                             named("SPFB0050.RAW"), named("SKULL.RAW")};

CSimpleParticleSystem gParticleSystem(8192);

CSimpleParticleSystem::CSimpleParticleSystem(int count) : capacity(count), standalone(1) {
    // At least one slot is allocated, so a count of 0 or less still gives a valid array.
    particles = new SSimpleParticle[count > 0 ? count : 1];
    active = 1;
}

CSimpleParticleSystem::~CSimpleParticleSystem() {
    delete[] particles;
}

void CSimpleParticleSystem::setNumParticles(int count) {
    // The loops run to capacity, so it may change only while no array exists, that is before
    // attach or after detach; otherwise they could run past the end.
    if (!particles) capacity = count;
}

void CSimpleParticleSystem::attach(ActorRef actor) {
    if (owner.get() || !actor.get()) return;
    owner = actor;
    delete[] particles;
    particles = new SSimpleParticle[capacity > 0 ? capacity : 1];
    nextSlot = 0;
    position = setActorPass().actorPosition(actor.get());
    // A freshly attached system stays idle, and emit does nothing, until start is called.
    active = 0;
}

void CSimpleParticleSystem::detach() {
    owner = ActorRef();
    active = 0;
    delete[] particles;
    particles = nullptr;
}

void CSimpleParticleSystem::start(int restart) {
    if (!owner.get()) return;
    if (restart) restartFade();
    active = 1;
}

void CSimpleParticleSystem::stop(int fadeOut) {
    if (!owner.get()) return;
    if (fadeOut && fadeTime > 0.0f) {
        // The system stays active while it fades; process switches it off once the time is used
        // up.
        stopAtFadeEnd = 1;
        restartFade();
    } else {
        // A fade of no time ends at once.
        stopAtFadeEnd = 0;
        // Particles still alive now are frozen and not drawn, but they keep their slots: a later
        // start goes on with them unless clear is called first.
        active = 0;
    }
}

void CSimpleParticleSystem::setFade(float from, float to, float seconds) {
    fadeFrom = from;
    fadeTo = to;
    fadeTime = seconds;
}

void CSimpleParticleSystem::restartFade() {
    fadeValue = fadeFrom;
    fadeTimeLeft = fadeTime;
}

float CSimpleParticleSystem::updateFade() {
    // Linear from fadeFrom to fadeTo. With a fade from 1 to 0 over 2 seconds and 0.5 left, the
    // value is 1 - (1 - 0.25) = 0.25.
    if (fadeTimeLeft > 0.0f)
        fadeValue = fadeFrom + (fadeTo - fadeFrom) * (1.0f - fadeTimeLeft / fadeTime);
    else
        fadeValue = fadeTo;
    return fadeValue;
}

void CSimpleParticleSystem::process(float dt) {
    if ((!owner.get() && !standalone) || !active || !particles) return;
    if (fadeTimeLeft > 0.0f) {
        fadeTimeLeft -= dt;
        if (fadeTimeLeft <= 0.0f && stopAtFadeEnd) {
            stopAtFadeEnd = 0;
            active = 0;
        }
    }
    for (int i = 0; i < capacity; ++i) {
        SSimpleParticle& p = particles[i];
        if (!p.alive) continue;
        p.lifeLeft -= dt;
        if (p.lifeLeft <= 0.0f) {
            p.alive = 0;
            p.lifeLeft = 0.0f;
        }
        p.velocity += p.acceleration * dt;
        p.position += p.velocity * dt;
    }
}

void CSimpleParticleSystem::clear() {
    for (int i = 0; particles && i < capacity; ++i)
        particles[i].alive = 0;
    nextSlot = 0;
}

void CSimpleParticleSystem::emit(float life, float startAlpha, float endAlpha, float startSize, float endSize,
                                 float red, float green, float blue, const CVector* offset,
                                 const CVector* velocity, const CVector* acceleration, int texture) {
    // Written as a negation so that a NaN life is refused too. The life must be positive and
    // finite because render divides by it.
    if (!active || !particles || !(life > 0.0f) || !std::isfinite(life)) return;
    position = CVector(0, 0, 0);
    if (!standalone) {
        if (CVantorActor* actor = owner.get()) position = setActorPass().actorPosition(actor);
    }
    SSimpleParticle& p = particles[nextSlot];
    p.life = p.lifeLeft = life;
    p.startAlpha = startAlpha;
    p.endAlpha = endAlpha;
    p.startSize = startSize;
    p.endSize = endSize;
    p.red = red;
    p.green = green;
    p.blue = blue;
    p.texture = texture;
    p.system = this;
    // The offset is added to the actor's position at this moment; the particle doesn't follow the
    // actor afterwards. Standing alone, the base is the origin, so the offset is the world
    // position.
    p.position = offset ? position + *offset : position;
    p.velocity = velocity ? *velocity : CVector(0, 0, 0);
    p.acceleration = acceleration ? *acceleration : CVector(0, 0, 0);
    p.alive = 1;
    // Wraps without looking for a free slot: when the ring is full, the next particle replaces the
    // oldest, even if that one is still alive.
    if (++nextSlot >= capacity) nextSlot = 0;
}

void CSimpleParticleSystem::render() {
    if (gRenderer->isShadowMode() || (!owner.get() && !standalone) || !active || !particles) return;
    int32_t angles[3];
    gRenderer->getCameraAnglesFixed(angles);
    quadSetup();
    for (int i = 0; i < capacity; ++i) {
        const SSimpleParticle& p = particles[i];
        if (!p.alive) continue;
        // Tests the centre alone, so a square whose centre is hidden is skipped whole.
        if (!firePointVisible(p.position)) continue;
        // The share of life used up, 0 to 1. With life 4 and 1 second left it is 0.75, and a size
        // going from 2 to 10 is then 8.
        const float done = p.lifeLeft > 0.0f ? 1.0f - p.lifeLeft / p.life : 1.0f;
        const float s = p.lifeLeft > 0.0f ? p.startSize + (p.endSize - p.startSize) * done : p.startSize;
        fireQuadCorners(p.position, angles, s, s, kU, kV);
        // The mask keeps the index inside the four textures: 5 picks entry 1.
        gFireRender.selectTexture(&gSimpleParticleTextures[p.texture & 3]);
        // Fog takes away alpha: full fog, 0xFFFF, leaves 0 and the particle vanishes. Without fog,
        // a fade of 0.5 and an alpha of 0.5 give 16383.
        const int32_t f = 0xFFFF - fireFogAt(p.position);
        const float a = p.startAlpha + (p.endAlpha - p.startAlpha) * done;
        const float g = updateFade();
        fireVertexColours(0, 4, static_cast<int32_t>(p.red * 65535), static_cast<int32_t>(p.green * 65535),
                          static_cast<int32_t>(p.blue * 65535), static_cast<int32_t>(g * a * f));
        gFireRender.setAdditive(1);
        gFireRender.submit(kFireAlpha, &gQuad.head);
        // Additive blending is switched off after each square, so that it doesn't carry over to
        // later drawing.
        gFireRender.setAdditive(0);
    }
}

bool testParticleDensity() {
    // A random draw that thins out effects: a particleDensity of 16384 passes about one call in
    // four, and 0 passes none.
    return randomInt(0, 65535) < particleDensity;
}
