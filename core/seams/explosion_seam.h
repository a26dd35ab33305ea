// Stand-in for the effects' blast test until explosions are built: whether a live explosion's blast
// reaches a point within a radius. Prints a "[seam]" line and answers no blast, unless a test installs
// an answer.
#pragma once

class CVector;

// Tests may set this to answer for the stand-in; null answers 0.
extern int (*gExplosionHitAnswer)(const CVector& point, float radius);

int seamExplosionHit(const CVector& point, float radius);
