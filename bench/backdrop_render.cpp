// The data tools' backdrop writer, per camera (mkdemo's goal: the whole demo tree in 20 s on one core):
// one view of a 4000-triangle outdoor level under a sun, two omni and two spot lights and a sky, rendered
// (static pass, surfaces, materials, shadow rays), and its picture quantised to 256 colours.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "tests/fixtures/backdrop_render.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/median_cut.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Writes the level and its set into the tree and loads it (writing its one backdrop once).
bool loadLevel(const CTempTree& tree) {
    SGeometryGrid grid;
    const CGeometrySoup soup = bigLevel(4000, 7, &grid);
    const std::vector<uint8_t> bytes = geometryBytes(soup.triangles, grid);
    tree.write("data/big.geo", std::string(bytes.begin(), bytes.end()));
    SSetFile set;
    set.geometry = "big.geo";
    set.skyOn = 1;
    set.defaultAmbient = 0.3f;
    set.sunDirection = {-0.5f, -0.8f, -0.3f};
    set.sunIntensity = 0.6f;
    for (int i = 0; i < 4; ++i) {
        SSetFileLight light;
        light.name = "light" + std::to_string(i);
        light.type = i % 2;
        light.position = {40.0f + 50 * i, 10, 60.0f + 30 * i};
        light.angles = {1.2f, 0.3f * i, 0};
        light.fieldOfView = 30;
        light.radius = 40;
        set.lights.push_back(light);
    }
    SSetFileCamera camera;
    camera.name = "view";
    camera.position = {55, 14, 40};
    camera.angles = {0.3f, 1.1f, 0};
    CMatrix m;
    m.fromEulerAngles(camera.angles);
    std::copy(m.m, m.m + 9, camera.rows);
    set.cameras = {camera};
    tree.write("models/big.set", writeSetFile(set));
    return writeSetBackdrops(tree.root(), "big.set");
}

void BM_RenderBackdrop(benchmark::State& state) {
    CTempTree tree(false);
    if (!loadLevel(tree)) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderSetBackdrop(0).colour.data());
}
BENCHMARK(BM_RenderBackdrop)->Unit(benchmark::kMillisecond);

void BM_QuantiseBackdrop(benchmark::State& state) {
    CTempTree tree(false);
    if (!loadLevel(tree)) {
        state.SkipWithError("the level did not load");
        return;
    }
    const std::vector<uint32_t> colour = renderSetBackdrop(0).colour;
    for (auto _ : state)
        benchmark::DoNotOptimize(quantiseMedianCut(colour).indices.data());
}
BENCHMARK(BM_QuantiseBackdrop)->Unit(benchmark::kMillisecond);

} // namespace
