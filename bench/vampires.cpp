// The vampire's night creatures in the demo room. 200 circling bats flying about the hero: one set process
// has a goal of 1 ms on one core. The boss in the middle of his morph (both bodies, three cloths, the
// morph's bat model stepped): a goal of 1 ms. 50 bat men chasing the hero: a goal of 3 ms and at most 1.5
// times the set process of 50 plain walking box-men measured in the same run.
#include "bench/enemy_bench_room.h"
#include "core/character/waypoint.h"
#include "core/enemies/bat_men.h"
#include "core/enemies/tvbat.h"
#include "core/enemies/vampire_boss.h"
#include "tests/fixtures/vampire_art.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kBats = 200;

struct SVampireRoom : SRoom {
    CWayPoint points[4];
    std::vector<std::unique_ptr<CBatman>> batmen;
    std::vector<std::unique_ptr<CTVBat>> bats;
    std::vector<std::unique_ptr<CVampireBoss>> boss;

    SVampireRoom() {
        if (!fixture::writeVampireArt(tree.root())) std::fprintf(stderr, "cannot write the bodies\n");
        const CVector corners[4] = {{6, 0, 6}, {34, 0, 6}, {34, 0, 34}, {6, 0, 34}};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(points[i].name, sizeof points[i].name, "wayPoint%d", i);
            points[i].position = corners[i];
        }
        for (int i = 0; i < kCount; ++i) {
            auto batman = std::make_unique<CBatman>();
            std::snprintf(batman->name, sizeof batman->name, "batman%d", i);
            batman->position = spot(i);
            batman->updateOrientation();
            batman->setup();
            batman->victim = &hero;
            batman->lookTimer = 1.0e9f;
            batmen.push_back(std::move(batman));
        }
        for (int i = 0; i < kBats; ++i) {
            auto bat = std::make_unique<CTVBat>();
            std::snprintf(bat->name, sizeof bat->name, "bat%d", i);
            bat->position =
                CVector(4.0f + 0.16f * static_cast<float>(i), 6.0f, 4.0f + 0.1f * static_cast<float>(i));
            bat->homePos = CVector(20, 6, 20);
            bat->maxDistance = 40.0f;
            bat->updateOrientation();
            bat->setup();
            bats.push_back(std::move(bat));
        }
        auto vampire = std::make_unique<CVampireBoss>();
        std::snprintf(vampire->name, sizeof vampire->name, "Vampire");
        vampire->position = CVector(12, 0, 12);
        vampire->updateOrientation();
        for (int i = 0; i < 4; ++i)
            vampire->wayPoint[i] = &points[i];
        vampire->setup();
        boss.push_back(std::move(vampire));
    }
};

SVampireRoom& room() {
    static SVampireRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyBatMenChasing(benchmark::State& state) {
    SVampireRoom& r = room();
    measureChasing(state, r, r.batmen);
}
BENCHMARK(BM_SetProcessFiftyBatMenChasing)->Unit(benchmark::kMillisecond);

void BM_SetProcessTwoHundredBatsFlying(benchmark::State& state) {
    SVampireRoom& r = room();
    r.enter(r.bats);
    for (auto _ : state)
        gSet->process();
    int flying = 0;
    for (const auto& bat : r.bats)
        flying += bat->state == 0;
    state.counters["flying"] = flying;
}
BENCHMARK(BM_SetProcessTwoHundredBatsFlying)->Unit(benchmark::kMillisecond);

// The boss kept in the middle of turning into the bat: each frame starts again at morphT 0.4.
void BM_SetProcessBossMidMorph(benchmark::State& state) {
    SVampireRoom& r = room();
    r.enter(r.boss);
    CVampireBoss& boss = *r.boss.front();
    for (auto _ : state) {
        boss.form = 1;
        boss.morphT = 0.4f;
        boss.position.y = 2.0f;
        gSet->process();
    }
    state.counters["form"] = boss.form;
    state.counters["morphT"] = boss.morphT; // 0.4 and one frame's share: the morph ran
    state.counters["clothPoints"] =
        boss.capeCloth.vertexCount + boss.skirtCloth.vertexCount + boss.wingCloth.vertexCount;
}
BENCHMARK(BM_SetProcessBossMidMorph)->Unit(benchmark::kMillisecond);

} // namespace
