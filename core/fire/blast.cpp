// Crossbow stakes (bouncing or stuck), thrown dynamite, explosions with their debris and blast, and the
// smoking craters they leave.
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/math/matrix.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

CVector boxSize(const CKeyFramedModel* model) {
    return model ? model->boundingBox.max - model->boundingBox.min : CVector(0, 0, 0);
}

// The instance's model, or none while nothing is bound (before the first mission start).
CKeyFramedModel* boundModel(CKeyFramedModelInstance& instance) {
    return instance.getModelName()[0] ? instance.getModelPtr() : nullptr;
}

float floorUnder(const CVector& point) {
    return gSet ? gSet->getFloorHeight(point, 0.0f) : point.y;
}
} // namespace

// Water swallows the stake with no record taken. Hard ground and kind 0 send it bouncing as a live
// body; any other surface holds it where it hit.
void spawnStake(const CVector& point, const CVector& angles, const CVector& normal, int surfaceKind) {
    if (surfaceKind == eGroundWater) return;
    const bool bounce = surfaceKind == 0 || surfaceKind == eGroundNone || surfaceKind == eGroundConcrete ||
                        surfaceKind == eGroundMetal || surfaceKind == eGroundMarble;
    CMatrix m;
    m.fromEulerAngles(angles);
    const CVector centre = point - m.transform(CVector(0, 0, 0.7f));
    CStake& stake = gStakePool.takeCounted();
    stake.baked = 0;
    if (bounce) {
        const CVector d = m.transform(CVector(0, 0, 10));
        const float nd = normal.x * d.x + normal.y * d.y + normal.z * d.z;
        // Mirrors the flight vector in the surface, which needs a unit normal: d (0, 0, 10)
        // against normal (0, 0, -1) gives nd -10 and a velocity of (0, 0, -10).
        const CVector velocity = d - normal * (2.0f * nd);
        stake.body.setup(centre, angles, boxSize(boundModel(gStakeModel)), 2.0f);
        // Two statements fix the order of the random draws; as constructor arguments their order
        // would be unspecified.
        const float r1 = randomFloat(-3 * kPi, 3 * kPi);
        const float r2 = randomFloat(-3 * kPi, 3 * kPi);
        const CVector spin(r1, r2, 0);
        stake.body.setVelocities(&velocity, &spin);
    } else {
        gFireSound.playAtDelayed("a-wood?.wav", centre, 0.23f);
        // A stuck stake skips setup() and gets its pose directly. Angles and matrix must agree,
        // and active 0 keeps process() from stepping it.
        stake.body.position = centre;
        stake.body.angles = angles;
        stake.body.orientation = m;
        stake.body.active = 0;
    }
}

void CStake::process() {
    if (body.active) body.step(gGameState->frameTime);
}

void CStake::render() {
    CKeyFramedModel* model = boundModel(gStakeModel);
    if (!model) return;
    const float offset[3] = {body.position.x, body.position.y, body.position.z};
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gRenderer->pushTransform(body.angles.x, body.angles.y, body.angles.z, offset);
    // Tested after the push because the box is in the model's own space. The pop below runs
    // whether or not the stake is drawn.
    if (model->boundingBox.isVisible(false)) {
        gFireWorld.setLightingFrame(body.position, body.angles);
        fireDrawInstance(gStakeModel, 0.0f, -1);
    }
    gRenderer->popTransform();
}

void spawnToss(const CVector& point, const CVector& angles, const CVector& velocity, float fuse,
               SfxHandle sound) {
    // create() reads a fuse of 0 or less as 5 seconds, so a spent fuse is raised to a tiny
    // positive one and goes off almost at once.
    if (fuse < 0.0001f) fuse = 0.0001f;
    CToss& toss = gTossPool.take();
    toss.stopSound(); // a restarted slot lets go of the old toss's voice
    toss.create(0, point, angles, velocity, fuse);
    // create() zeroes the handle, so the old voice is stopped before it and the new one is stored
    // after it.
    toss.sound = sound;
    gFireSound.follow(sound, &toss.body.position.x, &toss.body.velocity.x);
}

