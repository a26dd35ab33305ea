// Muzzle flashes, the muzzle-flash model effect and flame-thrower flames.
#include "core/actor/actor.h"
#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>

CVantorActor* gFlameCharacters[kMaxFlameCharacters];
int32_t gFlameCharacterCount = 0;
CVantorActor* gFlameCans[kMaxFlameCans];
int32_t gFlameCanCount = 0;

namespace {
constexpr float kPi = 3.14159265358979f;

// Adds the light once, when a flash starts; the process() methods do not add it again. The set is
// given a pointer, so the record has to be the effect's own member and not a local.
void startFlashLight(SPointLight& light, const CVector& position) {
    light.setPosition(position);
    light.intensity = 0x8000;
    light.intensityByte = 32;
    light.kind = 0;
    light.setRadius(8.0f);
    gFireWorld.addPointLight(&light);
}

// The flash model three times at the position, rolled by r, r + pi/2 and r + pi/4, unlit and additive.
void drawThreeRolls(CKeyFramedModelInstance& model, const CVector& position, const CVector& angles) {
    const float offset[3] = {position.x, position.y, position.z};
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    gRenderer->pushTransform(0.0f, 0.0f, randomFloat(0.0f, 2 * kPi), nullptr);
    if (gSet) gSet->uniformLightingOn = 1;
    gFireRender.setAdditive(1);
    // One random shade from 0x1800 to 0x57FF is picked before the first draw, so all three rolls
    // of a flash share it.
    gFireRender.setShade((crtRand() & 0x3FFF) + 0x1800);
    fireDrawInstance(model, 0.0f, 99);
    // Transforms stack up, so this roll is popped before the pi/4 one is pushed; otherwise the
    // third draw would stand at r + 3pi/4.
    gRenderer->pushTransform(0.0f, 0.0f, kPi / 2, nullptr);
    fireDrawInstance(model, 0.0f, 99);
    gRenderer->popTransform();
    gRenderer->pushTransform(0.0f, 0.0f, kPi / 4, nullptr);
    fireDrawInstance(model, 0.0f, 99);
    gRenderer->popTransform();
    // Uniform lighting and additive mode are shared state: left on, they would change whatever is
    // drawn after the flash.
    if (gSet) gSet->uniformLightingOn = 0;
    gRenderer->popTransform();
    gRenderer->popTransform();
    gFireRender.setAdditive(0);
}
} // namespace

void CMuzzleFlash::start(const CVector& point, const CMatrix& orientation) {
    startFlashLight(light, point);
    position = point;
    angles = orientation.toEulerAngles();
    framesLeft = 2;
    drawn = 0;
}

// framesLeft runs 2, 1, 0. The first update after start() leaves 1 and releases the single puff of
// smoke; the second leaves 0, which also stops render().
void CMuzzleFlash::process() {
    if (framesLeft == 0) return;
    --framesLeft;
    if (framesLeft == 1) spawnSmoke(position, 0.6f, nullptr, 0xFFFF);
}

// Drawn once, in the first render after its start, even when the actors' pass fired it (it is then
// already at 1 frame left).
void CMuzzleFlash::render() {
    if (drawn || framesLeft == 0) return;
    drawn = 1;
    drawThreeRolls(gMuzzleFlashModel, position, angles);
}

void CMuzzleEffect::start(const CVector& point, const CMatrix& rotation) {
    startFlashLight(light, point);
    position = point;
    orientation = rotation.toEulerAngles();
    counter = 2;
    drawn = 0;
}

void CMuzzleEffect::process() {
    // The clamp holds a finished effect at 0, the value render() tests for, however many more
    // updates it gets.
    if (--counter < 0) counter = 0;
}

void CMuzzleEffect::render() {
    if (drawn || counter == 0) return;
    drawn = 1;
    drawThreeRolls(gGunFlashModel, position, orientation);
}

// Has to run before the first CMuzzleEffect is rendered, since render() draws this shared model.
void CMuzzleEffect::loadModel() {
    gGunFlashModel.setModelName("gunflash2.kfm");
    gGunFlashModel.preCache();
}

// The angles come by value because they are jittered here, by up to 3 degrees (0.0523599 radians)
// either way in pitch and heading. Life starts between 1.8 and 2.0 seconds, so render() sees an
// age of 0 to 0.1 at first.
void CGunFlame::start(const CVector& point, CVector angles, int kind) {
    position = point;
    life = 2.0f * randomFloat(0.9f, 1.0f);
    frame = randomFloat(0.0f, 19.0f);
    angles.y += randomFloat(-0.0523599f, 0.0523599f);
    angles.x += randomFloat(-0.0523599f, 0.0523599f);
    const float speed = randomFloat(5.1f, 6.4f);
    CMatrix turn;
    turn.fromEulerAngles(angles);
    velocity = turn.transform(CVector(0.0f, 0.0f, speed));
    // A head start of up to a tenth of a second's travel, at most 0.64 units, keeps flames spawned
    // together from sitting on one spot.
    position += velocity * randomFloat(0.0f, 0.1f);
    igniteKind = kind;
}

// Rebuilds the target lists that every flame's process() reads, so it must run before the flames
// are updated. The lists hold plain pointers into the set's actors; the counts are cleared before
// the gSet test so that no old pointers remain in use without a set.
void CGunFlame::initProcess() {
    gFlameCharacterCount = 0;
    gFlameCanCount = 0;
    if (!gSet) return;
    for (int i = 0; i < gSet->characters.count; ++i) {
        CVantorActor* character = gSet->characters.actors[i];
        if (!character || gFireWorld.characterDeathState(character) != 0) continue;
        if (!gFireWorld.isHeroNearPoint(character->position, 50.0f)) continue;
        // Too many characters is fatal, whereas the loop below simply stops collecting flame cans
        // once its list is full.
        if (gFlameCharacterCount == kMaxFlameCharacters)
            FATAL("CGunFlame::initProcess - too many characters!");
        gFlameCharacters[gFlameCharacterCount++] = character;
    }
    for (int i = 0; i < gSet->setActors.count && gFlameCanCount < kMaxFlameCans; ++i) {
        CVantorActor* actor = gSet->setActors.actors[i];
        if (actor && gFireWorld.isFlameCan(actor)) gFlameCans[gFlameCanCount++] = actor;
    }
}

