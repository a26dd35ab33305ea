/*
 * Adds timed sparks to a platform while its state is 3 or 4.
 */
#include "core/items/mine_car.h"

#include "core/fire/fire.h"

IMPLEMENT_ACTOR_TYPE(CMineCar, CPlatform, 1)

namespace {
constexpr float kSparkInterval = 0.1f;
}

void CMineCar::setup() {
    CPlatform::setup();
    sparkTimer = 0.0f;
}

void CMineCar::process(float dt) {
    CPlatform::process(dt);
    if (state != 3 && state != 4) return;
    sparkTimer -= dt;
    // From a timer at 0, a frame of 0.25 seconds throws three sparks and leaves 0.05.
    while (sparkTimer < 0.0f) {
        sparkTimer += kSparkInterval;
        throwSpark();
    }
}

void CMineCar::throwSpark() {
    spawnSpark(position, nullptr, 0x4000, 0x10000, 0, 0xFFFF);
}
