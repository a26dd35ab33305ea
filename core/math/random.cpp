#include "core/math/random.h"

#include "core/base/crt_rand.h"
#include "core/base/game_state.h"

#include <cmath>

uint32_t gRandomSeed = 0;

void setRandomSeed(uint32_t seed) {
    gRandomSeed = seed;
}

uint32_t nextRandom24() {
    gRandomSeed = (gRandomSeed * 3141821u + 1u) & 0xFFFFFFu;
    return gRandomSeed;
}

float randomUnit() {
    if (gGameState->inSimulate) return (float)nextRandom24() * 5.960465188081798e-08f;
    return (float)crtRand() * 3.0518509447574615e-05f;
}

float randomFloat(float lo, float hi) {
    float r = randomUnit();
    return lo + r * (hi - lo);
}

int randomInt(int lo, int hi) {
    float r = randomUnit();
    // Floor rather than truncation: with a range reaching below zero truncation would give 0 a double
    // share and lo almost none; for v >= 0 the two agree. The span is taken in 64 bits so that no
    // range overflows.
    long double v = (long double)r * ((long double)((int64_t)hi - lo) + 0.99999L) + lo;
    v = std::floor(v);
    if (v < lo) return lo;
    if (v > hi) return hi;
    return (int)v;
}

bool randomChance(float p) {
    return randomUnit() < p;
}