namespace {
float distanceSquared(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

void CGunFlame::process() {
    const float dt = gGameState->frameTime;
    life -= dt;
    if (life <= 0.0f) {
        life = 0.0f;
        return;
    }
    position += velocity * dt;
    velocity = velocity * 0.97f; // once per update, whatever the step
    velocity.y += 0.2f * dt;
    if (randomChance(dt * 0.5f)) spawnSmoke(position, 0.5f, nullptr, 0xFFFF);
    // The chance is scaled by the step, so attempts to ignite do not become more frequent with the
    // frame rate. Kind 0 never ignites anything.
    if (igniteKind != 0 && randomChance(dt)) {
        for (int i = 0; i < gFlameCharacterCount; ++i) {
            CVantorActor* character = gFlameCharacters[i];
            // Squared distances are compared, so 25 means a reach of 5 units.
            if (distanceSquared(character->position, position) > 25.0f) continue;
            // Kind 2 skips the flammable test and also passes forced = 1; other nonzero kinds burn
            // only flammable characters.
            if (igniteKind != 2 && !gFireWorld.isCharacterFlammable(character)) continue;
            // The service expects the point in the character's space; its default turns it back
            // into world space.
            gFireWorld.igniteCharacterAtPoint(character, character->worldToLocal(position), 0, 0, 1.0f,
                                              igniteKind == 2);
        }
        for (int i = 0; i < gFlameCanCount; ++i)
            if (distanceSquared(gFlameCans[i]->position, position) <= 25.0f)
                gFireWorld.igniteFlameCan(gFlameCans[i]);
    }
    frame += dt * 15.0f;
    // Wraps through the 20 textures at 15 a second: 19.8 plus a step of 0.05 s gives 20.55, which
    // becomes 0.55. The loop also covers steps long enough to pass several cycles.
    while (frame >= 20.0f)
        frame -= 20.0f;
}

void CGunFlame::render() {
    if (life <= 0.0f) return;
    int index = static_cast<int>(frame);
    if (index < 0) index = 0;
    if (index > 19) index = 19;
    gFireRender.selectTexture(&gFlameTextures[index]);
    const CVector cameraAngles = gRenderer->getCameraAngles();
    // The age a runs from 0 to 1 as life falls from 2 to 0, and the height grows with it: life 1.5
    // gives a = 0.25 and h = 1.4.
    const float a = (2.0f - life) / 2.0f;
    const float h = 4.0f * a + 0.4f;
    float w = h;
    if (a < 0.4f) {
        const CVector toCamera = gRenderer->getCameraPosition() - position;
        const float lv = velocity.length(), lc = toCamera.length();
        // If either length is 0 the angle is undefined; a cosine of 1 avoids the division and
        // leaves the flame unstretched.
        float cosTheta = 1.0f;
        if (lv > 0.0f && lc > 0.0f)
            cosTheta =
                (velocity.x * toCamera.x + velocity.y * toCamera.y + velocity.z * toCamera.z) / (lv * lc);
        // A young flame seen from the side is widened. With a = 0.25 and cosTheta = 0 the factor
        // is 1 + 0.375 * 2 = 1.75, so w = 2.45. The stretch reaches 0 at a = 0.4, so the width
        // does not jump when this branch stops applying.
        w = h * (1.0f + (1.0f - 2.5f * a) * (1.0f - std::fabs(cosTheta)) * 2.0f);
    }
    // The renderer's fixed order is pitch, bank, heading.
    constexpr double kUnits = 32768.0 / 3.14159265358979323846;
    const int32_t angles[3] = {static_cast<int32_t>(cameraAngles.x * kUnits),
                               static_cast<int32_t>(cameraAngles.z * kUnits),
                               static_cast<int32_t>(cameraAngles.y * kUnits)};
    static const int32_t kU[4] = {2, 254, 254, 2}, kV[4] = {2, 2, 254, 254};
    fireQuadCorners(position, angles, w / 2, -h / 2, kU, kV);
    // q rises fast at first, then levels off, taking the colour from white to orange (200, 150,
    // 50) while alpha falls evenly from 32768 to 0. At a = 0.5, q is 0.75 and alpha 16384.
    const float q = a * (2.0f - a);
    fireVertexColours(0, 4, static_cast<int32_t>(256 * (255 - 55 * q)),
                      static_cast<int32_t>(256 * (255 - 105 * q)),
                      static_cast<int32_t>(256 * (255 - 205 * q)), static_cast<int32_t>(32768 * (1 - a)));
    gFireRender.setAdditive(1);
    gFireRender.submit(kFireAlpha, &gFire.quad.head);
    gFireRender.setAdditive(0);
}

void spawnMuzzleFlash(const CVector& point, const CMatrix& orientation) {
    gMuzzleFlashPool.take().start(point, orientation);
}

void spawnMuzzleEffect(const CVector& point, const CMatrix& orientation) {
    gMuzzleEffectPool.take().start(point, orientation);
}

// All flames get the same point and angles; the random values in start() are what spread them into
// a jet.
void spawnGunFlames(const CVector& point, const CVector& angles, int count, int igniteKind) {
    for (int i = 0; i < count; ++i)
        gFlamePool.take().start(point, angles, igniteKind);
}
