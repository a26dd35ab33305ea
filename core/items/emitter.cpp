/*
 * Turns a placed point into a repeating source of one effect, chosen by emitterType. process
 * switches the emitter on and off by events and timers and calls emit when a period has passed;
 * the effects go out through gTrapEffects. Most visual output depends on inView, which
 * renderToBackground refreshes and process reads on later frames. Type 3 differs: its beam is
 * drawn by render for as long as the emitter is on. throwRockAtHero stands apart and uses no
 * emitter state.
 */
#include "core/items/emitter.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/items/trap_effects.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CEmitter, CVantorActor, 14)

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kThrowElevation = 1.3089969f; // 75 degrees
constexpr float kThrowGravity = 32.0f;

} // namespace

CEmitter::CEmitter() {
    model.setModelName("stalrock.kfm");
}

void CEmitter::setup() {
    CVantorActor::setup();
    timeLeft = maxEmitTime;
    if (emitterType == 4 || emitterType == 11 || emitterType == 12 || emitterType == 13) model.preCache();
    // An emitter without a target aims at the local hero; type 9 reads this when it emits.
    if (!destActor.get()) destActor = localHero();
    sfxHandle = 0;
    inView = 0;
    // An emitter that is already on at setup counts as on before, so with sfxType 1 it does not
    // start its sound on the first frame.
    previousState = emitterState;
}

CBoundingBox3D CEmitter::getLocalBox() {
    // The position is the centre of the base. A size of (4, 2, 4) spans -2 to 2 in x and z and
    // -0.1 to 2.1 in y; the margin keeps a size of height 0 from giving a flat box.
    const CVector& s = emitterSize;
    return CBoundingBox3D{{-s.x / 2, -0.1f, -s.z / 2}, {s.x / 2, s.y + 0.1f, s.z / 2}};
}

void CEmitter::flash(const CVector& at, float radius) {
    const int intensity = randomInt(0, 0x7FFF);
    flashLight.setPosition(at);
    flashLight.intensity = intensity;
    // Scales the same random value down to 0 to 31, as 32767 / 1024 is 31.
    flashLight.intensityByte = static_cast<uint8_t>(intensity / 1024);
    flashLight.kind = 0;
    flashLight.setRadius(radius);
    gTrapEffects.addPointLight(&flashLight);
}

void CEmitter::emit() {
    const CVector p = position;
    const CVector& size = emitterSize;
    switch (emitterType) {
    case 0:
        gTrapEffects.spark(p, nullptr, 0x4000, 0x10000, 0, 0xFFFF);
        flash(p, 10.0f);
        break;
    case 1:
        for (int i = 0; i < 4; ++i) {
            const float dx = randomFloat(-0.5f, 0.5f) * size.x;
            const float dz = randomFloat(-0.5f, 0.5f) * size.z;
            const CVector rise(0.0f, size.y, 0.0f);
            gTrapEffects.smoke(CVector(p.x + dx, p.y, p.z + dz), 1.0f, &rise, 0xFFFF);
        }
        break;
    case 4: {
        const float e = randomFloat(kPi / 4, kPi / 2);
        const float a = randomFloat(0.0f, 2 * kPi);
        const CVector v(rockSpeed * std::cos(e) * std::cos(a), rockSpeed * std::sin(e),
                        rockSpeed * std::cos(e) * std::sin(a));
        gTrapEffects.rock(p, &v, model.getModelPtr());
        break;
    }
    case 5: {
        // The flame starts at a random point of the emitter's local volume, while the hero's
        // distance is measured from the emitter's position, whatever point was drawn.
        const float x = randomFloat(-size.x / 2, size.x / 2);
        const float y = randomFloat(0.0f, size.y);
        const float z = randomFloat(-size.z / 2, size.z / 2);
        gTrapEffects.gunFlames(localToWorld({x, y, z}), orient, 2, 1);
        CHero* hero = localHero();
        if (hero && (hero->position - p).length() < 2.5f)
            gFireWorld.igniteCharacterAtPoint(hero, hero->worldToLocal(p), 0, 0, 1.0f, 1);
        break;
    }
    case 6:
        for (int i = 0; i < 4; ++i)
            gTrapEffects.popcorn(p, nullptr);
        break;
    case 7:
        gTrapEffects.lightningBolt(p, size.y, 0, size.x / 2);
        flash(CVector(p.x, p.y + size.y / 2, p.z), size.y);
        break;
    case 8:
        gTrapEffects.spark(p, nullptr, 0x4000, 0x10000, 1, 0xFFFF);
        break;
    case 9:
        if (CVantorActor* target = destActor.get()) {
            const CBoundingBox3D box = target->getLocalBox();
            const CVector centre = target->localToWorld((box.min + box.max) * 0.5f);
            gTrapEffects.lightningBoltFrom(p, centre, 0, 0.5f, 4.0f);
        }
        break;
    case 11: {
        const float r = emitRadius;
        // Shifts the range to -r to r on each axis, so leaves start over a square: with r 3, from
        // -3 to 3 in both x and z.
        const float dx = randomFloat(0.0f, 2 * r) - r;
        const float dz = randomFloat(0.0f, 2 * r) - r;
        gTrapEffects.leaf(CVector(p.x + dx, p.y, p.z + dz), nullptr, model.getModelPtr(), windResist);
        break;
    }
    case 12: {
        const CVector rise(0.0f, 32.0f, 0.0f);
        gTrapEffects.firefly(p, &rise, fizzle, bright, EFireflyType, deltaMult, maxSpeed, FFSize);
        flash(p, 10.0f);
        break;
    }
    case 13: {
        const CVector v = orient * (bloodVel * 10.0f);
        gTrapEffects.sprayBlood(p, &v, 3, 0);
        break;
    }
    default: // 2 and 10 only sound; 3 draws its beam in render
        break;
    }
}

