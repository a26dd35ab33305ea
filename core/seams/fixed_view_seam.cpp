/*
 * Starts the view at the origin and unrotated, 0x10000 being 1.0 in 16.16.
 */
#include "core/seams/fixed_view_seam.h"

int32_t gEyePosition[3] = {};
int32_t gEyeInObject[3] = {};
int32_t gViewRotation[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
