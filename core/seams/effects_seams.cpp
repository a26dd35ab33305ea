#include "core/seams/effects_seams.h"

#include "core/math/vector.h"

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

namespace {
void noLightingFrame(const CVector&, const CVector&) {}
void noPointLight(SPointLight*) {}
void noShake(float, float, float, float) {}
CVector noTrainVelocity() {
    return {0.0f, 0.0f, 0.0f};
}
void noGlobalParticles() {}
int aliveCharacter(CVantorActor*) {
    return 0;
}
int noHeroNear(const CVector&, float) {
    return 0;
}
int flammableCharacter(CVantorActor*) {
    return 1;
}
void noIgnite(CVantorActor*, const CVector&, int, int, float, int) {}
int notFlameCan(CVantorActor*) {
    return 0;
}
void noCanIgnite(CVantorActor*) {}

const SFireWorldServices kFireWorldDefault = {
    noLightingFrame, noPointLight,       noShake,  noTrainVelocity, noGlobalParticles, aliveCharacter,
    noHeroNear,      flammableCharacter, noIgnite, notFlameCan,     noCanIgnite,
};
} // namespace

SFireWorldServices gFireWorld = kFireWorldDefault;

const SFireWorldServices& defaultFireWorldServices() {
    return kFireWorldDefault;
}
