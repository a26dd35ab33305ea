/*
 * Adds a timed fuse to the weapon base. lightFuse starts the countdown and the hiss, process runs
 * them down, and fire passes both to the toss effect. fuseTime carries the whole state, so its
 * values -1 and 0 must stay exact.
 */
#include "core/items/dynamite.h"

#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CDynamite, CWeapon, 1)

namespace {
constexpr float kFuse = 3.5f;
// Sparks a second at a full fuse; the chance shrinks with the time left, so at 1.75 of 3.5 seconds
// it is 2.5 a second.
constexpr float kSparkRate = 5.0f;
} // namespace

CDynamite::CDynamite() {
    model.setModelName("dynamitestick.kfm");
    weaponKind = 3;
    shotStyle = 0;
    piercing = 0;
    laserRange = 200.0f;
    autoFire = 0;
    canAttachLight = 0;
    mass = 1.0f;
}

CDynamite::~CDynamite() {
    killSfx(fuseSfx);
}

SfxHandle CDynamite::lightFuse(CDynamite* stick) {
    // A relit stick would leave the first hiss playing for ever.
    killSfx(stick->fuseSfx);
    stick->fuseTime = kFuse;
    stick->fuseSfx = gunSound(stick, "fuse.wav");
    return stick->fuseSfx;
}

int CDynamite::isFuseBurning(CDynamite* stick) {
    return stick->fuseTime > 0.0f ? 1 : 0;
}

int CDynamite::isFuseOut(CDynamite* stick) {
    // The exact comparison works because process clamps a spent fuse to 0.
    return stick->fuseTime == 0.0f ? 1 : 0;
}

void CDynamite::process(float dt) {
    CWeapon::process(dt);
    if (fuseTime < 0.0f) return;
    fuseTime -= dt;
    if (fuseTime < 0.0f) {
        fuseTime = 0.0f;
        killSfx(fuseSfx);
        fuseSfx = 0;
    } else if (randomChance(dt * kSparkRate * fuseTime / kFuse)) {
        const CBoundingBox3D box = getLocalBox();
        const CVector end((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.max.z);
        spawnSpark(localToWorld(end), nullptr, 0x4000, 0x10000, 0, 0xFFFF);
    }
}

int CDynamite::fire() {
    if (!CWeapon::fire()) return 0;
    spawnToss(position, orient, throwVelocity, fuseTime, fuseSfx);
    // The toss now holds the hiss; keeping the handle here would let the destructor or the next
    // lightFuse stop it in flight.
    fuseSfx = 0;
    fuseTime = -1.0f;
    throwVelocity = CVector(0.0f, 0.0f, 0.0f);
    return 1;
}

float CDynamite::getShotDamage() {
    return randomFloat(400.0f, 500.0f);
}
