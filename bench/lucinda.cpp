// Lucinda in the demo room: a player's frame with her revolver drawn, aiming among 50 targets beside a
// wall in a coat of 400 particles (goal 0.5 ms on one core), and four computer-controlled Lucindas
// following the player (goal 2 ms for the four, put back at their starts every 2 s so that they keep
// walking).
#include "core/heroes/lucinda.h"
#include "bench/enemy_bench_room.h"
#include "core/actor/actor.h"
#include "core/character/enemy.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/cth_writer.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr int kTargets = 50;

using bench_room::CBenchTarget;

struct SRoom {
    CTempTree tree;
    std::vector<std::unique_ptr<CVantorActor>> actors;
    CGun gun;

    SRoom() {
        installFileHooks();
        const std::filesystem::path models = std::filesystem::path(tree.root()) / "models";
        bool ok = writeLucindaFiles(tree.root());
        // Her coat of 20 x 20 particles.
        std::ofstream(models / "gabcoat.kfm", std::ios::binary)
            << fixture::writeKfm(fixture::capeKfm(20, 20));
        std::ofstream(models / "gabcoat.cth", std::ios::binary)
            << fixture::writeCth(fixture::capeCth(20, "gabcoat.kfm"));
        if (!ok) std::fprintf(stderr, "cannot write her files\n");
        const std::string error =
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        resetAllPathMaps();
        gGame.frameTime = kStep;
        gun.model.setModelName("gabgun.kfm");
        gun.setup();
    }
    CLucinda* add(const CVector& at, int controlType) {
        auto made = std::make_unique<CLucinda>();
        CLucinda* hero = made.get();
        std::snprintf(hero->name, sizeof hero->name, "Lucinda%zu", actors.size());
        hero->position = at;
        hero->updateOrientation();
        hero->setup();
        hero->controlType = controlType;
        gSet->setActors.actors[gSet->setActors.count++] = hero;
        gSet->characters.actors[gSet->characters.count++] = hero;
        actors.push_back(std::move(made));
        return hero;
    }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_PlayerAimingAmongFiftyTargets(benchmark::State& state) {
    SRoom& r = room();
    gSet->setActors.count = gSet->characters.count = 0;
    CLucinda* hero = r.add(CVector(6, 0, 6), 0);
    hero->inventories[0].currentWeapon[hero->inventories[0].owner] = &r.gun;
    hero->drawFlags = 2;
    hero->drawBlend = 1.0f;
    std::vector<std::unique_ptr<CBenchTarget>> targets;
    for (int i = 0; i < kTargets; ++i) {
        auto target = std::make_unique<CBenchTarget>();
        target->position = CVector(2.0f + 0.6f * static_cast<float>(i % 10), 0.0f,
                                   12.0f + 2.0f * static_cast<float>(i / 10));
        target->updateOrientation();
        gSet->setActors.actors[gSet->setActors.count++] = target.get();
        targets.push_back(std::move(target));
    }
    gSet->buildCollisionActorList();
    ::heroes[0] = hero;
    localHeroIndex = 0;
    for (int i = 0; i < 30; ++i)
        hero->process(kStep);
    for (auto _ : state) {
        hero->controls = SHeroControls{};
        hero->process(kStep);
    }
    state.counters["aiming"] = hero->aimTarget.get() ? 1 : 0;
    hero->inventories[0].currentWeapon[hero->inventories[0].owner] = nullptr;
    gSet->setActors.count = gSet->characters.count = 0;
    gSet->buildCollisionActorList();
    ::heroes[0] = nullptr;
}
BENCHMARK(BM_PlayerAimingAmongFiftyTargets)->Unit(benchmark::kMicrosecond);

void BM_FourCompanionsFollowing(benchmark::State& state) {
    SRoom& r = room();
    gSet->setActors.count = gSet->characters.count = 0;
    CLucinda* leader = r.add(CVector(20, 0, 20), 0);
    CLucinda* followers[4];
    for (int i = 0; i < 4; ++i) {
        followers[i] = r.add(CVector(4.0f + 3.0f * static_cast<float>(i), 0, 4.0f), 2);
        followers[i]->AITask = 1;
    }
    gSet->buildCollisionActorList();
    ::heroes[0] = leader;
    localHeroIndex = 0;
    // Left alone they reach him within 3 s and three stand within their follow distance of 4 while the
    // fourth walks against them; every 2 s they are put back where they started, so the four follow.
    constexpr int kLeg = 60;
    int64_t frames = 0, walking = 0;
    for (auto _ : state) {
        if (frames % kLeg == 0) {
            state.PauseTiming();
            for (int i = 0; i < 4; ++i)
                followers[i]->setPositionAndOrient(CVector(4.0f + 3.0f * static_cast<float>(i), 0, 4.0f),
                                                   CVector(0, 0, 0));
            state.ResumeTiming();
        }
        for (CLucinda* follower : followers) {
            follower->process(kStep);
            walking += follower->controls.forward;
        }
        ++frames;
    }
    // The mean number of them walking or running in a frame.
    state.counters["following"] = frames ? static_cast<double>(walking) / static_cast<double>(frames) : 0.0;
    gSet->setActors.count = gSet->characters.count = 0;
    gSet->buildCollisionActorList();
    ::heroes[0] = nullptr;
}
BENCHMARK(BM_FourCompanionsFollowing)->Unit(benchmark::kMicrosecond);

} // namespace
