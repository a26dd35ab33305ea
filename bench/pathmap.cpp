// Path maps: a flood and trace over the whole 100 x 100 square from a cold floor cache (goal: under 1 ms),
// and a repeated question (goal: under 100 ns).
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "tests/fixtures/geometry_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A flat floor of 104 x 104 sub-cells at height 2 with a wall along z = 45 open only at its west end, so
// the straight and L-shaped walks fail and the flood fills most of the square.
void loadWalledField() {
    constexpr int cubes = 13, layers = 2;
    CGeometrySoup soup;
    for (int cx = 0; cx < cubes; ++cx)
        for (int cy = 0; cy < layers; ++cy)
            for (int cz = 0; cz < cubes; ++cz) {
                const float x = cx * 8.0f + 1, y = cy * 8.0f + 1, z = cz * 8.0f + 1;
                soup.addFloor({x, y, z}, {x, y, z + 1}, {x + 1, y, z});
            }
    SGeometryGrid grid;
    grid.count[0] = grid.count[2] = cubes;
    grid.count[1] = layers;
    SGeometryLayout layout = layoutGeometry(soup.triangles, grid);
    for (SWrittenCube& cube : layout.cubes)
        std::memset(cube.mask, 0, sizeof cube.mask);
    for (int x = 0; x < cubes * 8; ++x)
        for (int z = 0; z < cubes * 8; ++z) {
            const int height = (z == 45 && x > 3) ? 12 : 2;
            for (int y = 0; y <= height; ++y) {
                SWrittenCube& cube = layout.cubes[((x / 8) * layers + y / 8) * cubes + z / 8];
                cube.mask[(z & 7) * 8 + (y & 7)] |= uint8_t(1u << (x & 7));
            }
        }
    std::vector<uint8_t> bytes = geometryBytes(layout);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    std::string error;
    gWorldGrid.loadBinaryChecked(file, static_cast<int64_t>(bytes.size()), &error);
    std::fclose(file);
}

void floodAndTraceFromCold(benchmark::State& state) {
    loadWalledField();
    auto map = std::make_unique<CPathMap>();
    const CVector goal(52.5f, 3.5f, 52.5f), query(80.5f, 3.5f, 30.5f);
    map->setGoal(goal, 1);
    CVector angles;
    for (auto _ : state) {
        map->reset(); // cold floor cache, new question
        benchmark::DoNotOptimize(map->findDirection(query, &angles, 0));
    }
    if (map->lastResult != 1) state.SkipWithError("no way found");
}
BENCHMARK(floodAndTraceFromCold)->Unit(benchmark::kMicrosecond);

void repeatedQuestion(benchmark::State& state) {
    loadWalledField();
    auto map = std::make_unique<CPathMap>();
    map->setGoal(CVector(52.5f, 3.5f, 52.5f), 1);
    const CVector query(80.5f, 3.5f, 30.5f);
    CVector angles;
    map->findDirection(query, &angles, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(map->findDirection(query, &angles, 0));
}
BENCHMARK(repeatedQuestion);

} // namespace
