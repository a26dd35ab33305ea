// Laser beams on one core, with the heap allocations of each loop counted (there should be none). Goals
// (release build): traceLaserBeam with two reflecting legs over a 10,000-triangle level at most 20 us;
// 64 straight beams 30 units long, the camera near one axis, drawn at 640 x 480 x 32 in at most 1.5 ms.
#include "bench/allocation_count.h"
#include "core/actor/actor.h"
#include "core/camera/camera.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

namespace {

// A box of half-size 1 that reflects a laser whole.
class CMirror : public CVantorActor {
  public:
    explicit CMirror(const CVector& at) {
        position = at;
        updateOrientation();
    }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    CBoundingBox3D getLocalBox() override { return CBoundingBox3D{{-1, -1, -1}, {1, 1, 1}}; }
    void getParticleResponse(SLaserBeamParams* beam) override {
        beam->passThrough = 0.0f;
        beam->reflection = 1.0f;
        beam->outgoingAngle = beam->incidence;
    }
};

// The 10,000-triangle level with two mirrors facing each other across open space: a beam fired at the
// first comes back off it, crosses to the second and bounces once more (three legs, two reflected).
void BM_TraceTwoReflections(benchmark::State& state) {
    SGeometryGrid g;
    const CGeometrySoup soup = bigLevel(10000, 2024, &g);
    if (!loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g)).empty()) {
        state.SkipWithError("the level does not load");
        return;
    }
    static CMirror front({128, 8, 132}), back({128, 8, 124});
    gSet->setActors.count = 0;
    gSet->setActors.actors[gSet->setActors.count++] = &front;
    gSet->setActors.actors[gSet->setActors.count++] = &back;
    gSet->buildCollisionActorList();
    SLaserBeamParams params;
    initLaserBeamParams(&params);
    params.glowFlag = 1;
    const long before = gAllocations;
    for (auto _ : state) {
        gLaserBeamCount = 0;
        gSet->resetRaytraceState();
        traceLaserBeam({128, 8, 128}, {0, 0, 10}, params, 0);
        benchmark::DoNotOptimize(gLaserBeamCount);
    }
    reportAllocations(state, gAllocations - before, "the beams");
    state.counters["legs"] = gLaserBeamCount;
    gSet->setActors.count = gSet->collisionActors.count = 0;
    gWorldGrid.clear();
}

// 64 beams 30 units long fanned around the view axis, the camera at the origin looking along +z.
void BM_RenderSixtyFourBeams(benchmark::State& state) {
    CTempTree tree;
    writeFireArt(tree.root());
    CRasterTarget target{640, 480, 32};
    initSinCosTables();
    initTexture();
    setReferenceSceneView();
    gFixedView.zoom = 0x10000;
    CVantorCamera camera;
    for (int i = 0; i < 9; ++i)
        camera.view[i] = i % 4 == 0 ? 0x10000 : 0;
    gCurrentCamera = &camera;
    auto lay = [] {
        gLaserBeamCount = 0;
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(i % 8) - 3.5f, y = static_cast<float>(i / 8) - 3.5f;
            addLaserBeam({x, y, 5}, {x * 1.5f, y * 1.5f, 35}, 1.0f, 255, 40, 40, 0.0f);
        }
    };
    lay();
    for (int i = 0; i < gLaserBeamCount; ++i)
        gLaserBeams[i].render(); // the first selection loads the textures
    const long before = gAllocations;
    for (auto _ : state) {
        target.fillDepth(0);
        for (int i = 0; i < gLaserBeamCount; ++i)
            gLaserBeams[i].render();
    }
    reportAllocations(state, gAllocations - before, "the beams");
    gCurrentCamera = nullptr;
    close3DTextures();
}

BENCHMARK(BM_TraceTwoReflections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSixtyFourBeams)->Unit(benchmark::kMillisecond);

} // namespace
