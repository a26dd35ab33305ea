/*
 * Fills the shared quad's polygon record and puts the effects' sound calls behind a replaceable
 * table. Effects play sounds through gFireSound, which starts as a copy of the constant
 * kSoundDefault; code that swaps entries can restore them from defaultFireSoundHooks(). The
 * default entries forward to gSound or to the sound core.
 */
#include "core/fire/fire_render.h"

#include "core/fire/fire.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

void fireQuadRecord(int count) {
    SPolyRecord& head = gFire.quad.head;
    head.opcode = 0;
    head.count = count;
    head.normal[0] = head.normal[1] = head.normal[2] = head.distance = 0;
    // Indices 0 to 3 are written whatever count is.
    for (int k = 0; k < 4; ++k)
        gFire.quad.index[k] = k;
}

namespace {
SfxHandle playAt(void* source, const char* string, const CVector& point) {
    return gSound.playSfxAt(source, string, point);
}
SfxHandle playAtDelayed(const char* string, const CVector& point, float delay) {
    return gSound.playSfxAtDelayed(nullptr, string, point, delay);
}
int isPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}
void kill(SfxHandle handle) {
    gSound.killSfx(handle);
}
void follow(SfxHandle handle, const float* position, const float* velocity) {
    // Handle 0 means no sound, and spawnFireball passes its handle on unchecked.
    if (!handle) return;
    setSfxPosPtrFloat(handle, position);
    setSfxVelPtrFloat(handle, velocity);
}
void startAt(const char* name, const CVector& point, float volume) {
    pushSfxOptions();
    setNextSfxPos(point.x, point.y, point.z);
    if (volume != 1.0f) setNextSfxVol(volume);
    startSfx(name);
    popSfxOptions(0);
}
const SFireSoundHooks kSoundDefault = {playAt, playAtDelayed, isPlaying, kill, follow, startAt};
} // namespace

SFireSoundHooks gFireSound = kSoundDefault;

const SFireSoundHooks& defaultFireSoundHooks() {
    return kSoundDefault;
}
