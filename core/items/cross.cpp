/*
 * Builds up a charge in a held weapon and spends it in one blast. process() turns the seconds held
 * into charge, from 0 to 1, which scales the glow, the glints and, through renderSecondPass(), the
 * shared light. releaseBlast() copies charge into blastStrength, empties chargeTime and arms
 * blastTimer; the next process() outside weapon state 1 throws the ring and disarms it. Until that
 * has happened a further release is refused.
 */
#include "core/items/cross.h"

#include "core/character/basic_enemy.h"
#include "core/character/character.h"
#include "core/items/gun.h"
#include "core/math/random.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/set.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CCross, CMelee, 1)

SPointLight gCrossLight;

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kFullCharge = 5.0f; // seconds
constexpr float kPulse = 2.0f;      // seconds
constexpr float kGlintPeriod = 0.15f;
constexpr int kRingParticles = 100;

struct SGlint {
    CVector point, direction;
};
constexpr SGlint kGlints[4] = {{{0.0f, 1.3f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                               {{0.5f, 0.7f, 0.0f}, {0.5f, 0.0f, 0.0f}},
                               {{-0.5f, 0.7f, 0.0f}, {-0.5f, 0.0f, 0.0f}},
                               {{0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}};
} // namespace

CCross::CCross() {
    model.setModelName("Cross1.kfm");
    weaponKind = 13;
    strengthLo = 25.0f, strengthHi = 50.0f;
    dismemberProb = 0.9f;
    canGoInInventory = 1;
    setSounds("shovel?.wav", "shvl-f?.wav", "shvl-s?.wav");
}

void CCross::setup() {
    CWeapon::setup();
    // Without the flag the set never calls the second pass that places the glow.
    drawSecondPass = 1;
}

void CCross::process(float dt) {
    CCharacter* holder = asCharacter(getCarrier());
    // Runs down at the same rate when nobody living holds the cross, so a fully charged one that
    // is laid down fades over 5 seconds and does not go dark at once.
    chargeTime += holder && holder->getDeathState() == 0 ? dt : -dt;
    chargeTime = std::fmin(std::fmax(chargeTime, 0.0f), kFullCharge);
    charge = chargeTime / kFullCharge;
    pulseTime += dt;
    if (pulseTime >= kPulse) pulseTime = 0.0f;
    // Swings about 0.8 by 0.15 at full charge, so between 0.65 and 0.95; without charge it rests
    // at 0.8.
    glow = std::sin(pulseTime / kPulse * kTwoPi) * (charge * 0.15f) + 0.8f;
    CMelee::process(dt);
    if (weaponState == 1) return;

    particleTimer -= dt;
    if (charge > 0.0f && particleTimer <= 0.0f) {
        // Restarted before the density test, so a skipped burst also waits the full 0.15 seconds.
        particleTimer = kGlintPeriod;
        if (testParticleDensity()) {
            for (const SGlint& g : kGlints) {
                const CVector at = localToWorld(g.point);
                const CVector velocity = localToWorldDir(g.direction);
                gParticleSystem.emit(randomFloat(0.5f, 1.5f) * charge, charge, 0.0f, charge * 0.3f, 0.0f,
                                     0.9f, 0.9f, 1.0f, &at, &velocity, nullptr, 0);
            }
            for (int i = 0; i < 5; ++i) {
                CMatrix turn;
                turn.fromEulerAngles(
                    {randomFloat(0.0f, kTwoPi), randomFloat(0.0f, kTwoPi), randomFloat(0.0f, kTwoPi)});
                // One offset gives both the start and the heading, so the flecks spread outward
                // from the point at height 0.7 where the arms cross.
                const CVector offset = turn.transform({0.0f, 0.0f, randomFloat(0.2f, 0.5f)});
                const CVector at = localToWorld(CVector(0.0f, 0.7f, 0.0f) + offset);
                const CVector velocity = localToWorldDir(offset * randomFloat(1.0f, 2.0f));
                gParticleSystem.emit(randomFloat(0.2f, 0.7f) * charge, charge, 0.0f, charge * 0.2f, 0.0f,
                                     0.411f, 0.45f, 1.0f, &at, &velocity, nullptr, 0);
            }
        }
    }

    if (blastTimer > 0.0f) {
        blastTimer = 0.0f;
        for (int i = 0; i < kRingParticles; ++i) {
            if (!testParticleDensity()) continue;
            const float a = randomFloat(0.0f, kTwoPi);
            // The ring is laid out along the world axes, so it stays level however the cross is
            // tilted.
            const CVector at = position + CVector(std::sin(a) * 0.5f, 0.0f, std::cos(a) * 0.5f);
            const CVector velocity =
                CVector(std::sin(a) * 0.5f * 10.0f, 0.0f, std::cos(a) * 0.5f * 10.0f) * blastStrength;
            const CVector acceleration(0.0f, randomFloat(0.0f, -0.5f), 0.0f);
            gParticleSystem.emit(blastStrength * 3.0f, blastStrength, 0.0f, blastStrength * 0.3f, 0.0f, 0.8f,
                                 0.8f, 1.0f, &at, &velocity, &acceleration, 0);
        }
    }
}

int CCross::render() {
    return CWeapon::render() ? 1 : 0;
}

int CCross::renderSecondPass() {
    if (gSet) {
        if (lightAdded) gSet->removePointLight(&gCrossLight);
        gCrossLight.setPosition(position);
        // At charge 0.5 and glow 0.8 this is 8192 x 0.8, cut to 6553, with a byte of 6 and a
        // radius of 5. Full charge at the highest glow, 0.95, gives a byte of 15, well within its
        // range.
        const int intensity =
            static_cast<int>(static_cast<float>(static_cast<int>(charge * 16384.0f)) * glow);
        gCrossLight.intensity = intensity;
        gCrossLight.intensityByte = static_cast<uint8_t>(intensity / 1024);
        gCrossLight.setRadius(charge * 10.0f);
        gSet->addViewPointLight(&gCrossLight);
        lightAdded = 1;
    }
    return drawnThisFrame;
}

void CCross::releaseBlast() {
    if (blastTimer > 0.0f) return;
    blastTimer = 1.0f;
    chargeTime = 0.0f;
    // charge still holds the value of the last process() here, since the line above empties
    // chargeTime alone; the next process() works it out anew.
    blastStrength = charge;
    gunSoundAt(this, charge >= 0.5f ? "crossfull.wav" : "crosssmall.wav", position);
    // A charge of 0.4 reaches 6 units and burns for 2 seconds; at 0 the reach is 0 and the >= test
    // below turns every monster away.
    const float reach = blastStrength * 15.0f;
    CCharacter* carrier = asCharacter(getCarrier());
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CBasicEnemy* monster = asBasicEnemy(list.actors[i]);
        if (!monster || !monster->CanBurn || monster->getDeathState() != 0) continue;
        const CVector d = monster->position - position;
        if (std::sqrt(d.x * d.x + d.z * d.z) >= reach) continue;
        monster->startBurning(d, blastStrength * 5.0f);
        monster->victim = carrier;
    }
}
