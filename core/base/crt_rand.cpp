/*
 * Keeps one 32-bit state that wraps on overflow, so equal seeds replay equal sequences.
 */
#include "core/base/crt_rand.h"

namespace {
uint32_t gCrtRandState = 1;
}

int crtRand() {
    gCrtRandState = gCrtRandState * 214013u + 2531011u;
    return static_cast<int>((gCrtRandState >> 16) & 0x7FFF);
}

void crtSrand(uint32_t seed) {
    gCrtRandState = seed;
}
