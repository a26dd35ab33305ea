// The second hero in the demo room: 50 CDrifters in their coats, each wearing a revolver and pointing his
// left arm where it fires (manual aim), half walking and half turning, among 20 ghouls. One set process has
// a goal of 8 ms on one core.
#include "core/heroes/drifter.h"
#include "core/enemies/ghoul.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "core/set/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kHeroes = 50;
constexpr int kEnemies = 20;
constexpr float kStep = 1.0f / 30.0f;

CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

struct SHall {
    CTempTree tree;
    std::vector<std::unique_ptr<CDrifter>> drifters;
    std::vector<std::unique_ptr<CGun>> guns;
    std::vector<std::unique_ptr<CGhoul>> ghouls;

    SHall() {
        installFileHooks();
        if (!writeDrifterFiles(tree.root()) || !fixture::writeItemModels(tree.root()) ||
            !writeMonsterModel(tree.root(), "guul"))
            std::fprintf(stderr, "cannot write the bodies\n");
        const std::string error =
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        resetAllPathMaps();
        gGame.frameTime = kStep;
        for (int i = 0; i < kHeroes; ++i) {
            auto drifter = std::make_unique<CDrifter>();
            std::snprintf(drifter->name, sizeof drifter->name, "Drifter%d", i);
            drifter->position = spot(i);
            drifter->updateOrientation();
            drifter->setup();
            auto gun = std::make_unique<CGun>();
            std::snprintf(gun->name, sizeof gun->name, "Gun%d", i);
            gun->setup();
            drifter->weapon = gun.get();
            drifter->aimMode = 2;
            if (i % 2 == 0)
                drifter->controls.forward = 1;
            else
                drifter->controls.turn = (i % 4 == 1) ? 0.1f : -0.1f;
            gSet->setActors.actors[gSet->setActors.count++] = drifter.get();
            gSet->characters.actors[gSet->characters.count++] = drifter.get();
            drifters.push_back(std::move(drifter));
            guns.push_back(std::move(gun));
        }
        ::heroes[0] = drifters[0].get();
        heroCount = 1;
        for (int i = 0; i < kEnemies; ++i) {
            auto ghoul = std::make_unique<CGhoul>();
            std::snprintf(ghoul->name, sizeof ghoul->name, "ghoul%d", i);
            ghoul->position = spot(i) + CVector(2.0f, 0.0f, 2.0f);
            ghoul->updateOrientation();
            ghoul->setup();
            ghoul->victim = drifters[static_cast<size_t>(i)].get();
            gSet->setActors.actors[gSet->setActors.count++] = ghoul.get();
            gSet->characters.actors[gSet->characters.count++] = ghoul.get();
            gSet->enemies.actors[gSet->enemies.count++] = ghoul.get();
            ghouls.push_back(std::move(ghoul));
        }
        gSet->buildCollisionActorList();
        for (int frame = 0; frame < 30; ++frame)
            step();
    }
    // The walkers turn as they go, so they stay in the room.
    void step() {
        for (auto& drifter : drifters)
            if (drifter->controls.forward) drifter->controls.turn = 0.05f;
        gSet->process();
    }
};

SHall& hall() {
    static SHall h;
    return h;
}

void BM_SetProcessFiftyDriftersAimingAmongTwentyGhouls(benchmark::State& state) {
    SHall& h = hall();
    for (auto _ : state)
        h.step();
    int walking = 0;
    for (const auto& drifter : h.drifters)
        walking += drifter->currentState() == kRookWalk;
    state.counters["walking"] = walking;
}
BENCHMARK(BM_SetProcessFiftyDriftersAimingAmongTwentyGhouls)->Unit(benchmark::kMillisecond);

} // namespace
