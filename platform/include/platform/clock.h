// Time: a high-resolution counter and a millisecond clock, both monotonic. Tests can take the clock over
// and step it by hand.
#pragma once

#include <cstdint>

namespace platform {

// Counts of the high-resolution counter per second; 0 when there is none (test hook below).
int64_t counterFrequency();
int64_t readCounter();
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t millisecondClock();
// Milliseconds since the machine started, wrapping at 2^32: differs from one process start to the
// next, for seeding. Under the manual clock it is millisecondClock, so a test fixes it; a headless run
// (MORVALE_HEADLESS=1) with MORVALE_SEED=<0..4294967295> gets that number.
uint32_t machineMillisecondClock();

// Asks for (and gives back) a 1 ms resolution of the millisecond clock; false when refused.
bool requestClockResolution();
void releaseClockResolution();

// Test hooks. With a manual clock both clocks stand still except when stepped; a sleep (sleepMilliseconds)
// on the thread that took the clock over then steps the clock by its time instead of waiting, so loops
// that wait on the clock move on. Other threads (sound, network) sleep in real time and never move it.
void setManualClock(bool manual);
bool isManualClock();
// True on the thread that last called setManualClock while the manual clock is on.
bool isManualClockOwner();
void stepClock(int64_t nanoseconds);
// Called by stepClock after each step (a present's or a sleep's, on the thread that owns the clock): work
// that must keep pace with the program's time rather than the machine's, such as the sound pass. Returns
// the hook it replaces; null clears it.
using ClockStepHook = void (*)();
ClockStepHook setClockStepHook(ClockStepHook hook);
void setCounterAvailable(bool available);
void setClockResolutionRefused(bool refused);

} // namespace platform
