/*
 * Counts down a timer in process and emits one particle near the box's centre each time it runs
 * out.
 */
#include "core/items/necklace.h"

#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/particle/simple_particle_system.h"

IMPLEMENT_ACTOR_TYPE(CNecklace, CBoxActor, 1)

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSparkleInterval = 0.1f;
} // namespace

void CNecklace::process(float dt) {
    CBoxActor::process(dt);
    sparkleTimer -= dt;
    if (sparkleTimer > 0.0f) return;
    // The overshoot is dropped, so a frame emits one glint at most, and long frames give fewer a
    // second.
    sparkleTimer = kSparkleInterval;
    const CBoundingBox3D box = getLocalBox();
    const float reach = randomFloat(0.5f, 1.0f);
    const CVector angles{randomFloat(0.0f, 2 * kPi), randomFloat(0.0f, 2 * kPi), randomFloat(0.0f, 2 * kPi)};
    // Turning a unit vector keeps its length, so reach alone sets the distance from the centre.
    const CVector direction = transformPoint(CVector(0, 0, 1), quatToXForm(quatFromAngles(angles)));
    // The global system has no owner: the offset is the glint's world position.
    const CVector at = localToWorld((box.min + box.max) * 0.5f + direction * reach);
    const CVector rise(0.0f, 1.0f, 0.0f);
    gParticleSystem.emit(1.0f, 1.0f, 0.0f, 0.4f, 0.0f, 0.411f, 0.45f, 1.0f, &at, nullptr, &rise, 0);
}
