// The main hero in the demo room: 50 CRooks in their coats walking and turning (each frame: motion and
// signals, locomotion, turn steps, the collision move, the upper-body pose, the coat). One set process has
// a goal of 6 ms on one core; one upper-body pose with a layer action and the flashlight raised, 20 us.
// The left arm's target search among 20 enemies of 10 points each, 40 us; the gun raise, 5 us; a whole
// hero frame with the revolver aimed and the flashlight on among them, 200 us.
#include "bench/hero_hall.h"
#include "core/game/game.h"
#include "core/heroes/rook.h"
#include "core/items/gun.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace hero_hall;

struct SHall {
    CTempTree tree;
    std::vector<std::unique_ptr<CRook>> heroes;

    SHall() {
        installFileHooks();
        if (!writeRookFiles(tree.root()) || !fixture::writeItemModels(tree.root()))
            std::fprintf(stderr, "cannot write the hero's files\n");
        loadRoom();
        // Every hero keeps the others active.
        for (int i = 0; i < kHeroes; ++i)
            this->heroes.push_back(makeHero<CRook>("Rook", i, [](CRook&) {}));
        ::heroes[0] = this->heroes[0].get();
        warmUp(this->heroes);
    }
};

SHall& hall() {
    static SHall h;
    return h;
}

void BM_SetProcessFiftyRooks(benchmark::State& state) {
    measureSetProcess(state, hall().heroes, kRookWalk);
}
BENCHMARK(BM_SetProcessFiftyRooks)->Unit(benchmark::kMillisecond);

void BM_PoseUpperBodyWithLayerActionAndFlashlight(benchmark::State& state) {
    SHall& h = hall();
    CRook& rook = *h.heroes[1];
    rook.layerActionIndex = 14; // the flashlight aimed from the holster
    rook.layerBlend = 0.6f;
    rook.flashlightOn = 1;
    rook.flashlightRaise = 1.0f;
    for (auto _ : state) {
        gSetLights.dynamicCount = 0;
        rook.poseUpperBody();
    }
    gSetLights.dynamicCount = 0;
}
BENCHMARK(BM_PoseUpperBodyWithLayerActionAndFlashlight)->Unit(benchmark::kMicrosecond);

// An enemy standing in the hall with ten target points up its body.
class CBenchEnemy : public CCharacter {
  public:
    void process(float) override {}
    int getTargetPoints(CVector* points) override {
        for (int i = 0; i < kMaxTargetPoints; ++i)
            points[i] = CVector(0.1f * static_cast<float>(i % 3), 0.2f * static_cast<float>(i), 0.0f);
        return kMaxTargetPoints;
    }
};

// Hero 1 with a drawn, aimed revolver and 20 enemies spread before him (in the target list only).
struct SArmedHero {
    CGun revolver;
    std::vector<std::unique_ptr<CBenchEnemy>> enemies;
    CRook* rook;
    SArmedHero() {
        SHall& h = hall();
        rook = h.heroes[1].get();
        rook->controls = SPlayerControls();
        rook->position = CVector(20.0f, 0.0f, 6.0f); // mid-room, facing down its length
        rook->orient = CVector(0, 0, 0);
        rook->updateOrientation();
        revolver.setup();
        rook->inventories[0].addItem(&revolver, 0);
        rook->inventories[0].currentWeapon[rook->inventories[0].owner] = &revolver;
        rook->weapon = &revolver;
        rook->gunDrawn = 1;
        rook->layerActionIndex = 1; // pistol aimed
        rook->layerBlend = 1.0f;
        for (int i = 0; i < 20; ++i) {
            auto enemy = std::make_unique<CBenchEnemy>();
            std::snprintf(enemy->name, sizeof enemy->name, "Enemy%d", i);
            enemy->position = rook->localToWorld(
                CVector(-6.0f + 0.6f * static_cast<float>(i), 0.0f, 4.0f + 0.5f * static_cast<float>(i)));
            gSet->targets.actors[gSet->targets.count++] = enemy.get();
            enemies.push_back(std::move(enemy));
        }
    }
    // The revolver and the enemies are this record's: out of the inventory and the target list first.
    ~SArmedHero() {
        rook->weapon = nullptr;
        rook->inventories[0].removeItem(&revolver, 0);
        gSet->targets.count = 0;
    }
};

SArmedHero& armedHero() {
    static SArmedHero a;
    return a;
}

void BM_AutoAimArmTwentyEnemiesOfTenPoints(benchmark::State& state) {
    CRook& rook = *armedHero().rook;
    for (auto _ : state) {
        rook.leftArmAim = SArmAim();
        rook.autoAimArm(0, kStep);
    }
    state.counters["lock"] = rook.armLockState();
}
BENCHMARK(BM_AutoAimArmTwentyEnemiesOfTenPoints)->Unit(benchmark::kMicrosecond);

void BM_UpdateGunRaise(benchmark::State& state) {
    CRook& rook = *armedHero().rook;
    for (auto _ : state)
        rook.updateGunRaise(kStep, 1);
    state.counters["raise"] = rook.gunRaise;
}
BENCHMARK(BM_UpdateGunRaise)->Unit(benchmark::kMicrosecond);

void BM_RookFrameRevolverAimedFlashlightOn(benchmark::State& state) {
    CRook& rook = *armedHero().rook;
    rook.flashlightOn = 1;
    rook.flashlightRaise = 1.0f;
    for (auto _ : state) {
        gSetLights.dynamicCount = 0;
        gGame.frameTime = kStep;
        rook.process(kStep);
    }
    gSetLights.dynamicCount = 0;
    state.counters["lock"] = rook.armLockState();
}
BENCHMARK(BM_RookFrameRevolverAimedFlashlightOn)->Unit(benchmark::kMicrosecond);

} // namespace
