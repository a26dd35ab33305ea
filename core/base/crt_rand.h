// The C library generator of the original platform, used wherever the game says `rand`/`srand`:
// results 0..32767 from state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
#pragma once

#include <cstdint>

constexpr int kCrtRandMax = 32767;

// Main thread only (one global state, as the C library's).
int crtRand();
void crtSrand(uint32_t seed);
