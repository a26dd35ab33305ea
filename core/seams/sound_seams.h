// Stand-in for the sound layer's handle type until the sound subsystem lands.
#pragma once

// A playing sound: voice slot in the low 6 bits, a generation count above; 0 when nothing started.
using SfxHandle = int;
