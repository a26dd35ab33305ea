// The actor services and the inventory: one cylinder test, the melee pass over 2,000 set actors, the
// battery step of a full inventory, and the inventory display (HUD and item models) at 640 x 480 x 32.
// Goals: 25 ns, 40 us, 2 us and 0.3 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/actor/actor_local.h"
#include "core/actor/inventory.h"
#include "core/character/trigger.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/light_gun.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/inventory_art.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Every benchmark here does its set-up before the timed loop. The melee, battery and display cases
// keep their actors in function-local statics, because the library may enter a benchmark function
// several times while it settles on an iteration count, and later entries reuse them. The cases
// also work through globals: the melee pass fills gSet's setActors and empties it again, while the
// display scene puts its hero in heroes[0] and leaves him there. gSet must therefore point at a
// set before the melee case runs.
void BM_CylinderSegment(benchmark::State& state) {
    // The fixed seed gives the same points on each run, so timings can be compared.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
    std::vector<CVector> points(2048);
    for (CVector& p : points)
        p = CVector(coord(rng), coord(rng), coord(rng));
    size_t i = 0;
    for (auto _ : state) {
        CVector normal;
        // The mask wraps the index because 2048 is a power of two: at i = 2047 the segment runs
        // from points[2047] to points[0].
        const CVector& s = points[i & 2047];
        const CVector& d = points[(i + 1) & 2047];
        benchmark::DoNotOptimize(intersectCylinderSegment(s, d, 0.0f, 4.0f, 1.5f, &normal));
        ++i;
    }
}
BENCHMARK(BM_CylinderSegment);

// A blade held by nobody among 2,000 hit-point triggers, a tenth of them near enough to be tested closely.
void BM_DealDamage2000(benchmark::State& state) {
    static CGun blade;
    static std::vector<CTrigger*> triggers;
    if (triggers.empty()) {
        for (int i = 0; i < 2000; ++i) {
            auto* t = new CTrigger;
            // Fifty to a row, three units apart: trigger 123 stands at x = 23 * 3 = 69, z = 2 * 3
            // = 6.
            t->position = CVector(static_cast<float>(i % 50) * 3.0f, 0.0f, static_cast<float>(i / 50) * 3.0f);
            t->updateOrientation();
            triggers.push_back(t);
        }
    }
    gSet->setActors.count = 0;
    for (CTrigger* t : triggers)
        gSet->setActors.actors[gSet->setActors.count++] = t;
    for (auto _ : state)
        benchmark::DoNotOptimize(blade.dealDamage(1));
    // The triggers stay alive in the static vector; just the list is emptied, so later benchmarks
    // do not meet them.
    gSet->setActors.count = 0;
}
BENCHMARK(BM_DealDamage2000)->Unit(benchmark::kMicrosecond);

void BM_UpdateBattery100(benchmark::State& state) {
    static CStandInHero* hero = nullptr;
    if (!hero) {
        hero = new CStandInHero;
        // Multiples of three get a battery, which makes 34 batteries and 66 light guns. The cast
        // gives both arms of the conditional a common pointer type.
        for (int i = 0; i < 100; ++i)
            hero->inventories[0].addItem(
                i % 3 == 0 ? static_cast<CVantorActor*>(new CBattery) : new CLightGun, 0);
    }
    for (auto _ : state)
        hero->inventories[0].updateBattery(0.016f);
}
BENCHMARK(BM_UpdateBattery100);

struct SHudScene {
    CTempTree tree;
    // Members are initialised in declaration order, so the tree must stay above the display, which
    // takes its root.
    CTestDisplay display{tree.root()};
    CStandInHero* hero;
    SHudScene() {
        writeInventoryArt(tree.root());
        fixture::writeItemModels(tree.root());
        setScreenResolution(640, 480, 32);
        initSinCosTables();
        initTexture();
        hero = new CStandInHero;
        heroes[0] = hero;
        localHeroIndex = 0;
        CInventory& inv = hero->inventories[0];
        inv.addItem(new CGun, 0);
        inv.addItem(new CHealthItem, 0);
        inv.compassOn = 1;
    }
};

void BM_DrawHud640x480(benchmark::State& state) {
    static SHudScene scene;
    CInventory& inv = scene.hero->inventories[0];
    gGame.heroActionFlag = 1;
    for (auto _ : state) {
        // Set again on each pass so that every frame starts from the same box times, whatever
        // drawing does to them.
        inv.weaponBoxTime = inv.itemBoxTime = inv.healthBoxTime = 0.5f;
        inv.currentItem[0] = inv.items[1];
        inv.drawItemModels();
        inv.drawHud();
    }
    gGame.heroActionFlag = 0;
}
BENCHMARK(BM_DrawHud640x480)->Unit(benchmark::kMicrosecond);

} // namespace
