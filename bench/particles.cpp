// The global particle system and the gore on one core at 640 x 480 x 32 in the software renderer, with the
// heap allocations of each loop counted (there should be none). Goals (release build): a full
// gParticleSystem (8,192 particles of half-size 0.1 to 0.3, 10 to 40 units away): process at most 0.1 ms,
// render at most 8 ms and at most 1.5 times a plain loop drawing the same quads through gRenderer
// (BM_RenderGlobal over BM_PlainGlobalQuads); 256 drops with trails at most 1 ms; the decal pass over full
// tables with all set at most 10 ms; findBloodAt over full tables at most 5 us.
#include "bench/allocation_count.h"
#include "bench/effects_bench_world.h"
#include "core/camera/camera.h"
#include "core/fire/fire_render.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/particle/simple_particle_system.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/gore_art.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The shared world with the gore's textures loaded, made once.
struct SWorld : SEffectsBenchWorld {
    SWorld() {
        writeGoreArt(tree.root());
        gGore.loadTextures();
    }
};

SWorld& world() {
    static SWorld* w = new SWorld;
    return *w;
}

// 8,192 particles that stay put and live for ever.
void fillGlobal() {
    for (int i = 0; i < 8192; ++i) {
        const CVector at = benchPointAhead(i, 8192);
        const float half = 0.1f + 0.2f * static_cast<float>(i % 11) / 10.0f;
        gParticleSystem.emit(1e6f, 1.0f, 0.5f, half, half, 1.0f, 0.8f, 0.6f, &at, nullptr, nullptr, i & 3);
    }
}

void BM_ProcessGlobal(benchmark::State& state) {
    world();
    fillGlobal();
    const long before = gAllocations;
    for (auto _ : state)
        gParticleSystem.process(1.0f / 30.0f);
    reportAllocations(state, gAllocations - before, "the particles");
}

void BM_RenderGlobal(benchmark::State& state) {
    SWorld& w = world();
    fillGlobal();
    gParticleSystem.render();
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        gParticleSystem.render();
    }
    reportAllocations(state, gAllocations - before, "the particles");
}

void BM_PlainGlobalQuads(benchmark::State& state) {
    SWorld& w = world();
    fillGlobal();
    struct {
        SPolyRecord head;
        int32_t index[4];
    } quad{};
    quad.head.count = 4;
    for (int k = 0; k < 4; ++k)
        quad.index[k] = k;
    const int32_t u[4] = {0, 255, 255, 0}, v[4] = {255, 255, 0, 0};
    const int32_t angles[3] = {0, 0, 0};
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        for (int i = 0; i < gParticleSystem.capacity; ++i) {
            const SSimpleParticle& p = gParticleSystem.particles[i];
            CVR::texture(&gSimpleParticleTextures[p.texture & 3]);
            fireQuadCorners(p.position, angles, p.startSize, p.startSize, u, v);
            fireVertexColours(0, 4, 0xFFFF, 0xCCCC, 0x9999, 0xC000);
            gRenderer->setAdditive(1);
            gRenderer->alphaPoly(&quad.head);
            gRenderer->setAdditive(0);
        }
    }
    reportAllocations(state, gAllocations - before, "the particles");
}

void BM_DropsWithTrails(benchmark::State& state) {
    SWorld& w = world();
    gGore.reset();
    for (int i = 0; i < kBloodDrops; ++i) {
        const CVector v(0, 2, 0);
        gGore.spawnBloodParticle(benchPointAhead(i, kBloodDrops), &v, i & 1);
    }
    gGore.renderParticles();
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        gGore.renderParticles();
    }
    reportAllocations(state, gAllocations - before, "the particles");
}

void fillTables() {
    gGore.reset();
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            gGore.addWallSplat(benchPointAhead(i, 2000), {0, 0, -1}, kBloodRed);
        else
            gGore.addFloorSplat(benchPointAhead(i, 2000), kBloodPale);
    }
    for (int i = 0; i < 32; ++i)
        gGore.addBloodPool(benchPointAhead(i, 32), kBloodRed);
    for (int i = 0; i < 1000; ++i)
        gGore.addFootstep(benchPointAhead(i, 1000), {0, 0.5f * static_cast<float>(i), 0}, i % 2 ? 11 : 3,
                          0xC000, kBloodRed);
}

void BM_DecalPassFullTables(benchmark::State& state) {
    SWorld& w = world();
    fillTables();
    gGore.renderDecals(1, 0);
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        gGore.renderDecals(1, 0);
    }
    reportAllocations(state, gAllocations - before, "the particles");
}

void BM_FindBloodAtFullTables(benchmark::State& state) {
    world();
    fillTables();
    const CVector nowhere(500, 500, 500); // walks every pool and splat
    int kind = 0;
    const long before = gAllocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(gGore.findBloodAt(nowhere, &kind));
    reportAllocations(state, gAllocations - before, "the particles");
}

} // namespace

BENCHMARK(BM_ProcessGlobal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderGlobal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGlobalQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropsWithTrails)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecalPassFullTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBloodAtFullTables)->Unit(benchmark::kMicrosecond);
