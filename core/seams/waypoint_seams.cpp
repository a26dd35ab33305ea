#include "core/seams/waypoint_seams.h"

int gWayPointLinesOn = 0;

namespace {
int emitted = 0;
int lines = 0;
} // namespace

void waypointDrawDebugLine(const CVector&, const CVector&) {
    ++lines;
}
int waypointDebugLineCount() {
    return lines;
}
void effectsAdvanceParticles(CSimpleParticleSystem*, float) {}
void effectsEmitParticle(CSimpleParticleSystem*, const SParticleEmit&) {
    ++emitted;
}
int effectsEmittedParticleCount() {
    return emitted;
}