void CToss::create(int tossType, const CVector& point, const CVector& angles, const CVector& velocity,
                   float fuseTime) {
    type = tossType;
    fuse = fuseTime;
    sound = 0;
    if (type != 0) FATAL("CToss::create - invalid toss type.");
    if (fuse <= 0.0f) fuse = 5.0f;
    model.setModelName("dynamitestick.kfm");
    model.preCache();
    body.setup(point, angles, boxSize(model.getModelPtr()), 1.0f);
    const CVector spin(3 * kPi, 0, 0);
    body.setVelocities(&velocity, &spin);
}

void CToss::stopSound() {
    if (sound) gFireSound.kill(sound);
    sound = 0;
}

// The frame that uses up the fuse does not move the body: the explosion goes off where the last
// step left it. From then on the first test keeps the slot idle.
void CToss::process() {
    if (fuse <= 0.0f) return;
    fuse -= gGameState->frameTime;
    if (fuse > 0.0f) {
        body.simulate(gGameState->frameTime);
        if (type == 0) {
            const CVector tip(0, 0, model.getModelPtr()->boundingBox.max.z);
            const CVector at = body.position + body.orientation.transform(tip);
            spawnSpark(at, nullptr, 0x20000, 0x10000, 0, 0xFFFF);
        }
    } else {
        createExplosion(body.position, 16.0f, 100.0f, 4.0f);
        stopSound();
    }
}

void CToss::render() {
    if (fuse <= 0.0f) return;
    const float offset[3] = {body.position.x, body.position.y, body.position.z};
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gRenderer->pushTransform(body.angles.x, body.angles.y, body.angles.z, offset);
    fireDrawInstance(model, 0.0f, -1);
    gRenderer->popTransform();
}

void createExplosion(const CVector& point, float size, float damage, float craterRadius) {
    CExplosion& blast = gExplosionPool.take();
    blast.position = point;
    blast.timeLeft = 1.0f;
    blast.size = size;
    gFireWorld.shakeScreen(200.0f, 0.0f, 0.0f, 2.0f);
    blast.mirrored = randomChance(0.5f) ? 1 : 0;
    blast.damage = damage;
    for (int i = 0; i < 10; ++i) {
        // Elevation is 45 to 90 degrees and heading a full circle, at speed 30. An elevation of 45
        // degrees throws a rock about 21.2 up and 21.2 outwards.
        const float e = randomFloat(kPi / 4, kPi / 2);
        const float h = randomFloat(0.0f, 2 * kPi);
        const CVector velocity =
            CVector(std::cos(h) * std::cos(e), std::sin(e), std::sin(h) * std::cos(e)) * 30.0f;
        spawnRock(point + CVector(0, 1, 0), &velocity, boundModel(gDebrisModels[i % 5]));
    }
    gFireSound.playAt(&gFire, "xplode?.wav @ 6.0", point);
    spawnCrater(point, craterRadius);
}

void CExplosion::process() {
    if (timeLeft <= 0.0f) return;
    timeLeft -= gGameState->frameTime;
    // render() tests for exactly 0, so an overshoot must not leave a negative time behind.
    if (timeLeft < 0.0f) timeLeft = 0.0f;
}

void CExplosion::render() {
    if (timeLeft == 0.0f) return;
    // The second of life is spread over 27 frames: timeLeft 1 shows frame 0, 0.5 shows 13, and the
    // clamp holds the last at 26.
    int frame = static_cast<int>((1.0f - timeLeft) * 27.0f);
    frame = frame < 0 ? 0 : frame > 26 ? 26 : frame;
    // The blast's position is off the middle of the picture: size 16 gives left -6 and right 9
    // after truncation, top 8.9375 and bottom -7.0625. Mirroring negates both sides, so the
    // picture flips about that position.
    float left = std::trunc(-size * 108.0f / 256.0f), right = std::trunc(size * 148.0f / 256.0f);
    if (mirrored) left = -left, right = -right;
    const float top = size * 143.0f / 256.0f, bottom = -size * 113.0f / 256.0f;
    int32_t angles[3];
    gRenderer->getCameraAnglesFixed(angles);
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    gRenderer->pushTransformFixed(angles, nullptr);
    fireObjectPoint(0, left, top, 0.0f);
    fireObjectPoint(1, right, top, 0.0f);
    fireObjectPoint(2, right, bottom, 0.0f);
    fireObjectPoint(3, left, bottom, 0.0f);
    gRenderer->popTransform();
    fireTexel(0, 2 << 16, 2 << 16), fireTexel(1, 254 << 16, 2 << 16);
    fireTexel(2, 254 << 16, 254 << 16), fireTexel(3, 2 << 16, 254 << 16);
    for (int k = 0; k < 4; ++k)
        gRenderVertices[k].fog = 0x8000;
    fireQuadRecord(4);
    gFireRender.selectTexture(&gExplosionTextures[2 * frame]);
    gFireRender.setAdditive(1);
    gFireRender.submit(kFireTextured, &gFire.quad.head);
    gFireRender.setAdditive(0);
}

