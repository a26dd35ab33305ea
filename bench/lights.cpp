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

// The same rows with the width known to the compiler (24 texels), which inlines each copy as a few moves.
void fixedCopiesOfTheRectangles(const CVantorLight& light) {
    for (int i = 0; i < 64; ++i) {
        const SDirtyRect& r = light.dirty[i];
        for (int y = r.y0; y <= r.y1; ++y)
            std::memcpy(light.depthMap + y * light.mapWidth + r.x0,
                        light.masterMap + y * light.mapWidth + r.x0, 24 * 2);
    }
}

// The repair against the copies, timed side by side on the same maps and the same rectangle list, the
// order turned every iteration: each side sees the same caches and the same load of the machine, which two
// benchmarks run one after the other do not (their ratio swung from 1.16 to 1.8 on a busy machine). Each
// side's best time is kept, as load only ever adds to it. "ratio" is the repair's against the fixed-width
// copies (the goal, <= 1.5), "ratio_calls" against the memcpy calls; the time per iteration covers 16 runs
// of each side.
void repairRectangles(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CVantorLight light(256, 256);
    light.init();
    light.allocMasterZBuffer();
    light.collecting = 1;
    for (int i = 0; i < 256 * 256; ++i)
        light.masterMap[i] = static_cast<uint16_t>(i * 7);
    constexpr int kRepeats = 16; // each timing covers 16 runs, well above the clock's resolution
    constexpr int kSides = 3;
    void (*const sides[kSides])(CVantorLight&) = {
        [](CVantorLight& l) { l.blitZBuffer(); },
        [](CVantorLight& l) { memcpyTheRectangles(l); },
        [](CVantorLight& l) { fixedCopiesOfTheRectangles(l); },
    };
    double best[kSides];
    std::fill(std::begin(best), std::end(best), 1e9);
    int first = 0;
    for (auto _ : state) {
        for (int n = 0; n < kSides; ++n) {
            const int side = (first + n) % kSides;
            const auto start = Clock::now();
            for (int k = 0; k < kRepeats; ++k) {
                setDirtyRectangles(light);
                sides[side](light);
                benchmark::ClobberMemory();
            }
            best[side] =
                std::min(best[side], std::chrono::duration<double>(Clock::now() - start).count() / kRepeats);
        }
        first = (first + 1) % kSides;
    }
    state.counters["repair_us"] = best[0] * 1e6;
    state.counters["memcpy_us"] = best[1] * 1e6;
    state.counters["fixed_us"] = best[2] * 1e6;
    state.counters["ratio"] = best[0] / best[2];
    state.counters["ratio_calls"] = best[0] / best[1];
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
