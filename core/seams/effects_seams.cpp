/*
 * Connects the fire effects to the set, the characters and the global particles through the
 * function table gFireWorld, and logs explosion and smoke spawns. Lighting calls are skipped while
 * gSet is null, and the character queries answer 0 for an actor that is not a character. The spawn
 * functions draw nothing: they append to gEffectsSeamRecord, whose count method tallies the calls
 * by name.
 */
#include "core/seams/effects_seams.h"

#include "core/character/character.h"
#include "core/math/vector.h"
#include "core/set/set.h"

CVantorActor* effectsFindFliesFollowing(const CVantorActor*) {
    return nullptr;
}

namespace {
// The set's lighting frame at the point, turned by the angles; nothing without a set.
void setLightingFrame(const CVector& position, const CVector& angles) {
    if (gSet) gSet->setLightingFrame(&position, &angles, nullptr, nullptr, nullptr);
}
void addPointLight(SPointLight* light) {
    if (gSet) gSet->addPointLight(light);
}
void noShake(float, float, float, float) {}
CVector noTrainVelocity() {
    return {0.0f, 0.0f, 0.0f};
}
void drawGlobalParticles() {
    gParticleSystem.render();
}
int deathState(CVantorActor* actor) {
    CCharacter* character = asCharacter(actor);
    // 0 also means alive, so an actor that is no character passes as a living one.
    return character ? character->getDeathState() : 0;
}
int noHeroNear(const CVector&, float) {
    return 0;
}
int flammableCharacter(CVantorActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character ? character->burnable : 0;
}
// The characters' body fire (igniteAtPoint) is not built yet: nothing ignites.
void noIgnite(CVantorActor*, const CVector&, int, int, float, int) {}
int notFlameCan(CVantorActor*) {
    return 0;
}
void noCanIgnite(CVantorActor*) {}

const SFireWorldServices kFireWorldDefault = {
    setLightingFrame, addPointLight,      noShake,  noTrainVelocity, drawGlobalParticles, deathState,
    noHeroNear,       flammableCharacter, noIgnite, notFlameCan,     noCanIgnite,
};
} // namespace

SFireWorldServices gFireWorld = kFireWorldDefault;

const SFireWorldServices& defaultFireWorldServices() {
    return kFireWorldDefault;
}

SEffectsSeamRecord gEffectsSeamRecord;

// Each match adds 1. The recorded name is a std::string, so the text is compared and not the
// pointer.
int SEffectsSeamRecord::count(const char* what) const {
    int n = 0;
    for (const SEffectSpawnCall& call : calls)
        n += call.what == what;
    return n;
}

// size, second and craterSize land in values[0] to values[2], in that order.
void effectsCreateExplosion(const CVector& point, float size, float second, float craterSize) {
    gEffectsSeamRecord.calls.push_back({"explosion", point, {0, 0, 0}, {size, second, craterSize}, 0});
}
// The flags are stored in kind, the field that blood calls use for the blood kind.
void effectsSpawnSmoke(const CVector& point, float size, const CVector& velocity, int flags) {
    gEffectsSeamRecord.calls.push_back({"smoke", point, velocity, {size, 0, 0}, flags});
}
