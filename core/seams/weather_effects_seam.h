// Seam: the particle effects the weather starts (rain splashes, lightning bolts), built with the effects
// pools. Until then each call only notes itself once with a "[seam]" line.
#pragma once

#include "core/math/vector.h"

// spawnRainDrop: one rain splash particle at the point.
void seamSpawnRainDrop(const CVector& point);
// spawnLightningBolt: a bolt striking at the point, `length` world units long.
void seamSpawnLightningBolt(const CVector& point, float length);
