// Stand-ins for the effect pools' pieces the actor base uses (particle systems, fly swarms, laser beam
// records) until the effects subsystem lands. Nothing here draws or simulates anything.
#pragma once

#include "core/actor/actor_ref.h"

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

// The part of a laser beam record that an actor's particle response touches.
struct SParticleBeam {
    float reflection = 1;
    float response = 1;
    float spreadIn = 0;
    float spreadOut = 0;
};

// The fly swarm that follows the actor, or null (CFlies::findSwarmFollowing).
CVantorActor* effectsFindFliesFollowing(const CVantorActor* actor);
// Creates a fly swarm over the actor through the gore manager (CGore::createFliesOnBody); null until
// the gore manager exists.
CVantorActor* effectsCreateFliesOnBody(CVantorActor* actor, int a, float b);

// Services the effect pools need of subsystems that are not built yet: the set's lighting frame, its
// per-frame point lights, its screen shake and train velocity; the characters' flame rules; flame cans;
// the global particle system's drawing. One table; tests install recorders. Main thread only.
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
    // point in the character's space). Stand-ins: alive, no hero near, flammable, nothing ignites.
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
