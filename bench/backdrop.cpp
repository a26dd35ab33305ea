// The set camera's per-frame and per-view costs: renderBackdrop at 640 x 480 x 32 (goal 0.5 ms) beside a
// memcpy of the frame's bytes, a full restoreDirtyRects (goal 1.5 x a memcpy of the depth) beside that
// memcpy, and buildFogCache for one view with sixteen fog frames (goal 1 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/game/game_loop.h"
#include "engine/2d/palette.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Each benchmark repeats one camera call or one plain copy on a frame of 640 x 480. Input for the
// camera goes partly through globals such as gLightCells, gFog and gFogGrid, which are filled
// before the loop and keep their contents afterwards. This function serves renderBackdrop alone;
// the other camera cases do their own set-up. All patterns are computed from the index, so each
// run sees the same data.
void prepareCamera(CVantorCamera& camera) {
    camera.init(480);
    CVantorCamera::setGamma(65536);
    // The product wraps at 32 bits and the mask keeps the low 24: pixel 1 becomes 0x3779B1. The
    // multiplier is odd, so no two pixels of the frame share a colour.
    for (int i = 0; i < 640 * 480; ++i)
        camera.background[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    for (int i = 0; i < kGridCells; ++i) {
        // Light runs from 40 to 89 and fog from 0 to 199: cell 260 gets 50 and 60.
        gLightCells.light[i] = static_cast<uint8_t>(40 + i % 50);
        gFog.current[i] = static_cast<uint8_t>(i % 200);
    }
    gLightCells.edgeCount = 0;
    gFrameTicks = 1092; // 1/60 s
}

void renderBackdrop(benchmark::State& state) {
    CRasterTarget target(640, 480, 32);
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    CVantorCamera camera;
    prepareCamera(camera);
    for (auto _ : state) {
        camera.renderBackdrop();
        benchmark::ClobberMemory();
    }
    // One frame is 1,228,800 bytes, so the count needs 64 bits: 32 signed bits would overflow from
    // 1,748 iterations on.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(renderBackdrop)->Unit(benchmark::kMicrosecond);

void memcpyFrame(benchmark::State& state) {
    // Both vectors are filled here, so their pages have been touched before timing starts.
    std::vector<uint32_t> from(640 * 480, 1), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(memcpyFrame)->Unit(benchmark::kMicrosecond);

void restoreAllDirtyRects(benchmark::State& state) {
    CRasterTarget target(640, 480, 32);
    CVantorCamera camera;
    camera.init(480);
    camera.viewport[2] = 639;
    camera.viewport[3] = 479;
    for (auto _ : state) {
        // Reset on each pass so that rectangles do not pile up from one iteration to the next.
        camera.dirtyCount = 0;
        camera.addDirtyRect(0, 639, 0, 479); // one rectangle over the whole frame, merged per row
        camera.restoreDirtyRects();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(restoreAllDirtyRects)->Unit(benchmark::kMicrosecond);

void buildFogCache(benchmark::State& state) {
    installFileHooks();
    CTempTree tree;
    CRasterTarget target(640, 480, 32);
    CVantorCamera camera;
    camera.init(480);
    std::strcpy(camera.name, "bench");
    for (int i = 0; i < kFogGridCells; ++i)
        gFogGrid.density[i] = static_cast<uint8_t>(i * 97);
    const SFogSettings fog{64, 64, 64, {0.5f, 0.0f, 0.25f}, {6.0f, 0.35f}, 50.0f};
    setFog(fog);
    for (int i = 0; i < kGridCells; ++i) {
        // Depth is in 1/256 units: column 0 gives 2560 / 256 = 10 and column 319 gives 15320 /
        // 256, about 59.8.
        gLightCells.depth[i] = 2560 + (i % 320) * 40; // 10 to 60 world units away
        // Columns lie a quarter unit apart about the middle: column 200 gives 40 * 64 = 2560, or
        // 10 units.
        gLightCells.world[i][0] = (i % 320 - 160) * 64;
        gLightCells.world[i][1] = (i / 320 - 120) * 64;
        gLightCells.world[i][2] = gLightCells.depth[i];
    }
    for (auto _ : state) {
        // Deleted so that no pass can find the file of the one before. The name matches
        // camera.name, and the removal counts in the time.
        std::remove((tree.root() + "/backdrop/bench.fog").c_str());
        camera.buildFogCache();
    }
}
BENCHMARK(buildFogCache)->Unit(benchmark::kMillisecond);

} // namespace
