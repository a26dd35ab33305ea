/*
 * Runs a flame from lighting to drawing. Each process step tests the on and off events, then,
 * while burning, advances the animation, sets the flickering light, keeps the torch loop going and
 * tries to ignite characters. The background pass decides visible and which torch of a
 * neighbourhood owns the sound; the second pass draws by visible, and the next process step acts
 * on torchSoundOwner. Until a background pass has run, recomputeVisibility makes the second pass
 * test the box itself, which the flame inside CFlameCan relies on.
 */
#include "core/items/flame.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/items/prop_draw.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CFlame, CVantorActor, 7)

namespace {

STextureHandle textureNamed(const char* name) {
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "%s", name);
    return handle;
}

// Frames 01, 03 .. 15 of a set.
void nameFrames(STextureHandle frames[kFlameFrames], const char* prefix) {
    for (int f = 0; f < kFlameFrames; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d00.RAW", prefix, f * 2 + 1);
        frames[f] = textureNamed(name);
    }
}

struct SFlameTextures {
    SFlameTextures() {
        const char* prefixes[kFlameKinds] = {"F", "CAN", "BF", "BF", "BF"};
        for (int k = 0; k < kFlameKinds; ++k)
            nameFrames(CFlame::textures[k], prefixes[k]);
        CFlame::glowTexture = textureNamed("GLOW1.RAW");
    }
};

constexpr int32_t kSixtyDegrees = 0x2AAA;
constexpr int32_t kFortyFiveDegrees = 0x2000;

bool isEmptyEvent(const char* text) {
    return text[0] == 0;
}

} // namespace

void defaultFlameIgnite(CCharacter* character, const CVector& point, int force) {
    character->igniteAtPoint(point, 0.0f, 0, 2.0f, force);
}
FlameIgnite gFlameIgnite = defaultFlameIgnite;

STextureHandle CFlame::textures[kFlameKinds][kFlameFrames];
STextureHandle CFlame::glowTexture;
// Must stay below textures and glowTexture: statics in one source file are constructed in order,
// so the handles have to exist before this object writes their names.
static const SFlameTextures gFlameTextureNames;

CFlame::CFlame() : phase(randomFloat(0.0f, 8.0f)) {
    drawSecondPass = 1;
}

CFlame::~CFlame() {
    if (sfxHandle) gFireSound.kill(sfxHandle);
    sfxHandle = 0;
}

void CFlame::setup() {
    CVantorActor::setup();
    for (auto& set : textures)
        for (STextureHandle& frame : set)
            gPropDraw.selectTexture(&frame);
    mirrored = crtRand() & 1;
}

void CFlame::process(float dt) {
    if (!isEmptyEvent(onEvent) && flameState == 0 && gEventList.testCondition(onEvent)) {
        if (whichFlame != 1 && whichFlame != 3)
            for (int i = 0; i < 10; ++i)
                spawnSpark(position, nullptr, 0x4000, 0x10000, 1, 0xFFFF);
        visible = 1;
        flameState = 1;
    }
    // Tested after the on event, so when both conditions hold the flame is lit and put out in the
    // same step and ends up out.
    if (!isEmptyEvent(offEvent) && flameState != 0 && gEventList.testCondition(offEvent)) {
        flameState = 0;
        if (whichFlame != 3) spawnSmoke(position, flameSize.y * 0.5f, nullptr, 0xFFFF);
    }
    if (flameState == 0) return;
    phase += dt * 16.0f;
    // At 16 frames a second the 8 frames take half a second. One subtraction is enough for steps
    // up to that length; after a longer one the modulo in drawSprite still gives a valid frame.
    if (phase >= 8.0f) phase -= 8.0f;
    orient = CVector(0, 0, 0);
    updateOrientation();
    updateLight();
    updateTorchSound();
    if (burnHero) burnCharacter(localHero(), 1);
    if (burnEnemy && gSet) {
        const int count = gSet->enemies.count;
        // One enemy is tested per step: with 30 enemies each gets its turn every 30 steps. The
        // index starts over at the end of the list, and also when the list has shrunk below it.
        if (enemyIndex < 0 || enemyIndex >= count) enemyIndex = 0;
        if (count > 0) {
            burnCharacter(gSet->enemies.actors[enemyIndex], 0);
            ++enemyIndex;
        }
    }
}

