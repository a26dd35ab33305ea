// Seam: the lightning bolts the weather starts, built with the beams-and-blasts effects. Until then each
// call only notes itself once with a "[seam]" line.
#pragma once

#include "core/math/vector.h"

// spawnLightningBolt: a bolt striking at the point, `length` world units long.
void seamSpawnLightningBolt(const CVector& point, float length);
