// The effects' own render helper over the shared quad render (core/particle/quad_render.h), and the sound
// calls of the effects, through one table so tests can record what is played (defaults: gSound and the
// sound core). Main thread only.
#pragma once

#include "core/math/vector.h"
#include "core/particle/quad_render.h"
#include "sound/sfx_handle.h"

// gFire's polygon record over slots 0..count-1 (plane words 0).
void fireQuadRecord(int count);

// The sound calls of the effects, one table as well (defaults: gSound and the sound core).
struct SFireSoundHooks {
    SfxHandle (*playAt)(void* source, const char* string, const CVector& point);
    SfxHandle (*playAtDelayed)(const char* string, const CVector& point, float delay);
    int (*isPlaying)(SfxHandle handle);
    void (*kill)(SfxHandle handle);
    // The sound follows the position and velocity (both the caller's, living while it plays).
    void (*follow)(SfxHandle handle, const float* position, const float* velocity);
    // A plain file of "sound" started at the point with the volume (1 for the default).
    void (*startAt)(const char* name, const CVector& point, float volume);
};

extern SFireSoundHooks gFireSound;
const SFireSoundHooks& defaultFireSoundHooks();
