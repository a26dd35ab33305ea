// The frame timer's global copy and the step timers of the game loop (core/game/game_loop.cpp); the
// loop itself is CGame::run, doFrame and simulate.
#pragma once

// The current frame step in 1/65536 s, published by CGame::updateFrameTimer and slamDT.
extern int gFrameTicks;

// Notes the timer; endTiming prints "<label> : <ms> ms" with the elapsed milliseconds divided by the
// frame step in seconds.
void beginTiming();
void endTiming(const char* label);

// The frame step a movie recording forces, in 1/65536 s: 65536 / frames per second x time factor.
int movieFrameTicks(float framesPerSecond, float timeFactor);
