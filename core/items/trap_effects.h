// The effect and sound services the traps and effect emitters call (sparks, smoke, rocks, flames,
// lightning, leaves, fireflies, blood, fireballs, laser traces, point lights, the listener and voice
// queries), through one table so tests can record every call; the effect pools' and sound layer's own by
// default. Main thread only.
#pragma once

#include "core/actor/laser_params.h"
#include "core/math/vector.h"
#include "sound/sfx_handle.h"

class CKeyFramedModel;
struct SPointLight;

struct STrapEffects {
    void (*spark)(const CVector& point, const CVector* velocity, int fadeRate, int brightness, int colorKind,
                  int timeScale);
    void (*smoke)(const CVector& point, float size, const CVector* drift, int shade);
    void (*rock)(const CVector& point, const CVector* velocity, CKeyFramedModel* model);
    void (*gunFlames)(const CVector& point, const CVector& angles, int count, int igniteKind);
    void (*popcorn)(const CVector& point, const CVector* velocity);
    void (*lightningBolt)(const CVector& point, float height, int shake, float width);
    void (*lightningBoltFrom)(const CVector& start, const CVector& end, int shake, float width,
                              float endFactor);
    void (*leaf)(const CVector& point, const CVector* velocity, CKeyFramedModel* model, float drag);
    void (*firefly)(const CVector& point, const CVector* velocity, int fadeRate, int brightness,
                    int colorKind, int timeScale, float jitter, float size);
    void (*fireball)(const CVector& point, const CVector* velocity, int kind, SfxHandle sound);
    // CGore::sprayBlood of gGore.
    void (*sprayBlood)(const CVector& point, const CVector* velocity, int count, int kind);
    // traceLaserBeam (the caller sets the set's ray state up).
    void (*traceLaser)(const CVector& start, const CVector& vector, SLaserBeamParams params, int depth);
    // The set's point lights of this frame (the caller keeps the record).
    void (*addPointLight)(SPointLight* light);
    // CSound::playSfxFollow of gSound: the voice follows the position (the caller's, alive while it plays).
    SfxHandle (*followSfx)(void* source, const char* sfx, const CVector* position);
    // The sound layer: whether a voice still plays, stopping one, a point near the listener.
    int (*isSfxPlaying)(SfxHandle handle);
    void (*killSfx)(SfxHandle handle);
    int (*isNearListener)(const CVector& point, float radius);
};

extern STrapEffects gTrapEffects;
const STrapEffects& defaultTrapEffects();
