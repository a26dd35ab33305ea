// Seam: the set camera's fog is built with the cameras. Until then fog is off.
#pragma once

#include "core/math/vector.h"

bool cameraFogEnabled();
// Makes the fog at the point the renderer's current fog and returns the fog factor it leaves
// (0 to 65535 and above). Stand-in: 0.
int cameraSetObjectFog(const CVector& worldPoint, const CVector& cameraPoint);
// Leaves the renderer's fog factor at 0 (no fog for the next object).
void cameraClearObjectFog();
