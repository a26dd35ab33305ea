/*
 * Gives the carried items their models, saved properties and per-frame effects. Setup binds each
 * model, drawing goes through the shared pick-up helper, and the model's own box serves as the
 * local box for the visibility test. Health items count down to a sparkle, while keys submit a
 * pulsing light on each step. The mask and goggles add just a default model to what CWearable
 * does.
 */
#include "core/items/pickups.h"

#include "core/actor/property_io.h"
#include "core/character/character.h"
#include "core/items/pickup_common.h"
#include "core/set/set.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CHealthItem, CVantorActor, 3)
IMPLEMENT_ACTOR_TYPE(CKeyActor, CVantorActor, 3)
IMPLEMENT_ACTOR_TYPE(CBattery, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CGasMask, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CGoggles, CVantorActor, 1)

namespace {

constexpr float kPi = 3.14159265358979f;

// Version 2 blocks of the health item and key carry a name for the inventory that is read and dropped.
void skipDescriptiveName(int version) {
    // Blocks of other versions hold no such name, so reading one there would ask for a property
    // that isn't theirs.
    if (version != 2) return;
    char descriptiveName[256] = "";
    propLocalizedString(descriptiveName, sizeof descriptiveName, "descriptiveName");
}

} // namespace

CHealthItem::CHealthItem() {
    model.setModelName("bullet.kfm");
}

void CHealthItem::setup() {
    model.preCache();
    CVantorActor::setup();
}

void CHealthItem::process(float dt) {
    particleSystems[0].process(dt);
    // Steps of 0.05 s bring the initial 0.25 to about zero after five calls. The timer is then set
    // to 0.2, not increased by it, so a long step yields one sparkle and no backlog.
    sparkleTimer -= dt;
    if (sparkleTimer > kSparkleGrace) return;
    sparkleTimer = 0.2f;
    emitPickUpSparkle(this, model, {0.5f, 1.0f, 0.4f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
}

int CHealthItem::render() {
    return drawPickUpModel(this, model, 0.0f);
}

int CHealthItem::renderSecondPass() {
    return drawPickUpModel(this, model, 0.0f);
}

CBoundingBox3D CHealthItem::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CHealthItem::canBePickedUpBy(CVantorActor* actor) {
    return heroPickUpKind(actor);
}

int CHealthItem::use(CVantorActor* target) {
    if (useCount <= 0) return useCount;
    // With 70 hit points and 50 restored, fmin holds the result at 100. The charge below is spent
    // even when the target is no character.
    if (CCharacter* character = asCharacter(target))
        character->hitPoints = std::fmin(character->hitPoints + hpRestored, 100.0f);
    return --useCount;
}

void CHealthItem::archive() {
    const int version = loadedVersion;
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propInt(&useCount, "useCount");
    propFloat(&hpRestored, "hpRestored");
    skipDescriptiveName(version);
}

CKeyActor::CKeyActor() {
    model.setModelName("key1.kfm");
}

void CKeyActor::setup() {
    model.preCache();
    CVantorActor::setup();
}

void CKeyActor::process(float dt) {
    // Pi radians a second makes a full sine cycle last 2 s.
    glowPhase += dt * kPi;
    glowLight.setPosition(position);
    // The sine swings by 8192 around 16384, so intensity stays positive and the byte below runs
    // from 8 to 24.
    glowLight.intensity = static_cast<int32_t>(std::sin(glowPhase) * 8192.0f + 16384.0f);
    glowLight.intensityByte = static_cast<uint8_t>(glowLight.intensity / 1024);
    glowLight.setRadius(1.0f);
    // The light is submitted on each step, after its position, intensity and radius are set;
    // without a set there is nothing to light.
    if (gSet) gSet->addPointLight(&glowLight);
}

int CKeyActor::render() {
    return drawPickUpModel(this, model, 0.0f);
}

CBoundingBox3D CKeyActor::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CKeyActor::canBePickedUpBy(CVantorActor* actor) {
    return heroPickUpKind(actor);
}

void CKeyActor::archive() {
    const int version = loadedVersion;
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propInt(&keyMask, "keyMask");
    skipDescriptiveName(version);
}

CBattery::CBattery() {
    model.setModelName("question.kfm");
}

void CBattery::setup() {
    CVantorActor::setup();
    model.preCache();
    // A battery starts out unheld; pickedUp fills this in later.
    carrier = nullptr;
}

int CBattery::render() {
    return drawPickUpModel(this, model, 0.0f);
}

CBoundingBox3D CBattery::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CBattery::canBePickedUpBy(CVantorActor* actor) {
    return heroPickUpKind(actor);
}

void CBattery::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propFloat(&rechargeTime, "rechargeTime");
    propFloat(&dischargeTime, "dischargeTime");
}

void CWearable::setup() {
    CVantorActor::setup();
    model.preCache();
}

int CWearable::render() {
    return drawPickUpModel(this, model, 0.0f);
}

CBoundingBox3D CWearable::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CWearable::canBePickedUpBy(CVantorActor* actor) {
    return heroPickUpKind(actor);
}

void CWearable::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
}

CGasMask::CGasMask() {
    model.setModelName("gasmask.kfm");
}

CGoggles::CGoggles() {
    model.setModelName("rook-goggles.kfm");
}
