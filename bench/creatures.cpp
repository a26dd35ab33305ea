// The creatures in the demo room. 50 gargoyles before the hero, who faces them for a second and turns his
// back for a second, so they turn to stone and come alive by turns: one set process has a goal of 1.5 ms
// on one core. Each 60-frame cycle turns every one to stone and back, about 1.67 switches a frame; a run
// shorter than a few cycles shows fewer (its first cycle is cut). 50 imps chasing the hero: 3 ms and at
// most 1.5 times the set process of 50 plain walking box-men measured in the same run.
#include "bench/enemy_bench_room.h"
#include "core/enemies/gargoyle.h"
#include "core/enemies/imp.h"
#include "tests/fixtures/monster_models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kFlipFrames = 30;
constexpr float kHalfTurn = 3.14159265f;

struct SCreatureRoom : SRoom {
    std::vector<std::unique_ptr<CGargoyle>> gargoyles;
    std::vector<std::unique_ptr<CImp>> imps;

    SCreatureRoom() {
        if (!writeMonsterModel(tree.root(), "gargoyle") || !writeMonsterModel(tree.root(), "imp"))
            std::fprintf(stderr, "cannot write the creature bodies\n");
        for (int i = 0; i < kCount; ++i) {
            auto gargoyle = std::make_unique<CGargoyle>();
            place(gargoyle.get(), "gargoyle", i);
            gargoyle->setup();
            gargoyle->victim = &hero;
            gargoyle->lookTimer = 1.0e9f;
            gargoyles.push_back(std::move(gargoyle));

            imps.push_back(makeChaser<CImp>("imp", i, &hero));
        }
        placeGargoyles();
    }
    // Ten rows of five in a wedge ahead of the hero's place by the doorway, all within 15 degrees of his
    // line of sight when he faces +z, turned toward him.
    void placeGargoyles() {
        for (size_t i = 0; i < gargoyles.size(); ++i) {
            const float ahead = 16.0f + 2.0f * static_cast<float>(i / 5);
            gargoyles[i]->position = CVector(
                20.0f + 0.13f * ahead * static_cast<float>(static_cast<int>(i % 5) - 2), 0.0f, 2.0f + ahead);
            gargoyles[i]->orient = CVector(0, kHalfTurn, 0);
            gargoyles[i]->updateOrientation();
        }
    }
};

SCreatureRoom& room() {
    static SCreatureRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyGargoylesStoneAndLife(benchmark::State& state) {
    SCreatureRoom& r = room();
    r.hero.position = CVector(20, 0, 2);
    r.hero.orient = CVector(0, 0, 0);
    r.hero.updateOrientation();
    r.enter(r.gargoyles);
    int frame = 0, switches = 0;
    std::vector<int> wasStone(r.gargoyles.size(), 1);
    for (auto _ : state) {
        if (++frame % kFlipFrames == 0) {
            r.hero.orient.y = r.hero.orient.y == 0.0f ? kHalfTurn : 0.0f;
            r.hero.updateOrientation();
            // Faced again, they stand back in the wedge, where his look reaches them all.
            if (r.hero.orient.y == 0.0f) {
                state.PauseTiming();
                r.placeGargoyles();
                state.ResumeTiming();
            }
        }
        r.hero.hitPoints = 100.0f;
        gSet->process();
        for (size_t i = 0; i < r.gargoyles.size(); ++i) {
            const SMotion* motion = r.gargoyles[i]->modelInstance.getCurrentMotion();
            const int stone = motion && motion->state == CGargoyle::kStoneState;
            switches += stone != wasStone[i];
            wasStone[i] = stone;
        }
    }
    state.counters["switchesPerFrame"] = benchmark::Counter(switches, benchmark::Counter::kAvgIterations);
    int stone = 0;
    for (int s : wasStone)
        stone += s;
    state.counters["stoneNow"] = stone;
    state.counters["watching"] = countChasing(r.gargoyles);
    r.hero.position = CVector(20, 0, 20);
}
BENCHMARK(BM_SetProcessFiftyGargoylesStoneAndLife)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyImpsChasing(benchmark::State& state) {
    SCreatureRoom& r = room();
    measureChasing(state, r, r.imps);
}
BENCHMARK(BM_SetProcessFiftyImpsChasing)->Unit(benchmark::kMillisecond);

} // namespace
