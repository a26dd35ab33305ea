/*
 * Gives a hero two hand-held lights built on the weapon base. The flashlight fills in weapon
 * fields and a muzzle point; the lantern has per-frame work. Its process decides whether it is
 * lit, rolls the flicker and hands the light to the set, render places the light again, and the
 * second pass draws a cone from the stored position, angles and reach. The lantern writes straight
 * into the shared gFlashlightLight.
 */
#include "core/items/hand_lights.h"

#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/camera/light_buffer.h"
#include "core/character/hero.h"
#include "core/light/light_volume.h"
#include "core/math/random.h"
#include "core/set/set.h"

IMPLEMENT_ACTOR_TYPE(CFlashlight, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CLantern, CWeapon, 1)

namespace {
constexpr float kPi = 3.14159265358979f;

CVector handLightMuzzle(CWeapon* weapon) {
    const CBoundingBox3D box = weapon->getLocalBox();
    return {box.max.x * 0.5f, box.max.y - 0.2f, box.max.z};
}
} // namespace

CFlashlight::CFlashlight() {
    model.setModelName("flashlit.kfm");
    weaponKind = 5;
    shotStyle = 0;
    piercing = 0;
    laserRange = 0.0f;
    autoFire = 0;
    ammoCount = 0;
    mass = 8.0f;
    canAttachLight = 1;
}

CVector CFlashlight::getMuzzlePoint() {
    return handLightMuzzle(this);
}

CLantern::CLantern() : light(&gFlashlightLight) {
    model.setModelName("lantern.kfm");
    weaponKind = 12;
    shotStyle = 0;
    piercing = 0;
    laserRange = 0.0f;
    autoFire = 0;
    ammoCount = 0;
    mass = 10.0f;
    drawnThisFrame = 1;
    drawSecondPass = 1;
}

void CLantern::setup() {
    CWeapon::setup();
    drawSecondPass = 1;
}

CVector CLantern::getMuzzlePoint() {
    return handLightMuzzle(this);
}

void CLantern::placeLight() {
    lightOrientation = orient;
    // The pitch is fixed at 22.5 degrees, so tilting the lantern does not tilt the beam; heading
    // and bank still follow orient.
    lightOrientation.x = kPi / 8.0f;
    CMatrix turn;
    turn.fromEulerAngles(lightOrientation);
    lightPosition = position + turn.transform(CVector(-0.05f, -0.8f, 0.8f));
    light->position = lightPosition;
    light->orientation = turn;
}

void CLantern::process(float dt) {
    CWeapon::process(dt);
    const bool heroCarries = isActorOfTypeHash(carriedByActor.get(), CHero::actorType.hash);
    brightness = heroCarries && gGameState->heroActionFlag ? 1.0f : 0.0f;
    if (brightness <= 0.0f) {
        drawSecondPass = 0;
        brightness = 0.0f;
        return;
    }
    flicker = 0.0f;
    flickerTimer -= dt;
    if (flickerTimer <= 0.0f) {
        flicker = randomFloat(0.7f, 1.0f);
        const float c = randomFloat(0.1f, 0.2f);
        // A flicker of 0.7 gives a reach and field of view of 33.6, a flicker of 1 gives 36. The
        // values then hold for 0.07 to 0.2 seconds, until the timer runs out.
        lightReach = lightFov = (flicker * 8.0f + 28.0f) * brightness;
        flickerTimer = c * flicker;
        light->on = 1;
        light->flare = 1;
        light->shadowTest = 1;
        light->farDistance = lightReach;
        light->fieldOfView = lightFov;
        light->setSpread(brightness * flicker);
        light->flareStrength = (flicker * 0.1f + 0.7f) * brightness;
    }
    placeLight();
    if (gSet) gSet->addDynamicLight(light);
    drawSecondPass = 1;
}

int CLantern::render() {
    if (brightness > 0.0f) placeLight();
    return CWeapon::render();
}

int CLantern::renderSecondPass() {
    if (brightness <= 0.0f) return 0;
    // This turns the stored angles, not the light's own matrix, and lasts until the next
    // placeLight copies orient again.
    lightOrientation.y += kPi / 8.0f;
    drawLightCone(lightPosition, lightOrientation, lightFov, lightReach * 0.2f);
    return 1;
}
