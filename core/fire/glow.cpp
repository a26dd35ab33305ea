// Sparks, fireflies and fireballs: particles that glow and fade by a brightness lost at a fixed rate.
#include "core/actor/damage_info.h"
#include "core/base/frame_clock.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

namespace {

// The first update never fades (it answers true); later ones lose fadeRate x step / 65536. At 0 the
// particle ends.
bool fade(int32_t& started, int32_t& brightness, int32_t fadeRate, int32_t step, float& life) {
    if (!started) {
        started = 1;
        return true;
    }
    // A step of 65536 is one second, so fadeRate is the brightness lost per second. The product
    // needs 64 bits: 0x20000 times a step of 0x8000 is already 2^32.
    brightness -= static_cast<int32_t>(static_cast<int64_t>(fadeRate) * step / 65536);
    if (brightness < 0) {
        brightness = 0;
        life = 0.0f;
    }
    return false;
}

// Scales the frame's ticks in 16.16 fixed point: 0x800 ticks at a timeScale of 0x8000 give 0x400,
// half speed. The 64-bit product keeps large factors from overflowing.
int32_t scaledStep(int32_t timeScale) {
    return static_cast<int32_t>(static_cast<int64_t>(gFrameTicks) * timeScale / 65536);
}

// The flight at the particle's own speed of time; the game's step is put back afterwards.
template <class Flight> void atOwnSpeed(int32_t step, Flight flight) {
    // frameTime is shared by the whole game; CGunFlame::process, for one, reads it too. Without
    // the restore, one slow spark would slow everything updated after it.
    const float saved = gGameState->frameTime;
    gGameState->slamDT(static_cast<float>(step) / 65536.0f);
    flight();
    gGameState->slamDT(saved);
}

const int32_t kSpriteU[4] = {8, 248, 248, 8}, kSpriteV[4] = {248, 248, 8, 8};

// One additive glow square at p: white, alpha from the brightness and the fog.
void glowSquare(const CVector& p, float half, int32_t brightness, int32_t fog) {
    fireQuadCorners(p, gFire.billboardAngles, half, half, kSpriteU, kSpriteV);
    // Fog takes its share off the brightness: brightness 0x8000 with fog 0x4000 gives an alpha of
    // 24575, about three quarters.
    const int32_t alpha = static_cast<int32_t>(static_cast<int64_t>(brightness) * (0xFFFF - fog) / 65536);
    fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, alpha);
    gFireRender.setAdditive(1);
    gFireRender.submit(kFireAlpha, &gFire.quad.head);
    gFireRender.setAdditive(0);
}

// A glow and its motion trail of three shrinking squares behind it.
void glowWithTrail(const CParticle& p, float half, int32_t brightness, float firstStep) {
    const int32_t fog = fireFogAt(p.position);
    glowSquare(p.position, half, brightness, fog);
    CVector at = p.position, v = p.velocity;
    float s = firstStep, f = 1.0f;
    // Steps back along the path by undoing acceleration, then velocity, over ever shorter times. A
    // firstStep of 0.025 gives 0.0175, 0.01225 and 0.008575 s, and the squares shrink to 0.7, 0.49
    // and 0.343 of half. Only the copies at and v change, never the particle.
    for (int i = 0; i < 3; ++i) {
        s *= 0.7f;
        v = v - p.acceleration * s;
        f *= 0.7f;
        at = at - v * s;
        glowSquare(at, half * f, brightness, fireFogAt(p.position));
    }
}

void selectByKind(int kind, const int* textureOfKind) {
    // A kind outside 0 to 3 leaves the previously selected texture in place.
    if (kind >= 0 && kind <= 3) gFireRender.selectTexture(&gSparkTextures[textureOfKind[kind]]);
}

const int kSparkTextures[4] = {0, 1, 2, 3};   // SPARK, BLUSPARK, GRNSPARK, SPARK2
const int kFireflyTextures[4] = {5, 0, 2, 3}; // FIREFLY, SPARK, GRNSPARK, SPARK2

} // namespace

