// Enemies: 50 soldiers patrolling and searching in the demo room, one frame of all of them (goal: within
// 3 ms), and one hero search over 4 candidates with their sight tests (goal: within 20 us).
#include "core/character/basic_enemy.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Both benchmarks load the demo room from memory into gWorldGrid, empty the set's character list
// and add heroes to it through addHero. One then times process on fifty CBenchSoldier objects, the
// other lookForHero on a single one that is never put in the list. The list holds raw pointers
// while the benchmark function owns the actors. Each benchmark clears the list, the grid and the
// path maps when it ends, so the next one starts afresh.
class CBenchSoldier : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CBenchSoldier)
    CBenchSoldier() {
        walkMotion = 1;
        runMotion = 2;
        modelInstance.setModelName("boxman.dfm");
    }
    void deathState(float) override { playMotionState(4); }
};

IMPLEMENT_ACTOR_TYPE(CBenchSoldier, CBasicEnemy, 1)

void loadDemoRoom() {
    const std::vector<uint8_t> bytes = geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid());
    // The loader reads from a FILE, so the bytes are opened as an in-memory stream. They must
    // outlive it, which holds because it is closed before the vector goes. The const_cast is there
    // because fmemopen takes a non-const pointer; mode "rb" does not write.
    std::FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    std::string error;
    gWorldGrid.loadBinaryChecked(file, static_cast<int64_t>(bytes.size()), &error);
    std::fclose(file);
    resetAllPathMaps();
}

CTempTree& modelTree() {
    static CTempTree tree;
    // The static initialiser writes the models on the first call alone. Because of the &&, the
    // stake model is attempted just when the box-man was written.
    static bool written = writeDemoBoxMan(tree.root()) && writeStakeModel(tree.root());
    (void)written;
    return tree;
}

// A hero standing at the place, boxed like the box-man, in the set's character list.
CStandInHero* addHero(const CVector& at, int index) {
    auto* hero = new CStandInHero;
    std::snprintf(hero->name, sizeof hero->name, "Hero%d", index);
    hero->position = at;
    hero->modelBox.min = CVector(-0.5f, 0, -0.5f);
    hero->modelBox.max = CVector(0.5f, 1.8f, 0.5f);
    gSet->characters.actors[gSet->characters.count++] = hero;
    return hero;
}

void patrolFrame(benchmark::State& state) {
    // Called for its side effect: the model files are in place before the soldiers that name
    // boxman.dfm are made.
    modelTree();
    loadDemoRoom();
    gSet->characters.count = 0;
    std::unique_ptr<CStandInHero> hero(addHero({20, 0, 36}, 0));
    heroes[0] = hero.get();
    std::vector<std::unique_ptr<CBenchSoldier>> soldiers;
    for (int i = 0; i < 50; ++i) {
        auto soldier = std::make_unique<CBenchSoldier>();
        std::snprintf(soldier->name, sizeof soldier->name, "Soldier%d", i);
        // Ten to a row, 3.2 units apart: soldier 37 stands at x = 4 + 7 * 3.2 = 26.4, z = 4 + 3 *
        // 3.2 = 13.6.
        soldier->position = CVector(4.0f + (i % 10) * 3.2f, 0, 4.0f + (i / 10) * 3.2f);
        soldier->setup();
        // Assigned after setup, so this value stands whatever setup leaves there. The farthest
        // soldier, at (4, 4), is about 35.8 units from the hero, within the 50.
        soldier->sightDistance = 50.0f;
        soldier->aiStates.requestState("Patrol");
        gSet->characters.actors[gSet->characters.count++] = soldier.get();
        soldiers.push_back(std::move(soldier));
    }
    for (auto _ : state)
        for (auto& soldier : soldiers)
            soldier->process(1.0f / 30.0f);
    // The list and heroes[0] must let go of the actors before the unique_ptrs free them on return.
    gSet->characters.count = 0;
    heroes[0] = nullptr;
    gWorldGrid.clear();
    resetAllPathMaps();
}
BENCHMARK(patrolFrame)->Unit(benchmark::kMicrosecond);

void heroSearch(benchmark::State& state) {
    loadDemoRoom();
    gSet->characters.count = 0;
    std::vector<std::unique_ptr<CStandInHero>> heroList;
    const CVector places[] = {{30, 0, 30}, {10, 0, 34}, {34, 0, 12}, {20, 0, 38}};
    for (int i = 0; i < 4; ++i)
        heroList.emplace_back(addHero(places[i], i));
    CBenchSoldier soldier;
    soldier.position = CVector(8, 0, 8);
    // This soldier never goes through setup, so its box is copied from a hero.
    soldier.modelBox = heroList[0]->modelBox;
    soldier.sightDistance = 50.0f;
    soldier.sensePaths = 0;
    for (auto _ : state) {
        // Zeroed so that each search starts from the same timer value, not from what the previous
        // one left.
        soldier.lookTimer = 0.0f;
        soldier.lookForHero(0.01f);
        benchmark::DoNotOptimize(soldier.victim.get());
    }
    // A search that ends without a victim would give a misleading time, so the run is reported as
    // an error.
    if (!soldier.victim.get()) state.SkipWithError("no hero sensed");
    gSet->characters.count = 0;
    gWorldGrid.clear();
    resetAllPathMaps();
}
BENCHMARK(heroSearch)->Unit(benchmark::kMicrosecond);

} // namespace
