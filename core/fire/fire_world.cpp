#include "core/fire/fire_world.h"

#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/math/vector.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/set.h"
#include "core/set/train_ground.h"

namespace {
// The set's lighting frame at the point, turned by the angles; nothing without a set.
void setLightingFrame(const CVector& position, const CVector& angles) {
    if (gSet) gSet->setLightingFrame(&position, &angles, nullptr, nullptr, nullptr);
}
void addPointLight(SPointLight* light) {
    if (gSet) gSet->addPointLight(light);
}
void shakeScreen(float amplitude, float attack, float sustain, float decay) {
    if (gSet) gSet->shakeScreen(amplitude, attack, sustain, decay);
}
void drawGlobalParticles() {
    gParticleSystem.render();
}
int deathState(CVantorActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character ? character->getDeathState() : 0;
}
int flammableCharacter(CVantorActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character ? character->burnable : 0;
}
// The flame hands over a point in the character's space; the body fire takes it in world space. The
// character's model must be bound (getModelPtr's fatal otherwise).
void igniteCharacter(CVantorActor* actor, const CVector& localPoint, int value, int kind, float spreadRate,
                     int forced) {
    CCharacter* character = asCharacter(actor);
    if (!character) return;
    character->modelInstance.getModelPtr();
    character->igniteAtPoint(character->localToWorld(localPoint), static_cast<float>(value), kind, spreadRate,
                             forced);
}
// Flame cans are items, which lend their test and ignition at start-up; until then no actor is one.
using FlameCanTest = int (*)(CVantorActor* actor);
using FlameCanIgnition = void (*)(CVantorActor* can);
constinit FlameCanTest gIsFlameCan = nullptr;
constinit FlameCanIgnition gIgniteFlameCan = nullptr;
int isFlameCan(CVantorActor* actor) {
    return gIsFlameCan ? gIsFlameCan(actor) : 0;
}
void igniteFlameCan(CVantorActor* actor) {
    if (gIgniteFlameCan) gIgniteFlameCan(actor);
}

const SFireWorldServices kFireWorldDefault = {
    setLightingFrame,    addPointLight, shakeScreen,     trainGroundVelocity,
    drawGlobalParticles, deathState,    isHeroNearPoint, flammableCharacter,
    igniteCharacter,     isFlameCan,    igniteFlameCan,
};
} // namespace

SFireWorldServices gFireWorld = kFireWorldDefault;

const SFireWorldServices& defaultFireWorldServices() {
    return kFireWorldDefault;
}

void lendFlameCans(int (*isCan)(CVantorActor* actor), void (*ignite)(CVantorActor* can)) {
    gIsFlameCan = isCan;
    gIgniteFlameCan = ignite;
}
