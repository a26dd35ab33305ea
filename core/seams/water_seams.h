// Stand-in for the set's water (gWater) until water lands: the values the set file gives it, and the level
// of the water plane (0 for none) that the collision queries read.
#pragma once

#include <cstdint>

struct SWaterSeam {
    float level = 0.0f;
    float tileSize = 0.0f;
    float waveAmplitude = 0.25f;
    int32_t waterFramePeriod = 8192;
    float waterScrollU = 0.0f, waterScrollV = 0.0f;
    int32_t wavesOn = 0;
};

extern SWaterSeam gWaterSeam;

// The water plane's height; 0 means the set has no water plane.
float waterLevel();
