// Stand-in for the way points' debug line drawing and the game's debug display switch that turns it on.
#pragma once

#include "core/math/vector.h"

// The game's way-point debug display switch (off until the debug state exists).
extern int gWayPointLinesOn;
// One debug line in world space; does nothing until the renderer's line drawing is wired here.
void waypointDrawDebugLine(const CVector& from, const CVector& to);
// How many lines were asked for so far.
int waypointDebugLineCount();
