// Flames and panes on one core at 640 x 480 x 32 in the software renderer, with the heap allocations of
// each loop counted (there should be none). Goals (release build): 200 flames' process at most 0.05 ms;
// 100 flames drawn within 1.5 times a plain loop drawing the same quads through gRenderer (the ratio is
// BM_DrawHundredFlames over BM_PlainFlameQuads); a 10 x 10 pane's shatter at most 50 us.
#include "bench/allocation_count.h"
#include "core/base/crt_rand.h"
#include "core/camera/camera.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/game/game.h"
#include "core/items/flame.h"
#include "core/items/glass.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/fire_props_writer.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Everything the loops below share: the art on disk, a 32-bit raster target, a camera and 200
// set-up flames. The art is written first, so it is on disk before the room, the models and the
// flames are loaded.
struct SWorld {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    CVantorCamera camera;
    std::vector<CFlame*> flames;
    SWorld() {
        writeFireArt(tree.root());
        writeFirePropArt(tree.root());
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        // The view is the identity matrix in 16.16 fixed point: entries 0, 4 and 8, the diagonal,
        // get 0x10000 (1.0) and the rest 0.
        for (int i = 0; i < 9; ++i)
            camera.view[i] = i % 4 == 0 ? 0x10000 : 0;
        gCurrentCamera = &camera;
        loadFireRoom();
        gFire.loadModels();
        gGame.slamDT(1.0f / 30.0f);
        // A fixed seed makes whatever the setup draws from this generator the same on every run.
        crtSrand(5);
        // 200 torches 10 to 40 units ahead, the first 100 drawn.
        for (int i = 0; i < 200; ++i) {
            CFlame* f = new CFlame;
            // Depth grows by 0.3 a flame, from 10 at i = 0 to 39.7 at i = 99, then repeats for the
            // second hundred. The sideways offset scales with depth and stays within 0.3 of it: i
            // = 1 has depth 10.3 and x of about -0.83. As 37 and 101 share no factor, the first
            // hundred all get different fractions.
            const float depth = 10.0f + 30.0f * static_cast<float>(i % 100) / 100.0f;
            f->position =
                CVector((static_cast<float>((i * 37) % 101) / 101.0f - 0.5f) * depth * 0.6f, -1.0f, depth);
            f->flameSize = CVector(1.0f, 2.0f, 1.0f);
            f->setup();
            flames.push_back(f);
        }
    }
};

// Built on the first call and never deleted, so gCurrentCamera, which points into it, stays valid
// until the process ends.
SWorld& world() {
    static SWorld* w = new SWorld;
    return *w;
}

void BM_ProcessTwoHundredFlames(benchmark::State& state) {
    SWorld& w = world();
    // Read after world(), so that the allocations of the setup are not counted against the loop.
    const long before = gAllocations;
    for (auto _ : state)
        for (CFlame* f : w.flames)
            f->process(1.0f / 30.0f);
    reportAllocations(state, gAllocations - before, "the props");
}
BENCHMARK(BM_ProcessTwoHundredFlames)->Unit(benchmark::kMicrosecond);

void BM_DrawHundredFlames(benchmark::State& state) {
    SWorld& w = world();
    const long before = gAllocations;
    for (auto _ : state) {
        // The plain loop below clears the depth too, so this cost is on both sides of the ratio.
        w.target.fillDepth(0);
        for (int i = 0; i < 100; ++i)
            w.flames[static_cast<size_t>(i)]->renderSecondPass();
    }
    reportAllocations(state, gAllocations - before, "the props");
}
BENCHMARK(BM_DrawHundredFlames)->Unit(benchmark::kMillisecond);

// The same quads by hand: the camera-turned corners, the frame, white with the fogged alpha, additive.
void BM_PlainFlameQuads(benchmark::State& state) {
    SWorld& w = world();
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        for (int i = 0; i < 100; ++i) {
            const CFlame* f = w.flames[static_cast<size_t>(i)];
            // The mask keeps the frame within 0 to 7: a phase of 9.6 truncates to 9 and picks
            // frame 1.
            CVR::texture(&CFlame::textures[0][static_cast<int>(f->phase) & 7]);
            gRenderer->setAdditive(1);
            gRenderer->setObjectPosition(f->position.x, f->position.y, f->position.z);
            const int32_t angles[3] = {0, 0, 0};
            gRenderer->pushTransformFixed(angles, nullptr);
            // Half the width and the full height of the flameSize set in SWorld, so the quad
            // stands on the flame's position.
            const float x = 0.5f, y = 2.0f;
            const float cx[4] = {x, x, -x, -x}, cy[4] = {0, y, y, 0};
            const int32_t u[4] = {8, 8, 248, 248}, v[4] = {248, 8, 8, 248};
            for (int k = 0; k < 4; ++k) {
                fireObjectPoint(k, cx[k], cy[k], 0.0f);
                // Texels go in as 16.16 fixed point, hence the shift.
                fireTexel(k, u[k] << 16, v[k] << 16);
            }
            gRenderer->popTransform();
            // More fog means less alpha: a fog of 0x4000 leaves 0xBFFF.
            fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF - fireFogAt(f->position));
            fireQuadRecord(4);
            gRenderer->alphaPoly(&gFire.quad.head);
            gRenderer->setAdditive(0);
        }
    }
    reportAllocations(state, gAllocations - before, "the props");
}
BENCHMARK(BM_PlainFlameQuads)->Unit(benchmark::kMillisecond);

void BM_ShatterTenByTenPane(benchmark::State& state) {
    // Called only for its setup; the pane itself is local to this run.
    world();
    CGlass pane;
    pane.glassSize = CVector(10, 10, 0.1f);
    pane.position = CVector(0, 0, 20);
    pane.updateOrientation();
    std::snprintf(pane.glassTexture.name, sizeof pane.glassTexture.name, "%s", "pane.raw");
    pane.setup();
    const long before = gAllocations;
    for (auto _ : state) {
        // Cleared on each pass so that every shatter starts from an unbroken pane.
        pane.shattered = 0;
        pane.shatter(pane.position);
    }
    reportAllocations(state, gAllocations - before, "the props");
}
BENCHMARK(BM_ShatterTenByTenPane)->Unit(benchmark::kMicrosecond);

} // namespace
