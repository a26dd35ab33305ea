// Stand-ins for the effect pools' pieces the actor base uses (fly swarms, laser beam records) until the
// effects subsystem lands. Nothing here draws or simulates anything.
#pragma once

#include "core/actor/actor_ref.h"
#include "core/math/vector.h"
#include "core/particle/simple_particle_system.h"

#include <string>
#include <vector>

class CVantorActor;

// The part of a laser beam record that an actor's particle response touches.
struct SParticleBeam {
    float reflection = 1;
    float response = 1;
    float spreadIn = 0;
    float spreadOut = 0;
};

// The fly swarm that follows the actor, or null (CFlies::findSwarmFollowing).
CVantorActor* effectsFindFliesFollowing(const CVantorActor* actor);

// Services the effect pools need of other subsystems: the set's lighting frame and per-frame point lights
// (the set's own, through gSet); stand-ins for its screen shake and train velocity, the characters' flame
// rules and flame cans until those are built; the global particle system's drawing. One table; tests
// install recorders. Main thread only.
class CVector;
struct SPointLight;

struct SFireWorldServices {
    // CVantorSet::setLightingFrame: the set lights what follows at the position, turned by the angles.
    void (*setLightingFrame)(const CVector& position, const CVector& angles);
    // CVantorSet::addPointLight: the light lights this frame (the caller keeps the record).
    void (*addPointLight)(SPointLight* light);
    // CVantorSet::shakeScreen.
    void (*shakeScreen)(float amplitude, float attack, float sustain, float decay);
    // The set's train velocity (units per second): smoke is carried along with a travelling set.
    CVector (*trainVelocity)();
    // CSimpleParticleSystem::render of the global particle system (gParticleSystem by default).
    void (*renderGlobalParticles)();
    // Characters: getDeathState (0 alive), isHeroNearPoint, the flammable flag and igniteAtPoint (the
    // point in the character's space). By default the characters' own death state and flag;
    // stand-ins for isHeroNearPoint (0: no hero near) and igniteAtPoint (nothing) until they are built.
    int (*characterDeathState)(CVantorActor* character);
    int (*isHeroNearPoint)(const CVector& point, float radius);
    int (*isCharacterFlammable)(CVantorActor* character);
    void (*igniteCharacterAtPoint)(CVantorActor* character, const CVector& localPoint, int a, int b,
                                   float strength, int forced);
    // Flame cans (CFlameCan): the type test and ignite. Stand-ins: nothing is a flame can.
    int (*isFlameCan)(CVantorActor* actor);
    void (*igniteFlameCan)(CVantorActor* can);
};

extern SFireWorldServices gFireWorld;
const SFireWorldServices& defaultFireWorldServices();

// Effect spawns that characters make, recorded until the effect pools land: an explosion (createExplosion:
// size, second value, crater size) and one smoke particle (spawnSmoke). Every call is appended to
// gEffectsSeamRecord.calls.
struct SEffectSpawnCall {
    std::string what; // "explosion", "smoke"
    CVector point{0, 0, 0};
    CVector vector{0, 0, 0}; // a particle's velocity
    float values[3] = {};    // explosion: size, second, crater; smoke: size
    int kind = 0;            // blood kind, smoke flags
};

struct SEffectsSeamRecord {
    std::vector<SEffectSpawnCall> calls;
    void reset() { *this = SEffectsSeamRecord(); }
    int count(const char* what) const;
};
extern SEffectsSeamRecord gEffectsSeamRecord;

void effectsCreateExplosion(const CVector& point, float size, float second, float craterSize);
void effectsSpawnSmoke(const CVector& point, float size, const CVector& velocity, int flags);
