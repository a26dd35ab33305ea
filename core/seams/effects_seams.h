// Stand-ins for the effect pools' pieces the actor base uses (particle systems, fly swarms) until the
// effects subsystem lands. Nothing here draws or simulates anything.
#pragma once

#include "core/actor/actor_ref.h"
#include "core/math/vector.h"

#include <string>
#include <vector>

class CVantorActor;

// An actor's particle emitter: only the fields and calls the actor base forwards to.
class CSimpleParticleSystem {
  public:
    int active = 0;
    ActorRef owner;

    void start(int restart);
    void stop(int fadeOut);
    void setFade(float from, float to, float seconds);
    int isActive() const { return active; }
};

// The fly swarm that follows the actor, or null (CFlies::findSwarmFollowing).
CVantorActor* effectsFindFliesFollowing(const CVantorActor* actor);
// Creates a fly swarm over the actor through the gore manager (CGore::createFliesOnBody); null until
// the gore manager exists.
CVantorActor* effectsCreateFliesOnBody(CVantorActor* actor, int a, float b);

// Services the effect pools need of other subsystems: the set's lighting frame, per-frame point lights and
// screen shake (the set's own, through gSet), the train ground's velocity and the characters' flame rules
// (the characters' own); stand-ins for flame cans and the global particle system's drawing until those
// are built. One table; tests install recorders. Main thread only.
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
    // CSimpleParticleSystem::render of the global particle system.
    void (*renderGlobalParticles)();
    // Characters: getDeathState (0 alive), isHeroNearPoint, the flammable flag and igniteAtPoint (the
    // point in the character's space; a hero burns only when forced). By default the characters' own.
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

// Gore and effect spawns that characters make, recorded until the effect pools land: one blood particle
// (CGore::spawnBloodParticle), a blood pool under a point (CGore::addBloodPool), one smoke particle
// (spawnSmoke) and the particle density test (testParticleDensity). Every call is appended to
// gEffectsSeamRecord.calls.
struct SEffectSpawnCall {
    std::string what; // "blood", "bloodPool", "smoke"
    CVector point{0, 0, 0};
    CVector vector{0, 0, 0}; // a particle's velocity
    float values[3] = {};    // smoke: size
    int kind = 0;            // blood kind, smoke flags
};

struct SEffectsSeamRecord {
    std::vector<SEffectSpawnCall> calls;
    int densityAllows = 1; // what testParticleDensity answers
    void reset() { *this = SEffectsSeamRecord(); }
    int count(const char* what) const;
};
extern SEffectsSeamRecord gEffectsSeamRecord;

void effectsSpawnBloodParticle(const CVector& point, const CVector& velocity, int bloodKind);
void effectsAddBloodPool(const CVector& point, int kind);
void effectsSpawnSmoke(const CVector& point, float size, const CVector& velocity, int flags);
int effectsTestParticleDensity();
