// One frame of the reference scene at 640 x 480 x 32 through the OpenGL renderer plug-in (zand3d.so
// beside this program) on Mesa's llvmpipe with one thread (LP_NUM_THREADS=1 unless the caller sets it),
// from the first polygon to the presented frame (goal: at most 5 ms a frame), beside the same frame in
// the software renderer.
// The plug-in's frame is written as plugin_scene.png in the current folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/2d/palette.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "platform/png.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

int gPresented = 0;

int countPresent(SApiHost*, const void*, int, int, int, int) {
    ++gPresented;
    return 1;
}

void prepareScene() {
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    initTexture();
    initSpanKernels();
    loadReferenceSceneTextures();
    setReferenceSceneView();
}

void BM_PluginScene(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "1", 0);
    CRasterTarget target(640, 480, 32);
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
    useDirect3D = 1;
    gApiHost.present = countPresent;
    if (!loadRendererDLL(nullptr) || !apiSetVideoMode(640, 480, 32)) {
        state.SkipWithError(rendererStatus());
        return;
    }
    prepareScene();
    const SReferenceScene scene = buildReferenceScene();
    for (auto _ : state) {
        apiClear();
        drawReferenceScene(scene);
        apiToggle(1);
    }
    if (apiLockFrame()) {
        std::vector<uint32_t> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * 640], FrameBuffer.rows[y], 640 * 4);
        platform::writePng("plugin_scene.png", 640, 480, pixels.data());
        apiUnlockFrame(1);
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["presented"] = gPresented;
    close3DTextures();
    killRendererDLL();
}
// Wall time, and the CPU time of the whole process (the caller and the renderer's thread), which a
// busy machine inflates less.
BENCHMARK(BM_PluginScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PluginScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SoftwareScene(benchmark::State& state) {
    CRasterTarget target(640, 480, 32);
    prepareScene();
    const SReferenceScene scene = buildReferenceScene();
    for (auto _ : state) {
        target.fillDepth(0);
        target.fillColour(0);
        drawReferenceScene(scene);
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    close3DTextures();
}
BENCHMARK(BM_SoftwareScene)->Unit(benchmark::kMillisecond);

} // namespace
