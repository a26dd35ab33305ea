/*
 * Gives the backdrop lights a depth-map lookup, light volumes and filter values in simplified
 * form. A volume is a column range for each grid row in gLightCells plus a value for each cell.
 * The point light only widens the ranges it finds there, so it adds to spans already present.
 */
#include "core/seams/light_seams.h"

#include "core/camera/light_buffer.h"

#include <cstddef>

uint16_t* lightMarkTexel(CVantorLight* light, const SFixedPoint& p, int, int) {
    // The shift drops the 16.16 fraction and rounds down, so -0.5 becomes -1 and is rejected
    // instead of landing on texel 0.
    const int x = p.x >> 16, y = p.y >> 16;
    if (!light->depthMap || x < 0 || y < 0 || x >= light->mapWidth || y >= light->mapHeight) return nullptr;
    return &light->depthMap[static_cast<std::size_t>(y) * light->mapWidth + x];
}

void lightClearMask(CVantorLight*) {}

void lightRasterizeVolume(CVantorLight*, CVantorCamera*) {
    resetLightSpans();
}

void pointLightRasterizeVolume(SPointLight* light, CVantorCamera* camera) {
    int32_t centre[3];
    light->position.toFixed(centre);
    const SFixedPoint p = camera->projectPoint(centre);
    // Also keeps the division below from meeting a zero depth.
    if (p.z <= 0) return;
    // The sphere's screen radius at its centre's depth, in grid cells.
    const int64_t pixels = static_cast<int64_t>(light->radius) * camera->xScale / p.z >> 16;
    const int level = gCameraGridLevel;
    // The extra cell makes up for rounding down: 20 pixels at level 3 give 20 >> 3 = 2, so 3 cells
    // on each side.
    const int64_t half = (pixels >> level) + 1;
    const int64_t cx = p.x >> (16 + level), cy = p.y >> (16 + level);
    for (int64_t r = cy - half; r <= cy + half; ++r) {
        if (r < 0 || r >= kGridRows || r >= camera->gridHeight) continue;
        const int c0 = static_cast<int>(cx - half < 0 ? 0 : cx - half);
        const int c1 =
            static_cast<int>(cx + half > camera->gridWidth - 1 ? camera->gridWidth - 1 : cx + half);
        if (c0 < gLightCells.spanStart[r]) gLightCells.spanStart[r] = c0;
        if (c1 > gLightCells.spanEnd[r]) gLightCells.spanEnd[r] = c1;
        for (int c = c0; c <= c1; ++c)
            gLightCells.volume[r * 320 + c] = 0xFFFFFFFFu;
    }
}

uint8_t lightFilterTexel(const CVantorLight* light, int index) {
    if (!light->filterTexels) return 63;
    return light->filterTexels[index < 0 ? 0 : index];
}
