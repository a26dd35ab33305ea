// Shadow-map light costs: a keep pass of a 2,000-triangle actor into a 256 x 256 map (goal 0.4 ms), the
// repair of 64 dirty rectangles beside a memcpy of their bytes (goal 1.5 x), and the flashlight's cone
// rasterised over a quarter of the light grid (goal 0.5 ms).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/camera/camera.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"

namespace {

constexpr int kActorTriangles = 2000;

struct STri {
    SPolyPrefix prefix;
    int32_t index[3];
};

// A lumpy sphere of 1,000 quads (2,000 triangles) 10 units in front of the light, radius 1.5 units.
void buildActor(std::vector<STri>& tris, std::vector<std::array<int32_t, 3>>& points) {
    constexpr int kRings = 25, kSegments = 40;
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const double lat = M_PI * r / kRings - M_PI / 2, lon = 2 * M_PI * s / kSegments;
            const double radius = 1.5 * (1.0 + 0.1 * std::sin(5 * lon) * std::cos(3 * lat));
            points.push_back({static_cast<int32_t>(256 * radius * std::cos(lat) * std::cos(lon)),
                              static_cast<int32_t>(256 * radius * std::cos(lat) * std::sin(lon)),
                              static_cast<int32_t>(256 * (10 + radius * std::sin(lat)))});
        }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const int a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
            tris.push_back({{0, 3, {0, 0, 0}, 0}, {a, b, b + kSegments}});
            tris.push_back({{0, 3, {0, 0, 0}, 0}, {a, b + kSegments, a + kSegments}});
        }
}

void keepPassOfAnActor(benchmark::State& state) {
    initSinCosTables();
    CRasterTarget target(640, 480, 32);
    CVantorLight light(256, 256);
    light.fieldOfView = 30.0f;
    light.init();
    light.allocMasterZBuffer();
    std::vector<STri> tris;
    std::vector<std::array<int32_t, 3>> points;
    buildActor(tris, points);
    for (auto _ : state) {
        light.beginScene(1);
        gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
        gRenderer->setClipping(0);
        gRenderer->setScreenSpaceCulling(1);
        for (size_t i = 0; i < points.size(); ++i)
            transformObjectPoint(&gRenderVertices[i], points[i].data());
        for (const STri& t : tris)
            gRenderer->flatPoly(reinterpret_cast<const SPolyRecord*>(&t));
        gRenderer->setScreenSpaceCulling(0);
        light.endScene();
        light.blitZBuffer();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = kActorTriangles;
    resetRestoreMemory();
}
BENCHMARK(keepPassOfAnActor)->Unit(benchmark::kMicrosecond);

// 64 rectangles of 24 x 20 texels spread over the map, some overlapping.
void repairRectangles(benchmark::State& state) {
    CVantorLight light(256, 256);
    light.init();
    light.allocMasterZBuffer();
    light.collecting = 1;
    for (auto _ : state) {
        light.dirtyCount = 64;
        for (int i = 0; i < 64; ++i) {
            const int x = (i * 37) % 232, y = (i * 53) % 236;
            light.dirty[i] = {x, x + 23, y, y + 19};
        }
        light.blitZBuffer();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 24 * 20 * 2);
    resetRestoreMemory();
}
BENCHMARK(repairRectangles)->Unit(benchmark::kMicrosecond);

void memcpyOfTheRectangles(benchmark::State& state) {
    std::vector<uint16_t> from(256 * 256, 7), to(256 * 256);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            const int x = (i * 37) % 232, y = (i * 53) % 236;
            for (int r = y; r < y + 20; ++r)
                std::memcpy(&to[r * 256 + x], &from[r * 256 + x], 24 * 2);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 24 * 20 * 2);
}
BENCHMARK(memcpyOfTheRectangles)->Unit(benchmark::kMicrosecond);

// The flashlight from beside the camera, its cone crossing about a quarter of the 320 x 240 grid.
void flashlightCone(benchmark::State& state) {
    initSinCosTables();
    CRasterTarget target(640, 480, 32);
    CVantorCamera camera;
    camera.init(480);
    camera.beginScene(0);
    gRenderer->setClipping(1);
    CVantorLight flashlight(256, 256);
    flashlight.init();
    flashlight.fieldOfView = 32.0f;
    flashlight.farDistance = 6.5f;
    flashlight.position = {-4.0f, 0.0f, 10.0f};
    flashlight.orientation.fromEulerAngles({0.0f, 1.2f, 0.0f});
    int covered = 0;
    for (auto _ : state) {
        for (int r = 0; r < kGridRows; ++r) {
            gLightCells.spanStart[r] = 320;
            gLightCells.spanEnd[r] = 0;
        }
        flashlight.rasterizeVolume();
        benchmark::ClobberMemory();
    }
    for (int r = 0; r < kGridRows; ++r)
        if (gLightCells.spanEnd[r] >= gLightCells.spanStart[r])
            covered += gLightCells.spanEnd[r] - gLightCells.spanStart[r] + 1;
    state.counters["grid_fraction"] = covered / (320.0 * 240.0);
    camera.endScene(1);
}
BENCHMARK(flashlightCone)->Unit(benchmark::kMicrosecond);

} // namespace