void CFlame::updateLight() {
    light.setPosition(position + CVector(0, flameSize.y * 0.5f, 0));
    // From file values the level can leave 0..1: it is held to the light's range.
    const float level = (intensity + randomFloat(-randomness, randomness)) * 65535.0f;
    // With the defaults, 0.5 give or take 0.05, the value lies between about 29490 and 36044. A
    // level that is not finite gives 0 instead of reaching the conversion. The byte below runs
    // from 0 to 63, as 65535 / 1024 is 63.
    const int32_t value =
        std::isfinite(level) ? static_cast<int32_t>(std::fmax(0.0f, std::fmin(level, 65535.0f))) : 0;
    light.intensity = value;
    light.intensityByte = static_cast<uint8_t>(value / 1024);
    light.kind = 2;
    light.setRadius(flameSize.y * globeScalar * 2.0f);
}

void CFlame::updateTorchSound() {
    if (torchSoundOwner) {
        // The loop is started again whenever it has run out; the random factor and start position
        // keep torches from sounding in step.
        if (sfxHandle && gFireSound.isPlaying(sfxHandle)) return;
        char sfx[64];
        std::snprintf(sfx, sizeof sfx, "torch.wav * %f", static_cast<double>(randomFloat(0.95f, 1.05f)));
        pushSfxOptions();
        setNextSfxStartPos(randomFloat(0.0f, 1.0f), 2);
        sfxHandle = playSfx(sfx);
        popSfxOptions(0);
    } else if (sfxHandle) {
        gFireSound.kill(sfxHandle);
        sfxHandle = 0;
    }
}

void CFlame::burnCharacter(CVantorActor* actor, int force) {
    CCharacter* character = asCharacter(actor);
    if (!character) return;
    SCollisionInfo info;
    if (character->getCollisionInfo(&info) != eCollisionCylinder) return;
    // The test is a square in x and z, not a circle. Sizes 4 and 4 give a reach of 2 plus the
    // cylinder radius; the default 1 and 1 give 0.5, truncated to 0, so only the radius counts.
    const CVector d = character->position - position;
    // The whole units of the flame's reach come before the character's radius is added.
    const float reach = std::trunc((flameSize.x + flameSize.z) * 0.25f) + info.cylinderRadius;
    if (d.y > -0.5f && d.y < info.cylinderTop && std::fabs(d.x) < reach && std::fabs(d.z) < reach)
        gFlameIgnite(character, position, force);
}

int CFlame::testVisible() {
    pushTransform();
    const int result = getLocalBox().isVisible(false) ? 1 : 0;
    popTransform();
    return result;
}

int CFlame::renderSecondPass() {
    if (flameState == 0 || gRenderer->isShadowMode()) return 0;
    if (recomputeVisibility) visible = testVisible();
    // The product keeps small flames out of the set's lights: the default size has a length of
    // about 2.45 and passes, while a globeScalar of 0 never does.
    if (visible && flameSize.length() * globeScalar > 1.0f && gSet) gSet->addViewPointLight(&light);
    if (visible && whichFlame != 3) drawSprite();
    if (visible && whichFlame == 1) drawGlow();
    return visible;
}

void CFlame::drawSprite() {
    int32_t camera[3]; // pitch, bank, heading
    gRenderer->getCameraAnglesFixed(camera);
    // The sprite turns with the heading only, so from steeply above or below it would be seen
    // nearly edge-on. Past 45 degrees of pitch three copies 60 degrees apart are drawn instead,
    // each at half alpha. The cast to 16 bits makes the angle signed: 0xF000 becomes -0x1000,
    // which stays within the limit.
    const int copies = std::abs(static_cast<int16_t>(camera[0])) > kFortyFiveDegrees ? 3 : 1;
    int32_t alpha = 0xFFFF - fireFogAt(position);
    if (copies == 3) alpha /= 2;
    if (whichFlame == 4) alpha /= 4;
    if (whichFlame == 1) alpha /= 2;
    // An unknown kind is drawn with the textures of kind 0, which keeps the index inside the
    // array.
    const int kind = whichFlame >= 0 && whichFlame < kFlameKinds ? whichFlame : 0;
    const int frame = static_cast<int>(phase) % kFlameFrames;
    STextureHandle* texture = &textures[kind][frame < 0 ? frame + kFlameFrames : frame];
    const float x = flameSize.x * 0.5f, y = flameSize.y;
    const float cx[4] = {x, x, -x, -x}, cy[4] = {0, y, y, 0};
    const int32_t left = mirrored ? 248 : 8, right = mirrored ? 8 : 248;
    const int32_t u[4] = {left, left, right, right}, v[4] = {248, 8, 8, 248};
    gPropDraw.selectTexture(texture);
    gPropDraw.setAdditive(1);
    for (int c = 0; c < copies; ++c) {
        gRenderer->setObjectPosition(position.x, position.y, position.z);
        const int32_t angles[3] = {0, 0, camera[2] + c * kSixtyDegrees};
        gRenderer->pushTransformFixed(angles, nullptr);
        for (int k = 0; k < 4; ++k) {
            fireObjectPoint(k, cx[k], cy[k], 0.0f);
            fireTexel(k, u[k] << 16, v[k] << 16);
        }
        gRenderer->popTransform();
        fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, alpha);
        fireQuadRecord(4);
        gPropDraw.alphaPoly(&gFire.quad.head);
    }
    gPropDraw.setAdditive(0);
}

