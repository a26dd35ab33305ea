// Characters in the demo room: 50 box-men walking to random goals, colliding with the walls and with each
// other. One set process (each man's frame: motion, walk, gravity, collision move, turn, pose) has a goal of
// 2 ms on one core; one collision move with the 50 cylinders listed, 6 us.
#include "bench/enemy_bench_room.h"
#include "core/character/character.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMen = 50;
constexpr float kStep = 1.0f / 30.0f;

// A box-man who walks to a goal in the room and, once there, picks the next one.
using CBenchWalker = bench_room::CPlainWalker;

struct SRoom {
    CTempTree tree;
    std::mt19937 random{2026};
    CStandInHero hero;
    std::vector<std::unique_ptr<CBenchWalker>> men;

    SRoom() {
        installFileHooks();
        if (!writeStakeModel(tree.root()) || !writeWalkingBoxMan(tree.root()))
            std::fprintf(stderr, "cannot write the box-man\n");
        const std::string error =
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        resetAllPathMaps();
        hero.position = CVector(20, 0, 20); // every man is within its activity range
        heroes[0] = &hero;
        gGame.frameTime = kStep;
        for (int i = 0; i < kMen; ++i) {
            auto man = std::make_unique<CBenchWalker>();
            std::snprintf(man->name, sizeof man->name, "man%d", i);
            man->random = &random;
            man->radius = 1.0f;
            man->collisionTop = 6.0f;
            man->position = CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f,
                                    4.0f + 4.5f * static_cast<float>(i / 8));
            man->updateOrientation();
            man->setCharacterModel("boxman.dfm", "");
            man->modelInstance.setMotionByName("walk", 0.0f);
            man->pickGoal();
            gSet->setActors.actors[gSet->setActors.count++] = man.get();
            gSet->characters.actors[gSet->characters.count++] = man.get();
            men.push_back(std::move(man));
        }
        gSet->buildCollisionActorList();
        // Settle: every man on the floor and under way.
        for (int frame = 0; frame < 30; ++frame)
            gSet->process();
    }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    SRoom& r = room();
    for (auto _ : state)
        gSet->process();
    int walking = 0;
    for (const auto& man : r.men)
        walking += man->isInMotion() != 0;
    state.counters["moving"] = walking;
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_CollisionMoveAmongFiftyCylinders(benchmark::State& state) {
    SRoom& r = room();
    CBenchWalker& man = *r.men[kMen / 2];
    state.counters["listed"] = gSet->collisionActors.count;
    float sign = 1.0f;
    for (auto _ : state) {
        man.moveWithCollision(CVector(0.0f, 0.0f, 0.2f * sign));
        sign = -sign;
    }
}
BENCHMARK(BM_CollisionMoveAmongFiftyCylinders)->Unit(benchmark::kMicrosecond);

} // namespace
