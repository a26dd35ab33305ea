// The game's clock: ticks of 1/1179648 s (65536 ticks per 1/18 s) in a wrapping 32-bit count.
#pragma once

#include <cstdint>

constexpr uint32_t kTicksPerSecond = 65536u * 18u;

// Starts the clock at 0. Without the high-resolution counter it runs on the millisecond clock and
// asks for 1 ms resolution; a refusal shows "Unable to set timer" (Cancel sets gQuitRequested).
void initTimer();
void closeTimer();
// Ticks since initTimer, modulo 2^32; take only differences. Main thread only.
uint32_t readTimer();
