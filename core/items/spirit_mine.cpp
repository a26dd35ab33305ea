/*
 * Runs a trap whose two phases are told apart by effectTimer. At 0 the mine is armed, and the step
 * that finds the hero within triggerRadius throws the burst, strikes once and sets the timer.
 * Above 0 the timer runs down while wisps are emitted and a near hero is drained. The particles
 * come from process and are drawn by renderSecondPass.
 */
#include "core/items/spirit_mine.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/character/hero.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/particle/simple_particle_system.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CSpiritMine, CBoxActor, 1)

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kBurstTries = 100;
constexpr float kBurstBlow = 5.0f;
constexpr float kPuffInterval = 0.5f;

} // namespace

CSpiritMine::CSpiritMine() {
    model.setModelName("rock_pile.kfm");
    drawSecondPass = 0;
    particleSystems[0].setNumParticles(256);
    particleSystems[0].attach(this);
    particleSystems[0].start(0);
}

CSpiritMine::~CSpiritMine() {
    // attach tied the system to this actor, so it is stopped and released before the actor is
    // gone.
    particleSystems[0].stop(0);
    particleSystems[0].detach();
}

void CSpiritMine::setup() {
    CBoxActor::setup();
    // A block keeps the system's active flag and owner: one written idle or ownerless would leave a mine
    // whose bursts show nothing.
    CSimpleParticleSystem& spirits = particleSystems[0];
    if (spirits.particles) spirits.owner = this;
    if (!spirits.isActive()) spirits.start(0);
}

int CSpiritMine::renderSecondPass() {
    const int drawn = CBoxActor::renderSecondPass();
    particleSystems[0].render();
    return drawn;
}

void CSpiritMine::process(float dt) {
    CSimpleParticleSystem& spirits = particleSystems[0];
    // Stepped before the early returns, so particles already emitted keep moving when there is no
    // hero or the hero is far off.
    spirits.process(dt);
    CBoxActor::process(dt);
    CHero* hero = localHero();
    if (!hero) return;
    // Height is left out: a hero 3 and 4 units away on x and z is at distance 5 on whatever level.
    const float dx = hero->position.x - position.x, dz = hero->position.z - position.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    SDamageInfo blow;
    blow.attacker = this;
    blow.attackerCarrier = this;
    // There is no rest between phases: a hero who is still near when the timer has run out sets
    // off the next burst at once.
    if (effectTimer <= 0.0f) {
        effectTimer = 0.0f;
        if (distance > triggerRadius) return;
        for (int i = 0; i < kBurstTries; ++i) {
            // A try that fails the density test is skipped, so 100 is the upper limit of the
            // burst.
            if (!testParticleDensity()) continue;
            const float a = randomFloat(0.0f, 2 * kPi);
            const float s = randomFloat(1.0f, 2.0f);
            // Spreads the burst over a flat ring 1 to 2 units from the mine's origin.
            const CVector offset(std::sin(a) * s, 0.0f, std::cos(a) * s);
            const CVector rise(0.0f, randomFloat(3.0f, 6.0f), 0.0f);
            spirits.emit(3.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.12f, 0.66f, 0.63f, &offset, &rise, nullptr, 0);
        }
        blow.amount = kBurstBlow;
        hero->takeHit(&blow);
        // An effectTime of 0 leaves the mine armed, so it strikes on every step while the hero is
        // near.
        effectTimer = effectTime;
        // Makes the first wisp appear on the next step instead of half a second later.
        puffTimer = 0.0f;
        return;
    }
    effectTimer -= dt;
    puffTimer -= dt;
    if (puffTimer <= 0.0f) {
        puffTimer = kPuffInterval;
        const CVector angles{randomFloat(kPi, 2 * kPi), randomFloat(kPi, 2 * kPi), randomFloat(kPi, 2 * kPi)};
        // Turning a unit vector by random angles puts each wisp 1 unit from the origin.
        const CVector offset = transformPoint(CVector(0, 0, 1), quatToXForm(quatFromAngles(angles)));
        // Falls from 1 towards 0 over the drain: 2 seconds left of 5 give 0.4. The test avoids a
        // division by zero.
        const float fade = effectTime > 0.0f ? effectTimer / effectTime : 0.0f;
        spirits.emit(2.0f, fade, 0.0f, 0.5f, 2.0f, 0.52f, randomFloat(0.7f, 0.9f), 0.65f, &offset, nullptr,
                     nullptr, 3);
    }
    if (distance <= triggerRadius) {
        // Scaled by the step, so the drain does not depend on the frame rate: 25 a second over
        // 0.04 seconds takes 1.
        blow.amount = effectDamage * dt;
        hero->takeHit(&blow);
    }
}

void CSpiritMine::archive() {
    // Neither timer is written here.
    CBoxActor::archive();
    propFloat(&sleepTime, "sleepTime");
    propFloat(&effectTime, "effectTime");
    propFloat(&effectDamage, "effectDamage");
    propFloat(&triggerRadius, "triggerRadius");
}
