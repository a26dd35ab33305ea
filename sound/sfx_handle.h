// The handle of a playing sound, kept apart so that headers naming it need not include the sound core.
#pragma once

// A playing sound: voice slot in the low 6 bits, the voice's generation above; 0 names no sound.
using SfxHandle = int;
