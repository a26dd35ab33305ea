// Seams of the front end: the calls the menus and the backdrop make into subsystems not built yet. Each
// prints a "[seam]" trace line; the issue that builds the subsystem replaces the call with the real one
// and removes the function here.
//
// Still missing:
//   the set's fog override (on/off with its light direction, the override distance)
#pragma once

// The set's fog override: on with its three values, or off (the values ignored).
void seamSetFogOverride(int on, int a, int b, int c);
void seamSetFogOverrideDistance(int distance);
