// Geometry files: the checked reader, then casts, floor probes, sweeps, the sub-cell walk and a stamped
// volume on whatever loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/path/world_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    static uint8_t copy[65536];
    std::memcpy(copy, data, size);
    std::FILE* file = fmemopen(copy, size, "rb");
    if (!file) return 0;
    static CVantorRaytrace grid;
    std::string error;
    const bool loaded = grid.loadBinaryChecked(file, static_cast<int64_t>(size), &error);
    std::fclose(file);
    if (!loaded) {
        if (error.empty() || grid.cubes) std::abort(); // a refusal names its problem and keeps nothing
        return 0;
    }
    // Points spread over the grid's box and a little beyond, from a small generator seeded by the size.
    uint32_t state = static_cast<uint32_t>(size) * 2654435761u;
    const CVector min = grid.getMinCorner();
    const CVector extent(grid.cubeSize.x * grid.countX, grid.cubeSize.y * grid.countY,
                         grid.cubeSize.z * grid.countZ);
    auto unit = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f * 1.2f - 0.1f;
    };
    auto point = [&] {
        return CVector(min.x + extent.x * unit(), min.y + extent.y * unit(), min.z + extent.z * unit());
    };
    for (int i = 0; i < 16; ++i) {
        const CVector a = point(), b = point();
        CVector normal;
        int type = 0;
        const float t = grid.castSegment(a, b, &normal, &type);
        if (!(t == -1.0f || (t >= 0.0f && t <= 1.0f))) std::abort();
        grid.isSegmentBlockedInGrid(a, b);
        grid.clipSegment(a, b);
        grid.isVoxelLineBlockedInGrid(a, b);
        grid.floorHeight(a, &type, &normal);
        grid.floorHeightAround(a, 1.5f, &type, &normal);
        SCylinderSweep sweep;
        initCylinderSweep(&sweep, a.x, a.z, b.x - a.x, b.z - a.z, 1.5f, a.y, a.y + 6.0f);
        grid.sweepCylinderInGrid(&sweep);
        int cell[3];
        grid.worldToSubCell(a, cell);
        grid.findSolidBelow(cell[0], cell[1], cell[2]);
    }
    const CVector at = point(), angles(unit() * 3, unit() * 3, unit() * 3);
    const CVector half = grid.subCellSize * 1.5f;
    grid.blockVolume(at, angles, -half, half);
    grid.unblockVolume(at, angles, -half, half);
    grid.resetVolumes();
    return 0;
}
