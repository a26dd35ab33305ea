/*
 * Runs a single-shot bow off one number, fireDelay: fire() sets it to 0.666 seconds after a stake
 * has left, the string's frame is worked out from it, and the bolt flame waits until it is no
 * longer above 0. The flame is a plain member, so process() and renderSecondPass() here have to
 * place, advance and draw it.
 */
#include "core/items/crossbow.h"

#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "core/math/random.h"
#include "engine/render/renderer.h"

IMPLEMENT_ACTOR_TYPE(CCrossbow, CWeapon, 1)

namespace {
constexpr float kCockTime = 0.666f;
constexpr float kStringFrames = 11.0f;
constexpr int kFireStakes = 5;
} // namespace

CCrossbow::CCrossbow() {
    model.setModelName("crossbow.kfm");
    weaponKind = 1;
    shotStyle = 0;
    piercing = 0;
    laserRange = 50.0f;
    autoFire = 0;
    fireDelay = 0.0f;
    boltFlame.flameSize = CVector(0.45f, 0.85f, 0.45f);
}

int CCrossbow::stringFrame(float delay) {
    // A delay of 0.666 gives 0, 0.333 gives 5.5 cut to 5, and 0 gives 11.
    return static_cast<int>((kCockTime - delay) / kCockTime * kStringFrames);
}

void CCrossbow::process(float dt) {
    CWeapon::process(dt);
    boltFlame.position = localToWorld(getMuzzlePoint());
    boltFlame.setIndex = setIndex;
    if (weaponState == 2 && ammoCount >= 1 && ammoType == kFireStakes && !(fireDelay > 0.0f)) {
        boltFlameLit = 1;
    } else {
        boltFlame.resetVisibility();
        boltFlameLit = 0;
    }
    boltFlame.process(dt);
    drawSecondPass = boltFlameLit;
}

int CCrossbow::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(static_cast<float>(stringFrame(fireDelay)), -1);
    popTransform();
    // A draw into a shadow map does not count as the bow being drawn this frame.
    drawnThisFrame = visible && !gRenderer->isShadowMode() ? 1 : 0;
    return visible;
}

int CCrossbow::renderSecondPass() {
    return boltFlameLit ? boltFlame.renderSecondPass() : 0;
}

int CCrossbow::fire() {
    const CVector muzzle = localToWorld(getMuzzlePoint());
    if (!CWeapon::fire()) return 0;
    SShotTraceOptions options;
    options.severFactor = 0.15f;
    options.damageType = 104;
    options.stake = 1;
    // A refused trace leaves before the sound and the delay, so the string stays cocked.
    if (!runShotTrace(this, muzzle, localToWorldDir({0.0f, 0.0f, laserRange}), options)) return 0;
    gunSoundAt(this, "bow-!.wav", muzzle);
    fireDelay = kCockTime;
    return 1;
}

float CCrossbow::getShotDamage() {
    return randomFloat(10.0f, 15.0f);
}
