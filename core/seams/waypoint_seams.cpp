#include "core/seams/waypoint_seams.h"

int gWayPointLinesOn = 0;

namespace {
int emitted = 0;
}

void waypointDrawDebugLine(const CVector&, const CVector&) {}
void effectsAdvanceParticles(CSimpleParticleSystem*, float) {}
void effectsEmitParticle(CSimpleParticleSystem*, const SParticleEmit&) {
    ++emitted;
}
int effectsEmittedParticleCount() {
    return emitted;
}
