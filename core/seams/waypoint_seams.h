// Stand-ins for what way points call in subsystems not built yet: the debug line drawing with the
// game's debug display switch, and particle emission of the effects pools.
#pragma once

#include "core/math/vector.h"

class CSimpleParticleSystem;

// The game's way-point debug display switch (off until the debug state exists).
extern int gWayPointLinesOn;
// One debug line in world space; does nothing until the renderer's line drawing is wired here.
void waypointDrawDebugLine(const CVector& from, const CVector& to);
// How many lines were asked for so far.
int waypointDebugLineCount();
// Emission parameters of one particle as the effects pools take them.
struct SParticleEmit {
    CVector offset;
    CVector motion;
    float params[6];
};
// Advances a simple particle system by dt seconds (nothing simulated yet).
void effectsAdvanceParticles(CSimpleParticleSystem* system, float dt);
// Emits one particle; the stand-in counts the calls.
void effectsEmitParticle(CSimpleParticleSystem* system, const SParticleEmit& emit);
int effectsEmittedParticleCount();
