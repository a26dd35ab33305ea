// The second hero in the demo room: 50 CDrifters in their coats, each wearing a revolver and pointing his
// left arm where it fires (manual aim), half walking and half turning, among 20 ghouls. One set process has
// a goal of 8 ms on one core.
#include "core/heroes/drifter.h"
#include "bench/hero_hall.h"
#include "core/enemies/ghoul.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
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

using namespace hero_hall;

// Times the set's process over a room of armed drifters and twenty ghouls. SHall builds the scene
// once, on the first call of hall(): body files and room first, then the drifters with their guns,
// then the ghouls, which take drifters as victims, and last the warm-up. Its vectors own the
// objects, while the set's lists and the heroes table hold plain addresses, so the hall has to
// outlive each measurement.
constexpr int kEnemies = 20;

struct SHall {
    CTempTree tree;
    std::vector<std::unique_ptr<CDrifter>> drifters;
    std::vector<std::unique_ptr<CGun>> guns;
    std::vector<std::unique_ptr<CGhoul>> ghouls;

    SHall() {
        installFileHooks();
        // The first writer that fails stops the chain; the failure is only printed, and set-up
        // goes on.
        if (!writeDrifterFiles(tree.root()) || !fixture::writeItemModels(tree.root()) ||
            !writeMonsterModel(tree.root(), "guul"))
            std::fprintf(stderr, "cannot write the bodies\n");
        loadRoom();
        for (int i = 0; i < kHeroes; ++i) {
            drifters.push_back(makeHero<CDrifter>("Drifter", i, [&](CDrifter& drifter) {
                auto gun = std::make_unique<CGun>();
                std::snprintf(gun->name, sizeof gun->name, "Gun%d", i);
                gun->setup();
                // The drifter gets the bare address and guns keeps the ownership. Moving the
                // unique_ptr below doesn't move the gun, so this address stays good.
                drifter.weapon = gun.get();
                drifter.aimMode = 2;
                guns.push_back(std::move(gun));
            }));
        }
        ::heroes[0] = drifters[0].get();
        heroCount = 1;
        for (int i = 0; i < kEnemies; ++i) {
            auto ghoul = std::make_unique<CGhoul>();
            std::snprintf(ghoul->name, sizeof ghoul->name, "ghoul%d", i);
            ghoul->position = spot(i) + CVector(2.0f, 0.0f, 2.0f);
            ghoul->updateOrientation();
            ghoul->setup();
            // Ghoul i goes after drifter i, so kEnemies must not exceed the number of drifters.
            ghoul->victim = drifters[static_cast<size_t>(i)].get();
            // Each list's count is also its next free slot. The addresses are taken before the
            // move into ghouls, which empties the local pointer.
            gSet->setActors.actors[gSet->setActors.count++] = ghoul.get();
            gSet->characters.actors[gSet->characters.count++] = ghoul.get();
            gSet->enemies.actors[gSet->enemies.count++] = ghoul.get();
            ghouls.push_back(std::move(ghoul));
        }
        warmUp(drifters);
    }
};

SHall& hall() {
    static SHall h;
    return h;
}

void BM_SetProcessFiftyDriftersAimingAmongTwentyGhouls(benchmark::State& state) {
    measureSetProcess(state, hall().drifters, kRookWalk);
}
BENCHMARK(BM_SetProcessFiftyDriftersAimingAmongTwentyGhouls)->Unit(benchmark::kMillisecond);

} // namespace