void CSpark::process() {
    const int32_t step = scaledStep(timeScale);
    // Fading comes before the flight, so a life set to 0 here is already in place when
    // CParticle::process runs. Both use the same scaled step.
    fade(started, brightness, fadeRate, step, life);
    atOwnSpeed(step, [this] { CParticle::process(); });
}

int CSpark::hitSurface(const CVector&) {
    return 0;
}

void CSpark::render() {
    if (!firePointVisible(position)) return;
    selectByKind(colorKind, kSparkTextures);
    glowWithTrail(*this, 0.4f, brightness, 0.025f);
}

void CFirefly::process() {
    const int32_t step = scaledStep(timeScale);
    fade(started, brightness, fadeRate, step, life);
    atOwnSpeed(step, [this] {
        CParticle::process();
        // Each axis gets a random push between -jitter and +jitter. It is applied per update and
        // not scaled by the step, so the wandering depends on the number of updates.
        velocity.x += randomFloat(0.0f, 2 * jitter) - jitter;
        velocity.y += randomFloat(0.0f, 2 * jitter) - jitter;
        velocity.z += randomFloat(0.0f, 2 * jitter) - jitter;
    });
}

int CFirefly::hitSurface(const CVector&) {
    return 0;
}

void CFirefly::render() {
    if (!firePointVisible(position)) return;
    selectByKind(colorKind, kFireflyTextures);
    glowWithTrail(*this, size, brightness, 0.025f);
}

void CFireball::stopSound() {
    if (sound) gFireSound.kill(sound);
    // Clearing the handle makes repeated calls harmless; hitSurface(), process() and
    // spawnFireball() can each reach this for the same ball.
    sound = 0;
}

void CFireball::process() {
    // Fireballs have no timeScale of their own, so the frame's ticks are used directly and
    // atOwnSpeed is not needed.
    const int32_t step = gFrameTicks;
    if (fade(started, brightness, fadeRate, step, life)) smokeTimer = 0;
    CParticle::process();
    spin[0] += step / 4;
    spin[1] += step / 2;
    if (kind == 0) {
        light.setPosition(position);
        light.intensity = brightness;
        light.intensityByte = static_cast<uint8_t>(brightness / 1024);
        light.kind = 0;
        light.setRadius(8.0f);
        // A light lasts one frame, so a burning ball adds its own again on every update, dimming
        // with the brightness.
        gFireWorld.addPointLight(&light);
        smokeTimer += step;
        if (smokeTimer > 0x1000) {
            // Subtracting the interval, a sixteenth of a second, keeps the remainder. With steps
            // of 0xC00 the timer reaches 0x1800 on the second update, emits, and carries 0x800
            // over. At most one puff is released per update.
            smokeTimer -= 0x1000;
            spawnSmoke(position, 2.0f, nullptr, 0xFFFF);
            for (int i = 0; i < 4; ++i)
                spawnSpark(position, nullptr, 0x20000, 0x10000, 0, 0xFFFF);
        }
    }
    const float amount = kind == 0 ? 20.0f : 5.0f;
    const float margin = kind == 0 ? 4.0f : 1.0f;
    if (gSet)
        for (int i = 0; i < gSet->characters.count; ++i) {
            // A new record for each character, so nothing hitTestPoint may write into it carries
            // over to the next one.
            SDamageInfo damage;
            damage.amount = amount;
            damage.kind = 100;
            if (CCharacter* character = asCharacter(gSet->characters.actors[i]))
                character->hitTestPoint(position, margin, &damage);
        }
    // A fireball that fades out or runs out of life ends here: its sound ends with it.
    if (life <= 0.0f) stopSound();
}

// The looping sound ends on contact for every kind. Kind 0 bursts into eight kind 1 balls, and
// kind 1 falls through to the final return without spawning anything, so the splitting stops after
// one generation.
int CFireball::hitSurface(const CVector&) {
    stopSound();
    if (kind == 0) {
        for (int i = 0; i < 8; ++i) {
            spawnFireball(position, nullptr, 1, 0);
            spawnSpark(position, nullptr, 0x10000, 0x10000, 0, 0xFFFF);
        }
        gFireWorld.shakeScreen(100.0f, 0.0f, 0.0f, 1.0f);
        gFireSound.startAt("rock-x.wav", position, 1.0f);
        return 1;
    }
    if (kind == 2) {
        for (int i = 0; i < 8; ++i)
            spawnSpark(position, nullptr, 0x10000, 0x10000, 2, 0xFFFF);
        gFireSound.startAt("rock-x.wav", position, 0.8f);
        return 1;
    }
    return 0;
}

