// The services the effect pools need of other subsystems, in one table whose defaults are the real
// services and which tests replace with recorders (a test hook).
#pragma once

#include "core/math/vector.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/actor_ref.h"

#include <string>
#include <vector>

class CVantorActor;

// Services the effect pools need of other subsystems: the set's lighting frame, per-frame point lights and
// screen shake (the set's own, through gSet), the train ground's velocity, the characters' flame rules
// (the characters' own), flame cans and the global particle system's drawing. One table; tests install
// recorders. Main thread only.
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
    // point in the character's space; a hero burns only when forced). By default the characters' own.
    int (*characterDeathState)(CVantorActor* character);
    int (*isHeroNearPoint)(const CVector& point, float radius);
    int (*isCharacterFlammable)(CVantorActor* character);
    void (*igniteCharacterAtPoint)(CVantorActor* character, const CVector& localPoint, int a, int b,
                                   float strength, int forced);
    // Flame cans (CFlameCan): the type test and CFlameCan::ignite, as the items lend them (lendFlameCans).
    int (*isFlameCan)(CVantorActor* actor);
    void (*igniteFlameCan)(CVantorActor* can);
};

extern SFireWorldServices gFireWorld;
const SFireWorldServices& defaultFireWorldServices();
// The flame cans' type test and ignition behind the default services, which the items lend at start-up
// (null: no actor is a flame can, the default until then).
void lendFlameCans(int (*isFlameCan)(CVantorActor* actor), void (*igniteFlameCan)(CVantorActor* can));
