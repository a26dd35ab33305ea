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
