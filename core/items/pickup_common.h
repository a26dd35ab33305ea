// What the small pick-ups share: drawing their model at a frame when its box is visible, the sparkle they
// throw into the global particle system, and the pick-up answer "into a hero's inventory".
#pragma once

#include "core/math/vector.h"

class CKeyFramedModelInstance;
class CVantorActor;

// Pushes the actor's transform, tests the model's box and draws the model at the frame with all parts when
// it shows; answers whether it was visible.
int drawPickUpModel(CVantorActor* actor, CKeyFramedModelInstance& model, float frame);

// A sparkle timer at or below this counts as run out: steps that add up to the period (0.05 s five times)
// leave float dust above 0.
constexpr float kSparkleGrace = 1e-6f;

struct SSparkle {
    float offsetLength;
    float life;
    float size;
    CVector colour;
    CVector acceleration;
};
// One particle into gParticleSystem at the actor's position plus the model box's centre plus a random
// offset of the given length (turned by three random angles in [0, 2pi]); opacity 1 to 0, size to 0.
void emitPickUpSparkle(CVantorActor* actor, CKeyFramedModelInstance& model, const SSparkle& sparkle);

// 2 (into the inventory) for a hero, 0 for anyone else.
int heroPickUpKind(CVantorActor* actor);
