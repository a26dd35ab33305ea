#include "core/seams/effects_seams.h"

void CSimpleParticleSystem::start(int) {
    active = 1;
}
void CSimpleParticleSystem::stop(int) {
    active = 0;
}
void CSimpleParticleSystem::setFade(float, float, float) {}

CVantorActor* effectsFindFliesFollowing(const CVantorActor*) {
    return nullptr;
}
CVantorActor* effectsCreateFliesOnBody(CVantorActor*, int, float) {
    return nullptr;
}
