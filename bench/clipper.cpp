// Polygons per second through the point projection and the frustum clipper.
#include "engine/fixed/clipper.h"
#include "engine/fixed/fixed_view.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Random triangles around the view at depth 10 units: roughly half of them cross a side plane.
struct Scene {
    static constexpr int kTriangles = 1024;
    SRenderVertex table[kTriangles * 3];
    int32_t points[kTriangles * 3][3];
    // The fixed seed gives both benchmarks the same points, although each function holds a static
    // Scene of its own.
    Scene() {
        initSinCosTables();
        setCameraAngles(0x0400, 0x1000, 0);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int32_t> side(-4000, 4000), depth(1000, 5000);
        for (auto& p : points)
            p[0] = side(rng), p[1] = side(rng), p[2] = depth(rng);
    }
};

// One iteration transforms and projects all 3072 points. The camera coordinates are written into
// the vertex afresh before each projection, so no pass starts from the last pass's values.
void BM_ProjectPoints(benchmark::State& state) {
    static Scene scene;
    for (auto _ : state) {
        for (int i = 0; i < Scene::kTriangles * 3; ++i) {
            int32_t c[3];
            worldToCamera(scene.points[i], c);
            SRenderVertex& v = scene.table[i];
            v.x = c[0], v.y = c[1], v.z = c[2];
            benchmark::DoNotOptimize(projectCameraVertex(v));
        }
    }
    state.SetItemsProcessed(state.iterations() * Scene::kTriangles); // triangles (three points each)
}
BENCHMARK(BM_ProjectPoints);

// The vertices are transformed and projected once, ahead of the timed loop, so the figure covers
// clipping alone. The benchmark argument, 0 or 1, becomes the shade flag.
void BM_ClipPolygons(benchmark::State& state) {
    static Scene scene;
    static SClippedPolygon out;
    for (int i = 0; i < Scene::kTriangles * 3; ++i) {
        int32_t c[3];
        worldToCamera(scene.points[i], c);
        scene.table[i].x = c[0], scene.table[i].y = c[1], scene.table[i].z = c[2];
        projectCameraVertex(scene.table[i]);
    }
    const bool shade = state.range(0);
    for (auto _ : state) {
        for (int t = 0; t < Scene::kTriangles; ++t) {
            // Triangles share no vertices: triangle t owns slots 3t to 3t + 2, so t = 2 uses 6, 7
            // and 8, and the last, 1023, ends at 3071.
            const int slots[3] = {t * 3, t * 3 + 1, t * 3 + 2};
            benchmark::DoNotOptimize(
                clipPolygonToFrustum(3, slots, scene.table, Scene::kTriangles * 3, shade, out));
        }
    }
    state.SetItemsProcessed(state.iterations() * Scene::kTriangles);
}
BENCHMARK(BM_ClipPolygons)->Arg(0)->Arg(1);

} // namespace
