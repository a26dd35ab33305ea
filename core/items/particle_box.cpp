/*
 * Feeds four particle systems from one box actor, each with its own emitting method. process first
 * advances the systems and then, when a timer runs out, emits into those that are active. Systems
 * 0 to 2 share particleTimer, while system 3 has effect3Timer. testParticleDensity can drop single
 * particles, so the loop counts in the emitters are upper limits. renderSecondPass draws all four
 * systems before the box's own second pass.
 */
#include "core/items/particle_box.h"

#include "core/math/random.h"
#include "core/particle/simple_particle_system.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CParticleBox, CBoxActor, 1)

namespace {
constexpr float kPi = 3.14159265358979f;
// Indexed by system number, in step with the emitters: 0 ring, 1 line, 2 sheet, 3 mist.
constexpr int kCapacities[4] = {256, 256, 512, 256};
} // namespace

CParticleBox::CParticleBox() {
    drawSecondPass = 1;
    model.setModelName("null.kfm");
    collisionFlag = 0;
    for (int i = 0; i < 4; ++i) {
        particleSystems[i].setNumParticles(kCapacities[i]);
        particleSystems[i].attach(this);
    }
}

CParticleBox::~CParticleBox() {
    // The systems refer back to this box as their owner, so they are stopped and detached while it
    // still exists.
    for (int i = 3; i >= 0; --i) {
        particleSystems[i].stop(0);
        particleSystems[i].detach();
    }
}

void CParticleBox::setup() {
    CBoxActor::setup();
    // A loaded owner reference that named another actor, or none, would leave a system that never runs.
    for (int i = 0; i < 4; ++i)
        if (particleSystems[i].particles) particleSystems[i].owner = this;
}

void CParticleBox::process(float dt) {
    CBoxActor::process(dt);
    // Advancing comes before emitting, so a new particle makes its first move in the next frame.
    for (int i = 0; i < 4; ++i)
        particleSystems[i].process(dt);
    particleTimer -= dt;
    if (particleTimer <= 0.0f) {
        // The timer restarts whole instead of keeping its remainder, so a frame gives one tick at
        // most: 20 a second at high frame rates, but 10 when frames last 0.1 seconds.
        particleTimer = 0.05f;
        if (particleSystems[0].isActive()) greenRing();
        if (particleSystems[1].isActive()) greenLine();
        if (particleSystems[2].isActive()) fallingSheet();
    }
    effect3Timer -= dt;
    // This timer goes on falling while system 3 is idle, so the mist begins on the first frame
    // after the system is started. The shared timer above restarts regardless, so the other
    // effects may wait up to 0.05 seconds.
    if (effect3Timer <= 0.0f && particleSystems[3].isActive()) {
        effect3Timer = 0.05f;
        mist();
    }
}

int CParticleBox::renderSecondPass() {
    for (int i = 0; i < 4; ++i)
        particleSystems[i].render();
    CBoxActor::renderSecondPass();
    return 1;
}

void CParticleBox::greenRing() {
    const CVector rise(0, 1.5f, 0);
    for (int i = 0; i < 20; ++i) {
        // The angle is drawn before the density test, so a dropped particle still uses up a random
        // number here, unlike in the other emitters.
        const float t = randomFloat(0.0f, 2 * kPi);
        if (!testParticleDensity()) continue;
        // A circle of radius 10. The offset is not turned by localToWorldDir, so the ring stays
        // level even if the box is tilted.
        const CVector offset(10.0f * std::sin(t), 0.0f, 10.0f * std::cos(t));
        const CVector velocity = randomFloat(0.0f, 1.0f) > 0.5f ? CVector(0, 0.5f, 0) : CVector(0, 0, 0);
        particleSystems[0].emit(1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.53f, 1.0f, 0.46f, &offset, &velocity, &rise,
                                0);
    }
}

void CParticleBox::greenLine() {
    const CVector rise(0, 1.5f, 0);
    for (int i = 0; i < 7; ++i) {
        if (!testParticleDensity()) continue;
        const float u = randomFloat(-1.0f, 1.0f);
        // Only the direction is turned, without adding the box's position, because the system has
        // an owner. The line reaches 5 units each way along the box's z axis.
        const CVector offset = localToWorldDir(CVector(0, 0, 5.0f * u));
        const CVector velocity = randomFloat(0.0f, 1.0f) > 0.5f ? CVector(0, 1.0f, 0) : CVector(0, 0, 0);
        particleSystems[1].emit(3.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.53f, 1.0f, 0.46f, &offset, &velocity, &rise,
                                0);
    }
}

void CParticleBox::fallingSheet() {
    for (int i = 0; i < 17; ++i) {
        if (!testParticleDensity()) continue;
        const float u = randomFloat(-1.0f, 1.0f);
        const float ox = randomFloat(0.0f, 0.2f);
        const float oy = randomFloat(0.0f, 0.2f);
        const CVector offset = localToWorldDir(CVector(ox, oy, 4.75f * u));
        const CVector velocity(randomFloat(-0.5f, 0.3f), 0.0f, 0.4f * u);
        const CVector fall(0, randomFloat(-4.5f, -4.0f), 0);
        particleSystems[2].emit(2.5f, 1.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.5f, 0.55f, &offset, &velocity, &fall,
                                0);
    }
}

// One tick gives a single slow particle that skips the density test, then up to ten puffs low
// down, each with about a 40 percent chance of a small drop from the same point. That makes 21
// particles at most.
void CParticleBox::mist() {
    CSimpleParticleSystem& system = particleSystems[3];
    {
        const float y = randomFloat(-10.0f, 0.0f);
        const float z = randomFloat(-4.5f, 4.5f);
        const CVector offset = localToWorldDir(CVector(0, y, z));
        const CVector drift(0, -0.1f, 0);
        system.emit(1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.6f, 0.6f, 0.66f, &offset, &drift, nullptr, 0);
    }
    const CVector gravity(0, -5.0f, 0);
    for (int i = 0; i < 10; ++i) {
        if (!testParticleDensity()) continue;
        const float x = randomFloat(0.6f, 0.8f);
        const float y = randomFloat(-6.2f, -5.8f);
        const float z = randomFloat(-4.0f, 4.0f);
        const CVector offset = localToWorldDir(CVector(x, y, z));
        const CVector puff(0, 2.0f, 0);
        const float life = randomFloat(0.5f, 1.0f);
        const float size = randomFloat(2.0f, 4.0f);
        system.emit(life, 0.5f, 0.0f, size, 0.0f, 0.6f, 0.6f, 0.66f, &offset, &puff, &gravity, 2);
        if (randomFloat(0.0f, 1.0f) > 0.6f) {
            const CVector drop(0, 4.0f, 0);
            system.emit(0.5f, 0.5f, 0.0f, 0.2f, 0.0f, 0.6f, 0.6f, 0.66f, &offset, &drop, &gravity, 0);
        }
    }
}
