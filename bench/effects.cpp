// The effect pools on one core at 640 x 480 x 32 in the software renderer, with the heap allocations of
// each loop counted (there should be none). Goals (release build): 3,000 live effects (2,048 smoke puffs
// of half-width 0.3 to 0.6, 256 sparks, 64 fireflies, 64 fireballs, 256 rain drops, 256 popcorn) 10 to
// 40 units before the camera: process at most 0.2 ms, render at most 8 ms and at most 1.5 times a plain
// loop drawing the same quads through gRenderer; 500 flames with 50
// characters listed: process at most 0.15 ms, render at most 6 ms. The render ratio is BM_RenderCrowd over
// BM_PlainQuads.
#include "bench/allocation_count.h"
#include "bench/effects_bench_world.h"
#include "core/actor/actor.h"
#include "core/base/crt_rand.h"
#include "core/camera/camera.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// The shared world with the effects' models loaded, made once.
struct SWorld : SEffectsBenchWorld {
    SWorld() { gFire.loadModels(); }
};

SWorld& world() {
    static SWorld* w = new SWorld;
    return *w;
}

// 3,000 effects that stay put: no velocity, no gravity.
void spawnCrowd() {
    gFire.reset();
    setRandomSeed(99);
    crtSrand(99);
    const CVector still(0, 0, 0);
    for (int i = 0; i < 2048; ++i)
        spawnSmoke(benchPointAhead(i, 2048), 0.3f + 0.3f * static_cast<float>(i % 7) / 6.0f, &still, 0xFFFF);
    for (int i = 0; i < 256; ++i) {
        spawnSpark(benchPointAhead(i, 256), &still, 0x100, 0x10000, i % 4, 0xFFFF);
        spawnRainDrop(benchPointAhead(i * 3 % 256, 256), &still);
        spawnPopcorn(benchPointAhead(i * 5 % 256, 256), &still);
    }
    for (int i = 0; i < 64; ++i) {
        spawnFirefly(benchPointAhead(i, 64), &still, 0x100, 0x10000, i % 4, 0x10000, 0.0f, 0.3f);
        spawnFireball(benchPointAhead(i * 7 % 64, 64), &still, 1 + i % 2, 0);
    }
    for (auto& p : gSparkPool.records)
        p.acceleration = still;
    for (auto& p : gRainDropPool.records)
        p.acceleration = still, p.life = 1e6f;
    for (auto& p : gPopcornPool.records)
        p.acceleration = still, p.life = 1e6f;
    for (auto& p : gFireballPool.records)
        p.acceleration = still, p.fadeRate = 0;
}

// Keeps the crowd alive: the puffs' age and the lives go back every 20 frames, outside the timing.
void refresh(benchmark::State& state, int frame) {
    if (frame % 20 != 19) return;
    state.PauseTiming();
    spawnCrowd();
    state.ResumeTiming();
}

void BM_ProcessCrowd(benchmark::State& state) {
    world();
    spawnCrowd();
    const long before = gAllocations;
    int frame = 0;
    for (auto _ : state) {
        gFire.process();
        refresh(state, frame++);
    }
    reportAllocations(state, gAllocations - before, "the effects");
}

void BM_RenderCrowd(benchmark::State& state) {
    SWorld& w = world();
    spawnCrowd();
    for (int i = 0; i < 5; ++i)
        gFire.process();
    gFire.render(); // the textures' first selection loads them into the cache
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        gFire.render();
    }
    reportAllocations(state, gAllocations - before, "the effects");
}

// The same quads through gRenderer by hand: corners, texture, colours and alpha, one alpha polygon each.
void BM_PlainQuads(benchmark::State& state) {
    SWorld& w = world();
    spawnCrowd();
    struct {
        SPolyRecord head;
        int32_t index[4];
    } quad{};
    quad.head.count = 4;
    for (int k = 0; k < 4; ++k)
        quad.index[k] = k;
    const int32_t u[4] = {8, 248, 248, 8}, v[4] = {248, 248, 8, 8};
    const int32_t angles[3] = {0, 0, 0};
    auto draw = [&](const CVector& p, float half, STextureHandle* texture) {
        CVR::texture(texture);
        fireQuadCorners(p, angles, half, half, u, v);
        fireVertexColours(0, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xC000);
        gRenderer->alphaPoly(&quad.head);
    };
    draw(CVector(0, 0, 20), 1.0f, &gSmokeTextures[0]);
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        for (const auto& s : gSmokePool.records)
            draw(s.position, s.size, &gSmokeTextures[0]);
        for (const auto& s : gSparkPool.records)
            for (int t = 0; t < 4; ++t)
                draw(s.position, 0.4f, &gSparkTextures[0]);
        for (const auto& s : gFireflyPool.records) // drawn twice a frame, each with its trail
            for (int t = 0; t < 8; ++t)
                draw(s.position, 0.3f, &gSparkTextures[5]);
        for (const auto& s : gFireballPool.records)
            draw(s.position, 0.5f, &gSparkTextures[4]);
        for (const auto& s : gRainDropPool.records)
            draw(s.position, 0.125f, &gRainDropTexture);
        for (const auto& s : gPopcornPool.records)
            draw(s.position, 0.125f, &gPopcornTexture);
    }
    reportAllocations(state, gAllocations - before, "the effects");
}

std::unique_ptr<CVantorActor[]> gCrowd;

void spawnFlames() {
    gFire.reset();
    setRandomSeed(5);
    crtSrand(5);
    if (!gCrowd) gCrowd.reset(new CVantorActor[50]);
    gSet->characters.count = 50;
    for (int i = 0; i < 50; ++i) {
        gCrowd[i].position = CVector(-10.0f + i * 0.4f, 0, 30);
        gSet->characters.actors[i] = &gCrowd[i];
    }
    gFireWorld.isHeroNearPoint = [](const CVector&, float) { return 1; };
    // The crowd are bare actors with no body to burn: the character services answer for them, alive and
    // flammable, and an ignition costs nothing here.
    gFireWorld.characterDeathState = [](CVantorActor*) { return 0; };
    gFireWorld.isCharacterFlammable = [](CVantorActor*) { return 1; };
    gFireWorld.igniteCharacterAtPoint = [](CVantorActor*, const CVector&, int, int, float, int) {};
    for (int i = 0; i < 50; ++i)
        spawnGunFlames(CVector(-6.0f + i * 0.25f, 2, 12), CVector(0, 0.1f * (i % 5), 0), 10, 1);
}

void BM_ProcessFlames(benchmark::State& state) {
    world();
    spawnFlames();
    const long before = gAllocations;
    int frame = 0;
    for (auto _ : state) {
        gFire.process();
        if (frame++ % 20 == 19) {
            state.PauseTiming();
            spawnFlames();
            state.ResumeTiming();
        }
    }
    reportAllocations(state, gAllocations - before, "the effects");
}

void BM_RenderFlames(benchmark::State& state) {
    SWorld& w = world();
    spawnFlames();
    gFire.process();
    gFire.render();
    const long before = gAllocations;
    for (auto _ : state) {
        w.target.fillDepth(0);
        gFire.render();
    }
    reportAllocations(state, gAllocations - before, "the effects");
}

BENCHMARK(BM_ProcessCrowd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCrowd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessFlames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFlames)->Unit(benchmark::kMillisecond);

} // namespace
