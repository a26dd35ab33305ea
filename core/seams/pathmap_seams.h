// Stand-in for path maps until the world sets' path maps land: the actor base centres one, and the set's
// volume stamping resets them all.
#pragma once

class CPathMap;
class CVector;

// Centres the map on a point (force: update even when the goal did not move). Does nothing yet.
void pathMapCentre(CPathMap* map, const CVector& point, int force);
// Resets every path map of the global list. No maps exist yet: it only counts the calls.
void resetAllPathMaps();
// How often resetAllPathMaps ran (tests read it).
int pathMapResetCount();
