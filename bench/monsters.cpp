// Monsters in the demo room. 50 ghouls chasing the hero: one set process has a goal of 3 ms on one core
// and at most 1.5 times the set process of 50 plain walking box-men measured in the same run. 50 skeletons
// gliding back together (1,000 body parts placed per frame): a goal of 1 ms.
#include "bench/plain_walker.h"
#include "core/enemies/boneguy.h"
#include "core/enemies/ghoul.h"
#include "core/enemies/monster_kit.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/seams/hero_seams.h"
#include "core/set/set.h"
#include "core/set/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 50;

struct SRoom {
    CTempTree tree;
    std::mt19937 random{2026};
    CStandInHero hero;
    std::vector<std::unique_ptr<CPlainWalker>> walkers;
    std::vector<std::unique_ptr<CGhoul>> ghouls;
    std::vector<std::unique_ptr<CBoneGuy>> skeletons;

    SRoom() {
        installFileHooks();
        if (!writeStakeModel(tree.root()) || !writeWalkingBoxMan(tree.root()) ||
            !writeDemoBoxMan(tree.root()) || !writeMonsterModel(tree.root(), "guul") ||
            !writeMonsterModel(tree.root(), "boneguy"))
            std::fprintf(stderr, "cannot write the bodies\n");
        const std::string error =
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        resetAllPathMaps();
        std::snprintf(hero.name, sizeof hero.name, "Hero");
        hero.position = CVector(20, 0, 20);
        heroes[0] = &hero;
        heroCount = 1;
        localHeroIndex = 0;
        gGame.frameTime = kStep;
        for (int i = 0; i < kCount; ++i) {
            walkers.push_back(makeWalker(i, random));

            auto ghoul = std::make_unique<CGhoul>();
            std::snprintf(ghoul->name, sizeof ghoul->name, "ghoul%d", i);
            ghoul->position = spot(i);
            ghoul->updateOrientation();
            ghoul->setup();
            ghoul->victim = &hero;
            ghoul->lookTimer = 1.0e9f;
            ghouls.push_back(std::move(ghoul));

            auto skeleton = std::make_unique<CBoneGuy>();
            std::snprintf(skeleton->name, sizeof skeleton->name, "bones%d", i);
            skeleton->position = spot(i);
            skeleton->updateOrientation();
            skeleton->setup();
            skeletons.push_back(std::move(skeleton));
        }
    }
    template <class T> void enter(std::vector<std::unique_ptr<T>>& actors) { enterSet(&hero, actors); }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.walkers);
    for (auto _ : state)
        gSet->process();
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyGhoulsChasing(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.ghouls);
    for (auto _ : state)
        gSet->process();
    int chasing = 0;
    for (const auto& ghoul : r.ghouls)
        chasing += ghoul->victim.get() != nullptr;
    state.counters["chasing"] = chasing;
}
BENCHMARK(BM_SetProcessFiftyGhoulsChasing)->Unit(benchmark::kMillisecond);

void BM_FiftySkeletonsGliding(benchmark::State& state) {
    SRoom& r = room();
    int parts = 0;
    for (auto& skeleton : r.skeletons) {
        if (skeleton->blownUp == 0) {
            skeleton->explode();
            skeleton->reassemble();
        }
        parts += skeleton->boxCount;
    }
    float param = 0.0f;
    for (auto _ : state) {
        param += kStep / 2.0f;
        if (param >= 1.0f) param = 0.0f;
        for (auto& skeleton : r.skeletons)
            monster_kit::glideParts(skeleton->boxes, skeleton->boxCount, param);
    }
    state.counters["parts"] = parts;
}
BENCHMARK(BM_FiftySkeletonsGliding)->Unit(benchmark::kMicrosecond);

} // namespace
