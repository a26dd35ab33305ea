/*
 * Shared helpers for small items: one draws a model under its actor's transform, one throws a
 * sparkle around it, and one answers who may take it.
 */
#include "core/items/pickup_common.h"

#include "core/actor/actor.h"
#include "core/character/hero.h"
#include "core/math/matrix.h"
#include "core/math/random.h"
#include "core/model/keyframed_manager.h"
#include "core/particle/simple_particle_system.h"

namespace {
constexpr float kTwoPi = 6.28318530717959f;
} // namespace

int drawPickUpModel(CVantorActor* actor, CKeyFramedModelInstance& model, float frame) {
    actor->pushTransform();
    // The box is in the actor's own space, so the test needs the pushed transform; the pop runs
    // whether or not it shows.
    const int visible = actor->getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(frame, -1);
    actor->popTransform();
    return visible;
}

void emitPickUpSparkle(CVantorActor* actor, CKeyFramedModelInstance& model, const SSparkle& sparkle) {
    const CBoundingBox3D& box = model.getModelPtr()->boundingBox;
    CVector angles;
    angles.x = randomFloat(0.0f, kTwoPi);
    angles.y = randomFloat(0.0f, kTwoPi);
    angles.z = randomFloat(0.0f, kTwoPi);
    CMatrix turn;
    turn.fromEulerAngles(angles);
    // Turning a vector keeps its length, so an offsetLength of 0.5 puts the particle on a sphere
    // of radius 0.5.
    const CVector at = actor->position + (box.min + box.max) * 0.5f +
                       turn.transform(CVector(0.0f, 0.0f, sparkle.offsetLength));
    gParticleSystem.emit(sparkle.life, 1.0f, 0.0f, sparkle.size, 0.0f, sparkle.colour.x, sparkle.colour.y,
                         sparkle.colour.z, &at, nullptr, &sparkle.acceleration, 0);
}

int heroPickUpKind(CVantorActor* actor) {
    return isActorOfTypeHash(actor, CHero::actorType.hash) ? 2 : 0;
}
