/*
 * Moves a weapon between being carried and lying free, and archives it, while the weapon classes
 * supply the specifics through virtual calls. Whether it is carried is read from carriedByActor:
 * pickedUp sets it, and dropped clears it, fits the box, passes on any speed and starts simTimer.
 * From there process steps the box and copies its pose into the actor until the timer ends. The
 * laser sight and the flashlight both start at getMuzzlePoint, so a class that overrides it moves
 * both.
 */
#include "core/actor/weapon.h"

#include "core/actor/actor_hooks.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/actor/property_io.h"
#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/camera/light_buffer.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CWeapon, CVantorActor, 7)

namespace {
constexpr uint32_t kBoxcarHash = hashActorTypeName("CBoxcar");
constexpr uint32_t kHeroHash = hashActorTypeName("CHero");
constexpr float kFlashlightTilt = 0.349066f; // 20 degrees
} // namespace

CWeapon::CWeapon() {
    model.setModelName("gat.kfm");
    collisionOff = 1;
}

void CWeapon::setup() {
    CVantorActor::setup();
    model.preCache();
    fitBox();
    drawnThisFrame = 0;
}

void CWeapon::fitBox() {
    // Without a model or a live actor the box keeps what it had. A model reaching from z -2 to 10
    // gives a centre at 4, taken to world space, and a size of 12.
    if (!model.modelPtr || createStatus != kActorAlive) return;
    const CBoundingBox3D local = getLocalBox();
    const CVector centre = localToWorld((local.min + local.max) * 0.5f);
    box.setup(centre, orient, local.max - local.min, mass);
}

void CWeapon::process(float dt) {
    if (fireDelay > 0.0f) {
        fireDelay -= dt;
        // The clamp matters because isReady compares with exactly zero: 0.01 left and a dt of 0.03
        // would otherwise stay at -0.02 and never be ready.
        if (fireDelay < 0.0f) fireDelay = 0.0f;
    }
    if (!carriedByActor.get() && weaponState == 0 && simTimer > 0.0f) {
        simTimer -= dt;
        if (simTimer < 0.0f) simTimer = 0.0f;
        box.simulate(dt);
        position = box.position;
        orient = box.orientation.toEulerAngles();
    }
    updateOrientation();
}

int CWeapon::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    drawnThisFrame = visible && !gRenderer->isShadowMode() ? 1 : 0;
    return visible;
}

CBoundingBox3D CWeapon::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CWeapon::canBePickedUpBy(CVantorActor* actor) {
    // A free weapon moving faster than 0.5 is refused to everyone. After that the boxcar and hero
    // answers hold in any weaponState.
    if (!carriedByActor.get() && weaponState == 0 && box.active && box.localVelocity.length() > 0.5f)
        return 0;
    if (carriedByActor.get()) return 0;
    if (isActorOfTypeHash(actor, kBoxcarHash)) return 3;
    if (isActorOfTypeHash(actor, kHeroHash)) return 2;
    return weaponState == 0 || weaponState == 3 ? 3 : 0;
}

void CWeapon::dropped(const CVector* speed) {
    carriedByActor = nullptr;
    fitBox();
    if (speed) {
        box.setVelocities(speed, nullptr);
    }
    setWeaponState(0);
    simTimer = 5.0f;
}

CVector CWeapon::getMuzzlePoint() {
    const CBoundingBox3D local = getLocalBox();
    return {0.0f, local.max.y, local.max.z};
}

int CWeapon::fire() {
    if (ammoCount <= 0) return 0;
    --ammoCount;
    return 1;
}

void CWeapon::drawLaserSight() {
    if (gRenderer->isShadowMode() || laserColour[0] < 0) return;
    const CVector start = localToWorld(getMuzzlePoint());
    const CVector direction = localToWorldDir({0, 0, laserRange});
    gSet->resetRaytraceState();
    // The beam starts at the muzzle, so the weapon and its carrier are ignored to keep it from
    // ending on them.
    gSet->ignore(this);
    if (carriedByActor.get()) gSet->ignore(carriedByActor.get());
    SLaserBeamParams params; // the record's defaults: a red beam of width 1
    params.width = 10.0f;
    params.red = laserColour[0], params.green = laserColour[1], params.blue = laserColour[2];
    params.recolour = isActorOfTypeHash(carriedByActor.get(), kHeroHash);
    params.rayParam = 1;
    params.glowFlag = 1;
    if (gActorHooks.traceLaserBeam) gActorHooks.traceLaserBeam(start, direction, params, 0);
    gSet->resetRaytraceState();
}

void CWeapon::aimFlashlight() {
    CVector tilted = orient;
    tilted.x += kFlashlightTilt;
    CMatrix turn;
    turn.fromEulerAngles(tilted);
    const CVector lamp = localToWorld(getMuzzlePoint()) + turn.transform({0, 0, 1});
    float spread = 1.0f;
    if (CVantorActor* carrier = carriedByActor.get()) {
        if (isActorOfTypeHash(carrier, kHeroHash)) {
            const float battery = heroInventory(carrier)->battery;
            // Below 15 the spread shrinks with the hero's battery: 6 gives 0.4. Any other carrier,
            // or none, keeps 1.
            if (battery < 15.0f) spread = battery / 15.0f;
        }
    }
    gFlashlightLight.on = 1;
    gFlashlightLight.position = lamp;
    gFlashlightLight.orientation.fromEulerAngles(tilted);
    gFlashlightLight.fieldOfView = 32.0f;
    gFlashlightLight.setSpread(spread);
    if (!gGameState->heroActionFlag || !gSet) return;
    lampLight.setPosition(lamp);
    lampLight.intensityByte = 32;
    lampLight.setRadius(5.0f);
    lampLight.intensity = 0x8000;
    lampLight.kind = 0;
    gSet->addPointLight(&lampLight);
}

void CWeapon::archive() {
    const int version = loadedVersion;
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    if (version > 2) propActorRef(&carriedByActor, "carriedByActor");
    if (version > 3) {
        propInt(&weaponState, "weaponState");
        propInt(&ammoCount, "ammoCount");
        propInt(&ammoType, "ammoType");
    }
    // Version 5 alone holds this text. Reading is positional, so it must be consumed though its
    // value is dropped, or the next primitive would meet it.
    if (version == 5) {
        char descriptiveName[256] = "";
        propString(descriptiveName, sizeof descriptiveName, "descriptiveName");
    }
    if (version > 6) propFloat(&simTimer, "simTimer");
}
