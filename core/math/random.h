// The game's random numbers: a seeded 24-bit generator while the simulation step runs (the game state's
// inSimulate), the C library generator at all other times. Main thread only.
#pragma once

#include <cstdint>

// State of the 24-bit generator; only the low 24 bits are non-zero after the first step.
extern uint32_t gRandomSeed;

void setRandomSeed(uint32_t seed);
// state = (state * 3141821 + 1) & 0xFFFFFF; returns the new state.
uint32_t nextRandom24();

// Each call draws one unit value r in [0, 1] from the generator in use.
float randomUnit();
float randomFloat(float lo, float hi); // lo + r * (hi - lo); hi may be below lo
int randomInt(int lo, int hi);         // an integer in [lo, hi], every value an almost equal share
bool randomChance(float p);            // r < p
