// Shadow-map light costs: a keep pass of a 2,000-triangle actor into a 256 x 256 map (goal 0.4 ms), the
// repair of 64 dirty rectangles against a memcpy of their bytes (goal 1.5 x, the "ratio" counter), and the
// flashlight's cone rasterised over a quarter of the light grid (goal 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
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
void setDirtyRectangles(CVantorLight& light) {
    light.dirtyCount = 64;
    for (int i = 0; i < 64; ++i) {
        const int x = (i * 37) % 232, y = (i * 53) % 236;
        light.dirty[i] = {x, x + 23, y, y + 19};
    }
}

// The same rectangles' rows copied one memcpy each, master map to working map, as a plain loop over the
// dirty list would (the widths come from the list, so each row is a real memcpy call).
void memcpyTheRectangles(const CVantorLight& light) {
    for (int i = 0; i < 64; ++i) {
        const SDirtyRect& r = light.dirty[i];
        const size_t bytes = static_cast<size_t>(r.x1 - r.x0 + 1) * 2;
        for (int y = r.y0; y <= r.y1; ++y)
            std::memcpy(light.depthMap + y * light.mapWidth + r.x0,
                        light.masterMap + y * light.mapWidth + r.x0, bytes);
    }
}

// The repair against the memcpy, timed in pairs on the same maps and the same rectangle list, the order
// flipped every pair: both sides see the same caches and the same load of the machine, which two
// benchmarks run one after the other do not (their ratio swung from 1.16 to 1.8 on a busy machine). The
// ratio reported is the median of the pairs' ratios; the times are the medians of each side.
void repairRectangles(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CVantorLight light(256, 256);
    light.init();
    light.allocMasterZBuffer();
    light.collecting = 1;
    for (int i = 0; i < 256 * 256; ++i)
        light.masterMap[i] = static_cast<uint16_t>(i * 7);
    constexpr int kRepeats = 16; // each timing covers 16 runs, well above the clock's resolution
    std::vector<double> repairs, copies, ratios;
    bool repairFirst = true;
    for (auto _ : state) {
        double repair = 0, copy = 0;
        for (int side = 0; side < 2; ++side) {
            const bool timeRepair = (side == 0) == repairFirst;
            const auto start = Clock::now();
            for (int k = 0; k < kRepeats; ++k) {
                setDirtyRectangles(light);
                if (timeRepair)
                    light.blitZBuffer();
                else
                    memcpyTheRectangles(light);
                benchmark::ClobberMemory();
            }
            (timeRepair ? repair : copy) =
                std::chrono::duration<double>(Clock::now() - start).count() / kRepeats;
        }
        repairFirst = !repairFirst;
        repairs.push_back(repair);
        copies.push_back(copy);
        ratios.push_back(repair / copy);
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["repair_us"] = median(repairs) * 1e6;
    state.counters["memcpy_us"] = median(copies) * 1e6;
    state.counters["ratio"] = median(ratios); // goal <= 1.5
    resetRestoreMemory();
}
BENCHMARK(repairRectangles)->Unit(benchmark::kMicrosecond);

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