void CEmitter::process(float dt) {
    // 1. Events.
    int allowed = inView;
    // While the condition holds, the time left is refilled each frame, so the countdown really
    // starts when it ends. Setting allowed lets an emission due in this frame happen out of view.
    if (std::strcmp(eventOn, "none") != 0 && gEventList.testCondition(eventOn)) {
        active = 1;
        emitterState = 1;
        timeLeft = maxEmitTime;
        if (gSet) gSet->markActorMoved(this);
        allowed = 1;
    }
    // Tested after eventOn, so off wins when both conditions hold in one frame. Clearing active
    // also stops the periodic cycle from switching the emitter on again.
    if (gEventList.testCondition(eventOff)) {
        emitterState = 0;
        active = 0;
    }
    // 2. The ambient sound plays near the listener only, and coarse lines only when the game allows them.
    if (emitterType == 10) {
        // Replaces the view test: a sound source is judged by distance to the listener, not by
        // being seen.
        allowed = gTrapEffects.isNearListener(position, soundRadius);
        if (!gGameState->foulLanguageFlag && std::strncmp(wavName, "mob", 3) == 0) allowed = 0;
        if (!allowed) gTrapEffects.killSfx(sfxHandle);
    }
    // 3.-4. Off: silent. On: at most one emission a frame; a period not above 0 emits every frame.
    if (emitterState == 0) {
        gTrapEffects.killSfx(sfxHandle);
    } else {
        // The timer runs even when emission is not allowed, so nothing piles up out of view beyond
        // what long frames leave. The remainder is kept: at period 0.5 a timer of 0.6 emits once
        // and goes on from 0.1.
        emitTimer += dt;
        if (emitPeriod <= 0.0f || emitTimer >= emitPeriod) {
            emitTimer = emitPeriod > 0.0f ? emitTimer - emitPeriod : 0.0f;
            if (allowed) {
                emit();
                // A sound still playing is not started again. With sfxType 1 it starts just for an
                // emission in the frame the emitter came on, because previousState is 1 after
                // that.
                if (wavName[0] && !gTrapEffects.isSfxPlaying(sfxHandle) &&
                    !(sfxType == 1 && previousState == 1))
                    sfxHandle = playSfx(wavName);
            }
        }
    }
    // 5. Timing.
    previousState = emitterState;
    // Without active no time is counted, so an emitter that is on stays on until eventOff.
    if (!active) return;
    // With maxEmitTime 2 and maxWaitTime 3 the emitter runs for 2 seconds, rests for 3 and
    // repeats. Without the flag it runs once, and a maxEmitTime of 0 sets no limit.
    if (periodicFlag) {
        timeLeft -= dt;
        if (timeLeft <= 0.0f) {
            if (emitterState) {
                emitterState = 0;
                timeLeft = maxWaitTime;
            } else {
                emitterState = 1;
                timeLeft = maxEmitTime;
            }
        }
    } else if (maxEmitTime > 0.0f && emitterState) {
        timeLeft -= dt;
        if (timeLeft <= 0.0f) {
            emitterState = 0;
            timeLeft = 0.0f;
        }
    }
}

