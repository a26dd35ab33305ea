// The traps and effect sources on one core. Goals (release build): 50 swarms of 200 flies drawn at
// 640 x 480 x 32 in software at most 0.5 ms and at most 3 times a plain loop doing the same spline blend,
// projection and plot (BM_DrawSwarms over BM_PlainFlyLoop), their processing at most 0.2 ms; 200 emitters
// processed at most 0.2 ms without the effect pools' own work; 20 pendulums and 20 spikes among 50
// characters at most 0.3 ms.
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/emitter.h"
#include "core/items/flies.h"
#include "core/items/pendulum.h"
#include "core/items/spike.h"
#include "core/items/trap_effects.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/trap_models.h"
#include "wincore/display/frame_buffer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A monster standing still with a cylinder of radius 0.5, 1.8 high.
class CStandingMonster : public CEnemy {
  public:
    // Hits are only counted and kill does nothing, so a monster that is struck stays a target for
    // the whole run.
    int hits = 0;
    CBoundingBox3D getLocalBox() override { return CBoundingBox3D{{-0.5f, 0, -0.5f}, {0.5f, 1.8f, 0.5f}}; }
    // Reports a cylinder that agrees with getLocalBox: the same height of 1.8 and the same half
    // width of 0.5.
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderBottom = 0, info->cylinderTop = 1.8f, info->cylinderRadius = 0.5f;
        return eCollisionCylinder;
    }
    int takeHit(SDamageInfo*) override { return ++hits; }
    void kill(int, const CVector*, float) override {}
    int getDeathState() override { return 0; }
};

// The scene shared by all benchmarks here: swarms, emitters, traps and the monsters the traps can
// reach. Processing changes these objects in place, so a benchmark starts from the state the
// previous one left.
struct SWorld {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    std::vector<CFlies*> swarms;
    std::vector<CEmitter*> emitters;
    std::vector<CVantorActor*> traps;
    std::vector<CStandingMonster*> monsters;
    // Models, tables, view, time step and seed come first, and the actors are set up after them.
    SWorld() {
        fixture::writeTrapModels(tree.root());
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        gGame.slamDT(1.0f / 30.0f);
        // A fixed seed starts the random sequence at the same point in each run of the program.
        setRandomSeed(1);
        target.fillColour(0x405060);
        // The plain loop plots a fly only where its depth value is greater than the stored one, so
        // a buffer of zeros hides none with a positive value.
        target.fillDepth(0);
        for (int i = 0; i < 50; ++i) {
            auto* f = new CFlies;
            // Ten columns 3 apart and five heights: x runs from -13.5 to 13.5, y from -2 to 2 and
            // z from 12 to 18. Swarm 23 stands at (-4.5, 0, 14).
            f->position = CVector(static_cast<float>(i % 10) * 3.0f - 13.5f,
                                  -2.0f + static_cast<float>(i / 10), 12.0f + static_cast<float>(i % 7));
            f->count = 200;
            f->boxSize = CVector(3, 2, 3);
            f->setup();
            swarms.push_back(f);
        }
        // Emitters of every kind that spawns, in view, emitting every frame into a table that does nothing.
        static const int kinds[] = {0, 1, 4, 6, 7, 8, 11, 12, 13, 2};
        for (int i = 0; i < 200; ++i) {
            auto* e = new CEmitter;
            e->position = CVector(static_cast<float>(i % 20), 0, static_cast<float>(i / 20));
            // Ten kinds over 200 emitters give 20 of each.
            e->emitterType = kinds[i % 10];
            e->emitPeriod = 0.0f;
            e->setup();
            e->inView = 1;
            emitters.push_back(e);
        }
        // Empties the set's list so that the 50 monsters below are its only characters.
        gSet->characters.count = 0;
        for (int i = 0; i < 50; ++i) {
            auto* m = new CStandingMonster;
            // A grid of ten by five, 4 apart: x from 0 to 36 and z from 1 to 17.
            m->position =
                CVector(static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 4.0f + 1.0f);
            gSet->characters.actors[gSet->characters.count++] = m;
            monsters.push_back(m);
        }
        for (int i = 0; i < 20; ++i) {
            auto* p = new CPendulum;
            // Uses the x and z of the first 20 monsters at height 9, so each pendulum hangs above
            // one of them.
            p->position =
                CVector(static_cast<float>(i % 10) * 4.0f, 9.0f, static_cast<float>(i / 10) * 4.0f + 1.0f);
            p->killEnemy = 1;
            p->setup();
            // Spreads param from 0 to 0.95 so the pendulums don't all start alike. It is set after
            // setup, so setup cannot overwrite it.
            p->param = 0.05f * static_cast<float>(i);
            traps.push_back(p);
            auto* s = new CSpike;
            // Two rows at z 18 and 22, beyond the monsters' last row at 17.
            s->position =
                CVector(static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 4.0f + 18.0f);
            s->extendDistance = 2.0f;
            s->areWeActive = 1;
            s->period = 0.1f;
            s->setup();
            traps.push_back(s);
        }
    }
};

SWorld& world() {
    // Built on first use and never deleted, so neither the actors nor the temporary tree are torn
    // down at exit.
    static SWorld* w = new SWorld;
    return *w;
}

// Draws all 10,000 flies per iteration through the actor's own render. The target isn't cleared
// between iterations, so drawing goes over the earlier result.
void BM_DrawSwarms(benchmark::State& state) {
    SWorld& w = world();
    for (auto _ : state)
        for (CFlies* f : w.swarms)
            benchmark::DoNotOptimize(f->render());
}
BENCHMARK(BM_DrawSwarms)->Unit(benchmark::kMicrosecond);

