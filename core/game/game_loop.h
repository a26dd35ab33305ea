// The frame timer's global copy and the step timers of the game loop (core/game_loop/game_loop.cpp); the
// loop itself is CGame::run, doFrame and simulate.
#pragma once

#include "core/base/frame_clock.h"

// Notes the timer; endTiming prints "<label> : <ms> ms" with the elapsed milliseconds divided by the
// frame step in seconds.
void beginTiming();
void endTiming(const char* label);

// The frame step a movie recording forces, in 1/65536 s: 65536 / frames per second x time factor.
int movieFrameTicks(float framesPerSecond, float timeFactor);