void CFireball::render() {
    static const float kGlow[3] = {4.0f, 0.5f, 0.666f};
    // kind indexes three-entry tables below, so other values must leave first.
    if (kind < 0 || kind > 2) return;
    CKeyFramedModelInstance& model = gFireballModels[kind];
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    gRenderer->pushTransformFixed(spin, nullptr);
    // Tested while the ball's transform is pushed, since isVisible is given no position. The
    // answer is stored so that the pop happens on both paths; a model without frame boxes counts
    // as not visible.
    const bool visible =
        model.getModelPtr()->frameBoxList && model.getModelPtr()->frameBoxList[0].isVisible(false);
    if (visible) {
        gFireWorld.setLightingFrame(position, CVector(0, 0, 0));
        fireDrawInstance(model, 0.0f, -1);
    }
    gRenderer->popTransform();
    // The shadow pass takes only the model, not the glow.
    if (!visible || gRenderer->isShadowMode()) return;
    static const int kGlowTexture[3] = {0, 4, 2}; // SPARK, REDSPARK, GRNSPARK
    gFireRender.selectTexture(&gSparkTextures[kGlowTexture[kind]]);
    if (kind == 0)
        glowWithTrail(*this, kGlow[0], brightness, 0.1f);
    else
        glowSquare(position, kGlow[kind], brightness, fireFogAt(position));
}

void spawnSpark(const CVector& point, const CVector* velocity, int fadeRate, int brightness, int colorKind,
                int timeScale) {
    CSpark& spark = gSparkPool.take();
    spark.init(point, velocity);
    // Varies the brightness between 75% and just under 100% of the request: 0x10000 ends up
    // between 0xC000 and 0xFFFF.
    spark.brightness =
        static_cast<int32_t>(static_cast<int64_t>(brightness) * randomInt(0xC000, 0xFFFF) / 65536);
    // Pool slots are reused, so started must be cleared or the first update would already fade the
    // new spark.
    spark.started = 0;
    spark.fadeRate = fadeRate;
    spark.colorKind = colorKind;
    spark.timeScale = timeScale;
}

void spawnFirefly(const CVector& point, const CVector* velocity, int fadeRate, int brightness, int colorKind,
                  int timeScale, float jitter, float size) {
    CFirefly& fly = gFireflyPool.take();
    fly.init(point, velocity);
    fly.brightness =
        static_cast<int32_t>(static_cast<int64_t>(brightness) * randomInt(0xC000, 0xFFFF) / 65536);
    fly.fadeRate = fadeRate;
    fly.colorKind = colorKind;
    fly.timeScale = timeScale;
    fly.jitter = jitter;
    fly.size = size;
    fly.started = 0;
    // Overrides the motion init() was given: a firefly starts at rest whatever velocity is passed,
    // and the jitter in process() sets it moving.
    fly.velocity = CVector(0, 0, 0);
    fly.acceleration = CVector(0, 0, 0);
}

void spawnFireball(const CVector& point, const CVector* velocity, int kind, SfxHandle sound) {
    CFireball& ball = gFireballPool.take();
    // A restarted slot's own sound would otherwise play on with nothing to stop it.
    ball.stopSound();
    ball.init(point, velocity);
    ball.brightness = randomInt(0xC000, 0xFFFF);
    // Starting from 0xC000 to 0xFFFF, a kind 0 ball fades out in about 6 to 8 seconds, the others
    // in about 1.5 to 2.
    ball.fadeRate = kind == 0 ? 0x2000 : 0x8000;
    ball.kind = kind;
    ball.started = 0;
    ball.smokeTimer = 0;
    ball.sound = sound;
    // The sound follows pointers into the pool slot itself, which is why it has to be stopped
    // before the slot is used for another ball.
    gFireSound.follow(sound, &ball.position.x, &ball.velocity.x);
}
