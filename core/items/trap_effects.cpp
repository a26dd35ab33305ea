/*
 * Fills the effect table with the game's own functions. Calls through gTrapEffects go straight to
 * a spawn function or through a small forwarder to the object that owns the service.
 */
#include "core/items/trap_effects.h"

#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/set/effects.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

namespace {
// The forwarders exist because a member function does not fit a plain function pointer.
void sprayBlood(const CVector& point, const CVector* velocity, int count, int kind) {
    effects().sprayBlood(point, velocity, count, kind);
}
void addPointLight(SPointLight* light) {
    gFireWorld.addPointLight(light);
}
SfxHandle followSfx(void* source, const char* sfx, const CVector* position) {
    return gSound.playSfxFollow(source, sfx, position);
}
int sfxPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}
void stopSfx(SfxHandle handle) {
    gSound.killSfx(handle);
}
int nearListener(const CVector& point, float radius) {
    return isNearListener(point.x, point.y, point.z, radius);
}

// Matched to STrapEffects by position: a new member needs its entry at the same place here.
const STrapEffects kDefault = {
    spawnSpark,
    spawnSmoke,
    spawnRock,
    spawnGunFlames,
    spawnPopcorn,
    spawnLightningBolt,
    spawnLightningBoltFrom,
    spawnLeaf,
    spawnFirefly,
    spawnFireball,
    sprayBlood,
    traceLaserBeam,
    addPointLight,
    followSfx,
    sfxPlaying,
    stopSfx,
    nearListener,
};
} // namespace

// A writable copy; kDefault stays unchanged for restoring it.
STrapEffects gTrapEffects = kDefault;

const STrapEffects& defaultTrapEffects() {
    return kDefault;
}
