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

SEffectsSeamRecord gEffectsSeamRecord;

int SEffectsSeamRecord::count(const char* what) const {
    int n = 0;
    for (const SEffectSpawnCall& call : calls)
        n += call.what == what;
    return n;
}

void effectsSpawnBloodParticle(const CVector& point, const CVector& velocity, int bloodKind) {
    gEffectsSeamRecord.calls.push_back({"blood", point, velocity, {}, bloodKind});
}
void effectsAddBloodPool(const CVector& point, int kind) {
    gEffectsSeamRecord.calls.push_back({"bloodPool", point, {0, 0, 0}, {}, kind});
}
void effectsCreateExplosion(const CVector& point, float size, float second, float craterSize) {
    gEffectsSeamRecord.calls.push_back({"explosion", point, {0, 0, 0}, {size, second, craterSize}, 0});
}
void effectsSpawnSmoke(const CVector& point, float size, const CVector& velocity, int flags) {
    gEffectsSeamRecord.calls.push_back({"smoke", point, velocity, {size, 0, 0}, flags});
}
int effectsTestParticleDensity() {
    return gEffectsSeamRecord.densityAllows;
}
