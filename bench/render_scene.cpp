// One frame of the reference scene at 640 x 480 x 32 on one core: transform, light, select, clip and
// rasterise 2,000 lit, fogged, textured triangles (goal: at most 2 ms a frame). The frame is written
// as render_scene.png in the current folder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/2d/palette.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "platform/png.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

void BM_RenderScene(benchmark::State& state) {
    CRasterTarget target(640, 480, 32);
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    initTexture();
    initSpanKernels();
    loadReferenceSceneTextures();
    setReferenceSceneView();
    const SReferenceScene scene = buildReferenceScene();
    for (auto _ : state) {
        target.fillDepth(0);
        drawReferenceScene(scene);
        benchmark::ClobberMemory();
    }
    std::vector<uint32_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[static_cast<size_t>(y) * 640 + x] = target.pixel(x, y) & 0xFFFFFF;
    platform::writePng("render_scene.png", 640, 480, pixels.data());
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    close3DTextures();
}
BENCHMARK(BM_RenderScene)->Unit(benchmark::kMillisecond);

} // namespace
