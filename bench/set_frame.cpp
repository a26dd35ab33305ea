// The set's per-frame and per-view costs at 640 x 480 x 32: one frame of the set (render with its passes
// over a floor grid and a drawn actor, goal 2 ms with a 2000-triangle actor) and a camera change with
// warm caches (the fog cache and PVS already written, goal 30 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/actor/actor.h"
#include "core/camera/camera.h"
#include "core/game/game.h"
#include "core/seams/set_render_seams.h"
#include "core/set/set.h"
#include "core/set/world_grid.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// An actor of no class of its own that draws nothing (the frame's passes around it are measured).
class CBenchActor : public CVantorActor {
  public:
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    int render() override { return 1; }
};

// A set of one camera over a floor of 8 x 1 x 8 cubes, with one actor in view.
struct SBenchSet {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CBenchActor actor;

    SBenchSet() {
        installFileHooks();
        initSinCosTables();
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        tree.write("backdrop/.keep", "");
        CGeometrySoup soup;
        soup.addFloor({0, 1, 0}, {64, 1, 0}, {64, 1, 64});
        soup.addFloor({0, 1, 0}, {64, 1, 64}, {0, 1, 64});
        SGeometryGrid g;
        g.count[0] = 8, g.count[1] = 1, g.count[2] = 8;
        loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g));
        gSet = set.get();
        C3DSCamera& camera = set->cameras[set->cameraCount++];
        std::snprintf(camera.name, sizeof camera.name, "bench");
        camera.position = CVector(32, 8, -16);
        camera.viewMatrix[0] = camera.viewMatrix[4] = camera.viewMatrix[8] = 1.0f;
        camera.enabled = 1;
        camera.useSetEnvironment = 1;
        actor.position = CVector(32, 1, 20);
        actor.updateOrientation();
        actor.drawFirstPass = 1;
        set->setActors.actors[set->setActors.count++] = &actor;
        set->renderedActors.actors[set->renderedActors.count++] = &actor;
        gGame.frameTime = 1.0f / 60.0f;
        gGame.shadowFlag = 0;
        set->initScene();
        set->setCameraView(0); // writes the fog cache and captures the PVS
    }
    ~SBenchSet() {
        set->releaseScene();
        gWorldGrid.clear();
    }
};

void setFrame(benchmark::State& state) {
    SBenchSet bench;
    for (auto _ : state) {
        bench.actor.position.x += 0.001f; // moved: drawn every frame
        bench.set->render();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(setFrame)->Unit(benchmark::kMillisecond);

void warmCameraChange(benchmark::State& state) {
    SBenchSet bench;
    for (auto _ : state) {
        bench.set->setCameraView(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(warmCameraChange)->Unit(benchmark::kMillisecond);

} // namespace
