// Smoke puffs, bullet holes and the bullet impact that makes them.
#include "core/actor/actor.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/ground/ground.h"
#include "core/math/random.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdio>

// Runs smoke puffs and bullet holes, and turns a bullet's impact into both, with sparks and a
// ricochet sound. A puff is started from a pool, aged and moved by process, and drawn as a
// billboard whose picture follows its age. A hole on an actor keeps its place and angles in the
// actor's frame, so process and render can carry it along; a hole elsewhere stays in world space.
void CSmokeParticle::start(const CVector& point, float s, const CVector* d, int level) {
    position = point;
    drift = d ? *d : CVector(0, 0, 0);
    age = 0.0f;
    size = s;
    riseFactor = randomFloat(0.95f, 1.05f);
    active = 1;
    shade = level;
}

void CSmokeParticle::process() {
    const float dt = gGameState->frameTime;
    age += dt * 30.0f;
    // Age runs at 30 a second and is also the picture number in render, which accepts 0..39. A
    // puff must therefore be retired here, after about 1.33 seconds, before it is drawn again.
    if (age >= 40.0f) {
        active = 0;
        return;
    }
    // The rise scales with size: a puff of 0.3 climbs about 0.3 units a second.
    position.y += dt * riseFactor * size;
    const float r1 = randomFloat(-1.0f, 1.0f);
    const float r2 = randomFloat(-1.0f, 1.0f);
    position.x += r1 * dt;
    position.z += r2 * dt;
    position += drift * dt;
    position += gFireWorld.trainVelocity() * dt;
}

void CSmokeParticle::render() {
    if (!firePointVisible(position)) return;
    const int frame = static_cast<int>(age);
    if (frame < 0 || frame > 39) FATAL("CSmokeParticle::render - Frame out of range");
    gFireRender.selectTexture(&gSmokeTextures[frame]);
    static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {248, 248, 8, 8};
    fireQuadCorners(position, gFire.billboardAngles, size, size, kU, kV);
    fireLightRun(position, 0, 4);
    const int32_t fog = fireFogAt(position);
    // 64-bit, because 0xFFFF * 0xFFFF does not fit in an int32_t. Full fog brings the shade to 0.
    gFireRender.setShade(static_cast<int32_t>(static_cast<int64_t>(0xFFFF - fog) * shade / 65536));
    gFireRender.submit(kFireTranslucent, &gFire.quad.head);
}

void CBulletHole::start(const CVector& point, const CVector& n, CVantorActor* onActor) {
    // Lifted 0.1 off the surface so that the hole does not lie in the same plane as the wall.
    position = point + n * 0.1f;
    angles = CVector(-std::atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z)), std::atan2(n.x, n.z), 0.0f);
    variant = randomInt(0, 3);
    pending = 1;
    actor = onActor;
    if (actor) {
        CMatrix hole;
        hole.fromEulerAngles(angles);
        // Multiplying by the actor's inverse gives the hole's angles relative to the actor; render
        // pushes the actor's transform first, which turns them back into world angles.
        CMatrix inverseActor = actor->matrix;
        inverseActor.invert();
        localPosition = actor->worldToLocal(position);
        angles = inverseActor.multiply(hole).toEulerAngles();
        localNormal = actor->worldToLocalDir(n);
    }
}

void CBulletHole::process() {
    // The world position is kept current for the lighting in render and for the spacing test in
    // spawnBulletImpact.
    if (actor) position = actor->localToWorld(localPosition);
}

void CBulletHole::render() {
    // The picture holds four holes in 128-texel tiles, picked by the two bits of variant and inset
    // by 8: variant 3 uses 136..248 both ways.
    const int32_t u = (variant & 1) ? 128 : 0, v = (variant & 2) ? 128 : 0;
    const int32_t kU[4] = {u + 8, u + 120, u + 120, u + 8}, kV[4] = {v + 120, v + 120, v + 8, v + 8};
    const float cx[4] = {-0.17f, 0.17f, 0.17f, -0.17f}, cy[4] = {-0.17f, -0.17f, 0.17f, 0.17f};
    if (actor) {
        actor->pushTransform();
        const float offset[3] = {localPosition.x, localPosition.y, localPosition.z};
        gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    } else {
        gRenderer->setObjectPosition(position.x, position.y, position.z);
        gRenderer->pushTransform(angles.x, angles.y, angles.z, nullptr);
    }
    for (int k = 0; k < 4; ++k) {
        const int32_t corner[3] = {static_cast<int32_t>(cx[k] * 256), static_cast<int32_t>(cy[k] * 256), 0};
        SRenderVertex& vertex = gRenderVertices[k];
        transformObjectPoint(&vertex, corner);
        vertex.u = kU[k] << 16;
        vertex.v = kV[k] << 16;
    }
    if (actor) {
        gFireWorld.setLightingFrame(position, CVector(0, 0, 0));
        fireLightRun(position, 0, 4);
    } else {
        fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    }
    gFireRender.submit(kFireTranslucent, &gFire.quad.head);
    gRenderer->popTransform();
    // A hole on an actor pushed two transforms, so it needs this second pop.
    if (actor) gRenderer->popTransform();
}

void spawnSmoke(const CVector& point, float size, const CVector* drift, int shade) {
    gSmokePool.take().start(point, size, drift, shade);
}

void spawnBulletImpact(const CVector& point, const CVector& n, int kind, CVantorActor* actor) {
    // Holes go on near-upright surfaces only: for a unit normal, 0.2 is about 11.5 degrees of
    // tilt.
    if (n.y > -0.2f && n.y < 0.2f && (!actor || actor->acceptsBulletHoles())) {
        bool near = false;
        for (int i = 0; i < gBulletHolePool.count && !near; ++i) {
            const CVector d = gBulletHolePool.records[i].position - point;
            // 0.0578 is 2 * 0.17 * 0.17, the squared distance from a hole's centre to its corner;
            // a hit closer than that to an existing hole adds none.
            near = d.x * d.x + d.y * d.y + d.z * d.z < 0.0578f;
        }
        if (!near) gBulletHolePool.takeCounted().start(point, n, actor);
    }
    // Smoke and sparks are skipped out of view, while the hole above and the sound below do not
    // depend on the camera.
    if (gCurrentCamera && gCurrentCamera->isSphereInFrustum(point, 0.5f)) {
        for (int i = 0; i < 8; ++i)
            spawnSmoke(point, 0.3f, nullptr, 0xFFFF);
        if (kind == 2 || kind == 5 || kind == 8)
            for (int i = 0; i < 8; ++i)
                spawnSpark(point, nullptr, 0x20000, 0x10000, 0, 0xFFFF);
    }
    // About one impact in six goes on to the sound.
    if (!randomChance(0.1667f)) return;
    const char* format = nullptr;
    // Kind 8 borrows the surface word of 2 and kind 4 that of 3; 5 and 7 use their own.
    int wordKind = kind;
    switch (kind) {
    case 2:
    case 8:
        format = "ric-%s!?.wav";
        wordKind = 2;
        break;
    case 3:
    case 4:
        format = "ric-%s.wav";
        wordKind = 3;
        break;
    case 5:
    case 7:
        format = "ric-%s!?.wav";
        break;
    default:
        return;
    }
    char sound[64];
    std::snprintf(sound, sizeof sound, format, footstepSurfaceName(wordKind));
    gFireSound.playAtDelayed(sound, point, 0.17f);
}
