// Seam: shadow-map light masks, filter texels, light volumes and point lights are built with their own
// subsystems. Until then the backdrop lights reach them through these stand-ins.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CVantorLight;
class CVantorCamera;
struct SFixedPoint;

// A point light as the backdrop light buffer reads it.
struct SPointLight {
    CVector position{0.0f, 0.0f, 0.0f}; // world units
    int32_t kind = 0;                   // 0 plain, 2 cached with shadow rays
    int32_t radius = 0;                 // fixed units
    int64_t radiusSquared = 0;          // fixed units squared
    int32_t intensity = 0x10000;        // 16.16
    int32_t intensityStep = 0;          // 16.16, the uncached add's scale
};

// The light's depth-map entry for a projected point (16.16 map coordinates), marking the texel in the
// light's mask; null outside the map. Stand-in: the entry at (sx >> 16, sy >> 16), no mask.
uint16_t* lightMarkTexel(CVantorLight* light, const SFixedPoint& projected, int column, int row);
void lightClearMask(CVantorLight* light);
// Rasterises the light's cone into the camera's light spans. Stand-in: every cell, as from inside.
void lightRasterizeVolume(CVantorLight* light, CVantorCamera* camera);
// Rasterises the point light's sphere into the light spans. Stand-in: each grid row the projected
// bounding square covers gets the square's columns, with volume values that are always in front.
void pointLightRasterizeVolume(SPointLight* light, CVantorCamera* camera);
// The light's filter texel at an index. Stand-in without texels: 63 (full light).
uint8_t lightFilterTexel(const CVantorLight* light, int index);