int CEmitter::render() {
    if (emitterType != 3 || emitterState == 0 || gRenderer->isShadowMode()) return 0;
    gSet->resetRaytraceState();
    // The beam starts inside this actor, so the trace must skip it; the second reset keeps that
    // exception from reaching later traces.
    gSet->ignore(this);
    SLaserBeamParams params;
    initLaserBeamParams(&params);
    params.width = 1.0f;
    params.rayParam = laserType;
    params.red = laserR, params.green = laserG, params.blue = laserB;
    gTrapEffects.traceLaser(position, localToWorldDir({0.0f, 0.0f, 100.0f}), params, 0);
    gSet->resetRaytraceState();
    return 1;
}

void CEmitter::renderToBackground(int flag) {
    if (!flag) return;
    pushTransform();
    // Set just on passes with a flag, and 0 after setup, so effects that need the view wait for
    // the first such pass.
    inView = getLocalBox().isVisible(false) ? 1 : 0;
    popTransform();
}

void CEmitter::throwRockAtHero(CVantorActor* thrower) {
    const CHero* hero = closestHeroToPoint(thrower->position);
    CVector d = hero->position - thrower->position;
    d.y += 5.0f;
    d.x += randomFloat(-8.0f, 8.0f);
    d.z += randomFloat(-8.0f, 8.0f);
    const float h = std::atan2(d.x, d.z);
    const float D = std::sqrt(d.x * d.x + d.z * d.z);
    const float c = std::cos(kThrowElevation);
    // Solves the throw parabola for the speed at a fixed 75 degrees. With D 20 and d.y 5, k is
    // about 69.6, the denominator about 9.33 and v about 37.
    const float k = D * std::tan(kThrowElevation) - d.y;
    const float denominator = 2.0f * c * c * k;
    // A target above the 75 degree line cannot be reached at any speed: D 1 and d.y 5 give a
    // negative k, and nothing is thrown. The negated test also stops a NaN.
    if (!(denominator > 0.0f)) return;
    const float v = std::sqrt(kThrowGravity * D * D / denominator);
    const CVector velocity(v * std::sin(h) * c, v * std::sin(kThrowElevation), v * std::cos(h) * c);
    gTrapEffects.fireball(thrower->position, &velocity, 0, 0);
}

void CEmitter::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propInt(&emitterType, "emitterType");
    propVector(&emitterSize, "emitterSize");
    propString(eventOn, sizeof eventOn, "eventOn");
    propString(eventOff, sizeof eventOff, "eventOff");
    if (version >= 2) propInt(&emitterState, "emitterState");
    // These rows exist for type 3 alone, so emitterType must be read before them; moving its row
    // below this test would put the rows out of step.
    if (emitterType == 3) {
        propInt(&laserR, "laserR");
        propInt(&laserG, "laserG");
        propInt(&laserB, "laserB");
        if (version >= 3) propInt(&laserType, "laserType");
    }
    if (version >= 3) {
        propFloat(&maxEmitTime, "maxEmitTime");
        propFloat(&emitPeriod, "emitPeriod");
    }
    if (version >= 4) {
        propKeyFramedModel(&model, "modelName");
        propFloat(&rockSpeed, "rockSpeed");
    }
    if (version >= 5) {
        propInt(&periodicFlag, "periodicFlag");
        propFloat(&maxWaitTime, "maxWaitTime");
    }
    if (version >= 6) propActorRef(&destActor, "destActor");
    if (version >= 7) {
        propString(wavName, sizeof wavName, "wavName");
        propInt(&sfxType, "sfxType");
    }
    if (version >= 8) propFloat(&windResist, "windResist");
    if (version >= 9) propFloat(&soundRadius, "soundRadius");
    if (version >= 10) propFloat(&maxSpeed, "maxSpeed");
    if (version >= 11) {
        propInt(&EFireflyType, "EFireflyType");
        propInt(&fizzle, "fizzle");
        propInt(&bright, "bright");
        propInt(&deltaMult, "deltaMult");
    }
    if (version >= 12) propFloat(&FFSize, "FFSize");
    if (version >= 13) propFloat(&emitRadius, "emitRadius");
    if (version >= 14) propFloat(&bloodVel, "bloodVel");
}