void CFlame::drawGlow() {
    int32_t camera[3];
    gRenderer->getCameraAnglesFixed(camera);
    // The glow is about four flame heights across and changes by up to 2 percent at each draw: a
    // height of 2 gives a half width between 3.92 and 4.08.
    const float half = randomFloat(0.98f, 1.02f) * flameSize.y * 2.0f;
    const CVector centre = position + CVector(0, flameSize.y * 0.5f, 0);
    const float cx[4] = {-half, half, half, -half}, cy[4] = {-half, -half, half, half};
    const int32_t u[4] = {8, 248, 248, 8}, v[4] = {248, 248, 8, 8};
    gRenderer->setObjectPosition(centre.x, centre.y, centre.z);
    gRenderer->pushTransformFixed(camera, nullptr);
    for (int k = 0; k < 4; ++k) {
        fireObjectPoint(k, cx[k], cy[k], 0.0f);
        SRenderVertex& vertex = gRenderVertices[k];
        // Pulled one unit toward the camera so the flame's own depth does not hide it.
        if (vertex.z > 2 * 256) {
            // x and y shrink in the same ratio as z, so the corner keeps its place on screen: x
            // 512 at z 1024 becomes 384 at 768, still one half. The 64-bit z keeps the products
            // from overflowing.
            const int64_t z = vertex.z;
            vertex.x = static_cast<int32_t>(vertex.x * (z - 256) / z);
            vertex.y = static_cast<int32_t>(vertex.y * (z - 256) / z);
            vertex.z -= 256;
            projectCameraVertex(vertex);
        }
        fireTexel(k, u[k] << 16, v[k] << 16);
    }
    gRenderer->popTransform();
    fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0x4000);
    fireQuadRecord(4);
    gPropDraw.selectTexture(&glowTexture);
    gPropDraw.setAdditive(1);
    gPropDraw.texturedPoly(&gFire.quad.head, 0x163);
    gPropDraw.setAdditive(0);
}

void CFlame::renderToBackground(int flag) {
    // The set draws the background once for its view and again for each mirror in it. A mirror only adds
    // to what the view decided: a torch the view shows keeps its light and its loop when a mirror does
    // not show it.
    const bool mirror = gSet && gSet->mirrorView;
    if (!mirror) torchSoundOwner = 0;
    recomputeVisibility = 0;
    if (gRenderer->isShadowMode() || !flag) return;
    const int seen = testVisible();
    visible = mirror ? (visible || seen) : seen;
    if (!seen || torchSoundOwner || flameSize.length() <= 1.0f || globeScalar <= 0.0f || whichFlame != 0 ||
        !gSet)
        return;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* other = list.actors[i];
        if (other == this || !isActorOfTypeHash(other, CFlame::actorType.hash)) continue;
        const CFlame* flame = static_cast<const CFlame*>(other);
        // A flame whose turn is still to come carries the flag from its previous pass. If A runs
        // first and B, 3 units away, held the sound, A gives way here and B claims it again, so
        // the loop does not jump between them.
        if (flame->torchSoundOwner && (flame->position - position).length() <= 5.0f) return;
    }
    torchSoundOwner = 1;
}

CBoundingBox3D CFlame::getLocalBox() {
    return {{-flameSize.x * 0.5f, -0.1f, -flameSize.z * 0.5f},
            {flameSize.x * 0.5f, flameSize.y + 0.1f, flameSize.z * 0.5f}};
}

void CFlame::archive() {
    CVantorActor::archive();
    // The flame's own fields hold no actor reference: a visit of the references (the per-frame check of
    // the long test runs, where flames are the most numerous actors) has nothing more to see here.
    if (propertyVisiting()) return;
    const int version = loadedVersion;
    propVector(&flameSize, "flameSize");
    if (version >= 2) {
        propInt(&whichFlame, "whichFlame");
        propFloat(&globeScalar, "globeScalar");
    }
    if (version >= 3) propString(onEvent, sizeof onEvent, "onEvent");
    if (version >= 4) propString(offEvent, sizeof offEvent, "onEvent");
    if (version >= 5) propInt(&flameState, "flameState");
    if (version >= 6) {
        propFloat(&intensity, "intensity");
        propFloat(&randomness, "randomness");
    }
    if (version >= 7) {
        propInt(&burnHero, "burnHero");
        propInt(&burnEnemy, "burnEnemy");
    }
}
