// The set's frame with its special lights at 640 x 480 x 32 (goal 4 ms): shadows on, a shadowing spot light
// seen from the camera, the flashlight as a moving shadow light, four point lights and a mirror pane in
// view, over a floor grid with one moved actor; each frame refreshes the depth maps and then renders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/bench_floor_set.h"
#include "core/actor/actor.h"
#include "core/camera/camera.h"
#include "core/camera/light_buffer.h"
#include "core/camera/point_light.h"
#include "core/game/game.h"
#include "core/items/glass.h"
#include "core/light/mirror.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/core/set/set_fakes.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

struct SLitSet {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CBenchActor actor;
    CGlass pane;
    SPointLight points[4];

    SLitSet() {
        makeBenchFloorSet(tree, set.get());
        // The shadowing spot light above the floor, seen from the camera.
        C3DSLight& spot = set->lights[set->lightCount++];
        std::snprintf(spot.name, sizeof spot.name, "spot");
        spot.type = 0;
        spot.position = CVector(32, 20, 24);
        spot.angles = CVector(1.4f, 0, 0);
        spot.fieldOfView = 60.0f;
        spot.shadowMapWidth = spot.shadowMapHeight = 256;
        spot.visibleFrom[0] = 1;
        const int32_t box[4] = {0, 319, 0, 239};
        std::memcpy(spot.screenBox[0], box, sizeof box);
        actor.position = CVector(32, 1, 20);
        actor.updateOrientation();
        actor.drawFirstPass = 1;
        set->setActors.actors[set->setActors.count++] = &actor;
        set->renderedActors.actors[set->renderedActors.count++] = &actor;
        // The mirror pane at the far side of the floor.
        pane.position = CVector(32, 1, 40);
        pane.glassSize = CVector(16, 8, 0.1f);
        pane.mirrorFlag = 1;
        pane.mirror.setCorners({24, 1, 40}, {24, 9, 40}, {40, 9, 40}, {40, 1, 40});
        set->setActors.actors[set->setActors.count++] = &pane;
        gFlashlightLight.init();
        std::snprintf(gFlashlightLight.name, sizeof gFlashlightLight.name, "Flashlight");
        gFlashlightLight.fieldOfView = 32.0f;
        gFlashlightLight.position = CVector(30, 4, 4);
        gFlashlightLight.orientation.fromEulerAngles(CVector(0.4f, 0.1f, 0));
        for (int i = 0; i < 4; ++i) {
            points[i].setPosition(CVector(12.0f + 12.0f * i, 3, 16));
            points[i].intensityByte = 200;
            points[i].setRadius(8.0f);
        }
        gGame.frameTime = 1.0f / 60.0f;
        gGame.shadowFlag = 1;
        set->initScene();
        set->setCameraView(0);
    }
    ~SLitSet() {
        set->releaseScene();
        gWorldGrid.clear();
        gFlashlightLight.freeBuffers();
        gGame.shadowFlag = 0;
    }
    // One frame: the lights the actors would register, the depth maps, then the render.
    void frame() {
        gSetLights.clearFrameLights();
        set->addDynamicLight(&gFlashlightLight);
        for (SPointLight& p : points)
            set->addPointLight(&p);
        actor.position.x += 0.001f; // moved: drawn every frame
        set->renderStaticLights();
        set->render();
    }
};

void litSetFrame(benchmark::State& state) {
    SLitSet bench;
    bench.frame();
    benchmark::DoNotOptimize(bench.set->mirrorCount);
    for (auto _ : state) {
        bench.frame();
        benchmark::ClobberMemory();
    }
    state.counters["mirrors"] = bench.set->mirrorCount;
    state.counters["spots"] = gSetLights.staticCount;
}
BENCHMARK(litSetFrame)->Unit(benchmark::kMillisecond);

} // namespace