// The same flies without the actor: the table blend, the projection and the fogged plot, inline.
void BM_PlainFlyLoop(benchmark::State& state) {
    // Reads the same swarms as BM_DrawSwarms and the actor's own spline table, so the ratio of the
    // two times shows what render costs beyond the bare arithmetic.
    SWorld& w = world();
    const SSplineWeights* table = CFlies::splineTable();
    for (auto _ : state)
        for (CFlies* f : w.swarms) {
            // Sets the swarm's transform once for all its flies. The popTransform after the loop
            // must balance it, or transforms would pile up from swarm to swarm.
            f->pushTransform();
            for (int i = 0; i < f->count; ++i) {
                const CFlies::SFly& fly = f->flies[i];
                // Picks one of 64 table rows: t 0.5 gives row 32, and t 1.0 gives 64, which the
                // clamp brings back to 63.
                int step = static_cast<int>(fly.t * 64);
                step = step < 0 ? 0 : step > 63 ? 63 : step;
                CVector p;
                splineBlendPoints(p, table[step], fly.points);
                int32_t fixed[3];
                p.toFixed(fixed);
                SRenderVertex v;
                // A nonzero result means the point gave no usable screen position, so the fly is
                // skipped.
                if (transformObjectPoint(&v, fixed) != 0) continue;
                setReciprocalDepth(&v, 1);
                // Screen positions are 16.16 fixed point, and the shift leaves whole pixels.
                const int x = v.screenX >> 16, y = v.screenY >> 16;
                if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) continue;
                // Larger depth values are nearer, so a fly at or behind the stored depth is
                // skipped. The loop does not write depth, so flies never hide each other.
                if (static_cast<uint32_t>(v.z) <= FrameBuffer.zRows[y][x]) continue;
                uint8_t* px = FrameBuffer.rows[y] + 4 * x;
                // Darkens the pixel instead of painting a colour: a gObjectFog of 0x8000 gives
                // 128, which halves each of the three channels. The fourth byte is left as it is.
                const uint32_t fog = static_cast<uint32_t>(gObjectFog) / 256;
                px[0] = static_cast<uint8_t>(px[0] * fog / 256);
                px[1] = static_cast<uint8_t>(px[1] * fog / 256);
                px[2] = static_cast<uint8_t>(px[2] * fog / 256);
            }
            f->popTransform();
        }
}
BENCHMARK(BM_PlainFlyLoop)->Unit(benchmark::kMicrosecond);

// Moves the flies on by one thirtieth of a second per iteration, the step given to slamDT.
void BM_ProcessSwarms(benchmark::State& state) {
    SWorld& w = world();
    for (auto _ : state)
        for (CFlies* f : w.swarms)
            f->process(1.0f / 30.0f);
}
BENCHMARK(BM_ProcessSwarms)->Unit(benchmark::kMicrosecond);

void BM_ProcessEmitters(benchmark::State& state) {
    SWorld& w = world();
    // Starts from the default table so that hooks not replaced below keep their usual function.
    // The replaced ones do nothing, which leaves the emitters' own work in the time.
    STrapEffects none = defaultTrapEffects();
    none.spark = [](const CVector&, const CVector*, int, int, int, int) {};
    none.smoke = [](const CVector&, float, const CVector*, int) {};
    none.rock = [](const CVector&, const CVector*, CKeyFramedModel*) {};
    none.gunFlames = [](const CVector&, const CVector&, int, int) {};
    none.popcorn = [](const CVector&, const CVector*) {};
    none.lightningBolt = [](const CVector&, float, int, float) {};
    none.lightningBoltFrom = [](const CVector&, const CVector&, int, float, float) {};
    none.leaf = [](const CVector&, const CVector*, CKeyFramedModel*, float) {};
    none.firefly = [](const CVector&, const CVector*, int, int, int, int, float, float) {};
    none.sprayBlood = [](const CVector&, const CVector*, int, int) {};
    none.addPointLight = [](SPointLight*) {};
    // This hook must return an answer, and it reports every sound as still playing.
    none.isSfxPlaying = [](SfxHandle) { return 1; };
    none.killSfx = [](SfxHandle) {};
    gTrapEffects = none;
    for (auto _ : state)
        for (CEmitter* e : w.emitters)
            e->process(1.0f / 30.0f);
    // The table is global, so the defaults go back for whatever runs next.
    gTrapEffects = defaultTrapEffects();
}
BENCHMARK(BM_ProcessEmitters)->Unit(benchmark::kMicrosecond);

void BM_PendulumsAndSpikesAmongCharacters(benchmark::State& state) {
    SWorld& w = world();
    // Only the blood is silenced; the other effects keep their default functions and count towards
    // the time.
    STrapEffects quiet = defaultTrapEffects();
    quiet.sprayBlood = [](const CVector&, const CVector*, int, int) {};
    gTrapEffects = quiet;
    // One iteration processes 40 traps, pendulums and spikes in turn, as the constructor stored
    // them.
    for (auto _ : state)
        for (CVantorActor* t : w.traps)
            t->process(1.0f / 30.0f);
    gTrapEffects = defaultTrapEffects();
}
BENCHMARK(BM_PendulumsAndSpikesAmongCharacters)->Unit(benchmark::kMicrosecond);

} // namespace
