// Stand-in for path maps until the world sets' path maps land: the actor base only centres one.
#pragma once

class CPathMap;
class CVector;

// Centres the map on a point (force: update even when the goal did not move). Does nothing yet.
void pathMapCentre(CPathMap* map, const CVector& point, int force);
