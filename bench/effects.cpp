// The effect pools on one core at 640 x 480 x 32 in the software renderer, with the heap allocations of
// each loop counted (there should be none). Goals (release build): 3,000 live effects (2,048 smoke puffs
// of half-width 0.3 to 0.6, 256 sparks, 64 fireflies, 64 fireballs, 256 rain drops, 256 popcorn) 10 to
// 40 units before the camera: process at most 0.2 ms, render at most 8 ms and at most 1.5 times a plain
// loop drawing the same quads through gRenderer; 500 flames with 50
// characters listed: process at most 0.15 ms, render at most 6 ms. The render ratio is BM_RenderCrowd over
// BM_PlainQuads. The sweeps time whole frames of a smoke ring of 256 to 2,048 puffs and of the crowd's
// pools filled to 25, 50 and 100%, per frame and per effect (per_effect, which should stay level).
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
#include <cmath>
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

// The crowd's pools filled to `percent` of their capacity (3,000 effects at 100) with effects that stay
// put: no velocity, no gravity.
void spawnCrowd(int percent = 100) {
    gFire.reset();
    setRandomSeed(99);
    crtSrand(99);
    const CVector still(0, 0, 0);
    const int smoke = 2048 * percent / 100, many = 256 * percent / 100, few = 64 * percent / 100;
    for (int i = 0; i < smoke; ++i)
        spawnSmoke(benchPointAhead(i, smoke), 0.3f + 0.3f * static_cast<float>(i % 7) / 6.0f, &still, 0xFFFF);
    for (int i = 0; i < many; ++i) {
        spawnSpark(benchPointAhead(i, many), &still, 0x100, 0x10000, i % 4, 0xFFFF);
        spawnRainDrop(benchPointAhead(i * 3 % many, many), &still);
        spawnPopcorn(benchPointAhead(i * 5 % many, many), &still);
    }
    for (int i = 0; i < few; ++i) {
        spawnFirefly(benchPointAhead(i, few), &still, 0x100, 0x10000, i % 4, 0x10000, 0.0f, 0.3f);
        spawnFireball(benchPointAhead(i * 7 % few, few), &still, 1 + i % 2, 0);
    }
    for (int i = 0; i < many; ++i) {
        gSparkPool.records[i].acceleration = still;
        gRainDropPool.records[i].acceleration = still, gRainDropPool.records[i].life = 1e6f;
        gPopcornPool.records[i].acceleration = still, gPopcornPool.records[i].life = 1e6f;
    }
    for (int i = 0; i < few; ++i)
        gFireballPool.records[i].acceleration = still, gFireballPool.records[i].fadeRate = 0;
}

// `count` still smoke puffs of half-width 0.3 to 0.6 on a ring of radius 6 standing 25 units ahead.
void spawnSmokeRing(int count) {
    gFire.reset();
    setRandomSeed(99);
    crtSrand(99);
    const CVector still(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const CVector at(6.0f * std::cos(angle), 6.0f + 6.0f * std::sin(angle), 25.0f);
        spawnSmoke(at, 0.3f + 0.3f * static_cast<float>(i % 7) / 6.0f, &still, 0xFFFF);
    }
}

// Keeps the crowd alive: the puffs' age and the lives go back every 20 frames, outside the timing.
void refresh(benchmark::State& state, int frame) {
    if (frame % 20 != 19) return;
    state.PauseTiming();
    spawnCrowd();
    state.ResumeTiming();
}

// A whole frame of the effects (process, then render) over `count` of them, timed per frame and per effect;
// the effects go back to their start every 20 frames, outside the timing and the allocation count.
template <class Spawn> void runEffectFrames(benchmark::State& state, int count, Spawn spawn) {
    SWorld& w = world();
    spawn();
    for (int i = 0; i < 20; ++i) { // the textures' first selection loads them into the cache
        gFire.process();
        gFire.render();
    }
    spawn();
    long allocations = 0;
    int frame = 0;
    for (auto _ : state) {
        const long before = gAllocations;
        w.target.fillDepth(0);
        gFire.process();
        gFire.render();
        allocations += gAllocations - before;
        if (frame++ % 20 == 19) {
            state.PauseTiming();
            spawn();
            state.ResumeTiming();
        }
    }
    state.counters["per_effect"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reportAllocations(state, allocations, "the effects");
}

// The sweep: a frame should cost the same per puff at every size of the ring (no worse than linear growth).
void BM_SmokeRingFrame(benchmark::State& state) {
    const int puffs = static_cast<int>(state.range(0));
    runEffectFrames(state, puffs, [puffs] { spawnSmokeRing(puffs); });
}

// The crowd's pools at 25, 50 and 100% of their capacity: per effect, the frame should cost the same.
void BM_CrowdFrameByFill(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const int effects = (2048 * percent / 100) + 3 * (256 * percent / 100) + 2 * (64 * percent / 100);
    runEffectFrames(state, effects, [percent] { spawnCrowd(percent); });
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
BENCHMARK(BM_SmokeRingFrame)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrameByFill)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessFlames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFlames)->Unit(benchmark::kMillisecond);

} // namespace
