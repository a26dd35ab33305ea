// Scripted runs: a fixed frame step on the manual clock and a schedule of input events tied to
// presented-frame numbers. The headless backend, and the window's when MORVALE_INPUT names a script, set
// both up from MORVALE_FIXED_STEP and MORVALE_INPUT when they start; tests call the same functions
// in-process.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// From now on the clock is manual and each presented frame steps it by `seconds`; 0 switches the fixed
// step off (the clock stays manual). Main thread only.
void setFixedStep(double seconds);
double fixedStep();

// Replaces the schedule with the script's lines, one event each: "<frame> <command> [arguments]".
// Frame N's events are queued once N frames have been presented since the script was loaded (frame 0:
// before the first).
//   keydown <code> | keyup <code>       key code 0..599 (scan code, +256 for extended keys)
//   char <character>                    a typed character: one byte, or its decimal code 1..255
//   move <x> <y>                        mouse move in frame pixels
//   press|release <left|right|middle> <x> <y>
//   close                               the window is asked to close
//   dump <file>.png                     the frame N presented is written there
//   hold <milliseconds>                 frame N stays on show that long (1..600000) before the game goes
//                                       on; the clock does not move meanwhile
// Empty lines and lines starting with "#" are skipped. On a bad line the schedule is left empty and
// `error` says which line and why.
bool loadInputScript(const std::string& text, std::string& error);
bool loadInputScriptFile(const char* path, std::string& error);
void clearInputScript();
// Events still waiting in the schedule.
int pendingScriptedEvents();
// Whether MORVALE_INPUT named a script that loaded: the window then takes no input of its own.
bool scriptedInput();

namespace detail {
// Called by the headless backend: queues the events now due; after each present, counts the frame,
// writes the dumps of that frame and steps the fixed clock.
void runInputScript();
void afterScriptedPresent(int width, int height, const uint32_t* pixels);
// MORVALE_FIXED_STEP and MORVALE_INPUT, read once when the backend starts; a bad value is reported on
// stderr and ignored. MORVALE_FRAME_LOG names a file that gets a line "<frame> <nanoseconds>" for each
// frame presented, the wall clock's time (for timing runs; the game's clock may be fixed-step).
void setUpScriptedRun();
} // namespace detail

} // namespace platform
