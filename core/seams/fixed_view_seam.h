// Seam: the fixed-point view state of the 3D layer (eye position, eye in the current object and the
// view rotation), which does not exist yet. The point transforms read these globals; the issue that
// builds the view state moves them into its own module.
#pragma once

#include <cstdint>

extern int32_t gEyePosition[3]; // world units x 256
extern int32_t gEyeInObject[3]; // eye minus the current object's origin, world units x 256
extern int32_t gViewRotation[9]; // 16.16 entries m0..m8 in storage order
