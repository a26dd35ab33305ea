// The late enemies in the demo room. 50 mobsters, half of them holding their place with a tommy gun and
// firing at the hero: one set process has a goal of 3 ms on one core and at most 1.5 times the set process
// of 50 plain walking box-men measured in the same run. 50 smileys: 2.5 ms. One mimic mirroring the hero:
// 40 us a frame; one morphing into a ghoul: 150 us a frame.
#include "bench/enemy_bench_room.h"
#include "core/character/hero.h"
#include "core/enemies/mimic.h"
#include "core/enemies/mobster.h"
#include "core/enemies/smiley.h"
#include "core/game/game.h"
#include "core/items/tommy_gun.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bench_room;

// The shared room with its walkers, then the mobsters (half holding their place with a tommy gun) and the
// smileys, whose bodies are written after the walkers exist.
struct SLateRoom : SRoom {
    std::vector<std::unique_ptr<CMobster>> mobsters;
    std::vector<std::unique_ptr<CTommyGun>> guns;
    std::vector<std::unique_ptr<CSmiley>> smileys;

    SLateRoom() {
        if (!writeDemoBoxMan(tree.root()) || !writeMonsterModel(tree.root(), "mobster1") ||
            !writeMonsterModel(tree.root(), "smiley") || !writeMonsterModel(tree.root(), "guul") ||
            !writeDrifterFiles(tree.root()) || !fixture::writeGunModels(tree.root()))
            std::fprintf(stderr, "cannot write the bodies\n");
        for (int i = 0; i < kCount; ++i) {
            auto mobster = std::make_unique<CMobster>();
            place(mobster.get(), "mobster", i);
            mobster->setup();
            mobster->sightTauntDone = 1;
            if (i % 2 == 0) {
                // Half hold their place with a gun and fire at the hero.
                auto gun = std::make_unique<CTommyGun>();
                place(gun.get(), "gun", i);
                gun->setup();
                mobster->pickupObjectNow(1, gun.get(), 0.0f, nullptr);
                mobster->holdPosFlag = 1;
                guns.push_back(std::move(gun));
            }
            mobster->victim = &hero;
            mobster->lookTimer = 1.0e9f;
            mobsters.push_back(std::move(mobster));

            auto smiley = std::make_unique<CSmiley>();
            place(smiley.get(), "smiley", i);
            smiley->setup();
            smiley->victim = &hero;
            smiley->lookTimer = 1.0e9f;
            smileys.push_back(std::move(smiley));
        }
    }
};

SLateRoom& room() {
    static SLateRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyMobstersHalfFiring(benchmark::State& state) {
    SLateRoom& r = room();
    r.enter(r.mobsters);
    for (auto _ : state) {
        // Each gun keeps one round, so every burst fires.
        for (auto& gun : r.guns)
            gun->ammoCount = 1;
        gSet->process();
    }
    int aiming = 0;
    for (const auto& mobster : r.mobsters)
        aiming += mobster->aimWeight > 0.5f;
    state.counters["aiming"] = aiming;
}
BENCHMARK(BM_SetProcessFiftyMobstersHalfFiring)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftySmileys(benchmark::State& state) {
    SLateRoom& r = room();
    measureSetProcess(state, r, r.smileys);
}
BENCHMARK(BM_SetProcessFiftySmileys)->Unit(benchmark::kMillisecond);

// The room with the set's lists emptied: the mimic cases run their one mimic alone.
void emptyRoom() {
    room();
    gSet->setActors.count = 0;
    gSet->characters.count = 0;
}

// A mimic ten units before the hero, set up.
void setUpMimic(CMimic& mimic) {
    std::strcpy(mimic.name, "mimic");
    mimic.position = CVector(20, 0, 30);
    mimic.updateOrientation();
    mimic.setup();
}

// A mimic behind a plane actor, mirroring the hero each frame.
void BM_MimicMirroring(benchmark::State& state) {
    emptyRoom();
    CVantorActor plane;
    std::strcpy(plane.name, "mirror1");
    plane.position = CVector(20, 0, 25);
    plane.updateOrientation();
    CMimic mimic;
    std::strcpy(mimic.mirrorCondition, "TRUE");
    setUpMimic(mimic);
    mimic.mirrorPlaneActor = &plane;
    for (auto _ : state)
        mimic.process(kStep);
}
BENCHMARK(BM_MimicMirroring)->Unit(benchmark::kMicrosecond);

// A mimic morphing into a ghoul; a new morph starts whenever one would hand over.
void BM_MimicMorphing(benchmark::State& state) {
    emptyRoom();
    CMimic mimic;
    setUpMimic(mimic);
    mimic.beginMorph();
    for (auto _ : state) {
        if (mimic.morphProgress + kStep >= 0.999f) mimic.morphProgress = 0.0f;
        mimic.process(kStep);
    }
}
BENCHMARK(BM_MimicMorphing)->Unit(benchmark::kMicrosecond);

} // namespace
