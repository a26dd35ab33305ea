/*
 * Keeps the water values in one global, read afresh on each call, so a changed level applies at
 * once.
 */
#include "core/seams/water_seams.h"

SWaterSeam gWaterSeam;

float waterLevel() {
    return gWaterSeam.level;
}