// The first blast in pool order that reaches the point answers; overlapping blasts do not add up.
// The push has length 40 and the damage is the full amount at any distance. With size 16 and
// radius 1, a distance under 9 is a hit.
int CFire::testExplosionHit(const CVector& point, float radius, CVector* push, float* damage) {
    for (const CExplosion& blast : gExplosionPool.records) {
        if (blast.timeLeft <= 0.5f) continue;
        const CVector d = point - blast.position;
        const float distance = d.length();
        if (!(distance < blast.size / 2.0f + radius)) continue;
        // A point at the very centre has no direction of its own: it is thrown straight up.
        if (push) *push = distance > 0.0f ? d * (40.0f / distance) : CVector(0, 40, 0);
        if (damage) *damage = blast.damage;
        return 1;
    }
    return 0;
}

void spawnCrater(const CVector& point, float radius) {
    gCraterPool.take().start(point, radius);
}

void CCrater::start(const CVector& point, float radius) {
    centre = point;
    active = 1;
    pending = 0;
    smokeTimeLeft = 0.1f;
    // Must come before the smoke points and corners, which take their height from the settled
    // centre.
    centre.y = floorUnder(point);
    for (CVector& smoke : smokePoints) {
        const float a = randomFloat(-radius, radius);
        const float b = randomFloat(-radius, radius);
        smoke = CVector(centre.x + a * 0.5f, centre.y, centre.z + b * 0.5f);
    }
    const float dx[4] = {-radius, radius, radius, -radius}, dz[4] = {-radius, -radius, radius, radius};
    for (int k = 0; k < 4; ++k) {
        CVector corner(centre.x + dx[k], point.y, centre.z + dz[k]);
        corner.y = floorUnder(corner) + 0.15f;
        // A corner over a ledge or step would stretch the decal: with the centre at 0 and a corner
        // at 3.15, the corner drops back to 0.
        if (std::fabs(corner.y - centre.y) > 1.0f) corner.y = centre.y;
        corners[k] = corner;
    }
}

void CCrater::process() {
    if (smokeTimeLeft > 0.0f) {
        smokeTimeLeft -= gGameState->frameTime;
        if (smokeTimeLeft <= 0.0f) {
            smokeTimeLeft = 0.0f;
            // Raised once, when the 0.1 second delay runs out; the outer test then stays false, so
            // a cleared flag is not set again.
            pending = 1;
        }
    }
    smokeTimer += gGameState->frameTime;
    if (smokeTimer > 0.2f) {
        // Subtracting keeps the remainder, so 0.25 leaves 0.05 for the next round. One call puffs
        // at most once per point.
        smokeTimer -= 0.2f;
        const CVector drift(0, 1, 0);
        for (const CVector& smoke : smokePoints)
            spawnSmoke(smoke, 1.0f, &drift, 0xFFFF);
    }
}

void CCrater::render() {
    if (!active) return;
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {248, 248, 8, 8};
    for (int k = 0; k < 4; ++k) {
        fireObjectPoint(k, corners[k].x, corners[k].y, corners[k].z);
        fireTexel(k, kU[k] << 16, kV[k] << 16);
    }
    fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    gFireRender.selectTexture(&gBlastTexture);
    gFireRender.setShade(0xFFFF);
    // The corners may lie at different floor heights, so the decal goes out as two triangles; the
    // second reuses the record with its last two indices changed to 2 and 3.
    fireQuadRecord(3);
    gFireRender.submit(kFireTranslucent, &gFire.quad.head);
    gFire.quad.index[1] = 2;
    gFire.quad.index[2] = 3;
    gFireRender.submit(kFireTranslucent, &gFire.quad.head);
}
