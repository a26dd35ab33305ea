// The companion heroes in the demo room: 50 Commodores, 50 Millstones and 50 Boxcars following the local
// hero (kill task) among 10 enemies; one set process has a goal of 3 ms on one core. One Mirela frame with
// a 400-particle cape and 200-particle hair, 0.4 ms.
#include "core/character/enemy.h"
#include "core/game/game.h"
#include "core/heroes/mirela.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/companion_models.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPerClass = 50;
constexpr int kEnemies = 10;
constexpr float kStep = 1.0f / 30.0f;

// An enemy on the box-man that stands where it is put.
class CBenchEnemy : public CEnemy {
  public:
    // The model is named here so that it is known by the time the room calls setup().
    CBenchEnemy() { modelInstance.setModelName("boxman.dfm"); }
    SActorType* getActorType() const override { return &CEnemy::actorType; }
    // Doing nothing per frame keeps the enemies' own behaviour out of the measured time.
    void process(float) override {}
};

// Appends a plain pointer to the set's list. Ownership stays with SRoom::actors, so an actor has
// to be stored there as well.
void add(CVantorActor* actor) {
    gSet->setActors.actors[gSet->setActors.count++] = actor;
}

// The tree is declared first and therefore destroyed last, after the actors whose model files it
// holds.
struct SRoom {
    CTempTree tree;
    std::vector<std::unique_ptr<CVantorActor>> actors;
    CHero* leader = nullptr;

    SRoom() {
        installFileHooks();
        fixture::SMirelaCloths cloths;
        // 20 x 20 gives the cape its 400 particles and 10 x 20 the hair its 200, the sizes the
        // time goal is stated for.
        cloths.capeColumns = 20, cloths.capeRows = 20;
        cloths.hairColumns = 10, cloths.hairRows = 20;
        if (!fixture::writeCompanionModels(tree.root(), cloths))
            std::fprintf(stderr, "cannot write models\n");
        const std::string error =
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        resetAllPathMaps();
        gGame.frameTime = kStep;
        leader = static_cast<CHero*>(createActor("CStandInHero"));
        std::snprintf(leader->name, sizeof leader->name, "Leader");
        leader->position = CVector(20, 0, 20);
        leader->updateOrientation();
        leader->setup();
        leader->controlType = 0;
        actors.emplace_back(leader);
        add(leader);
        ::heroes[0] = leader;
        // The leader sits in hero slot 0, and this index must name the same slot for the
        // companions to have him as the local hero.
        localHeroIndex = 0;
        const char* const classes[] = {"CCommodore", "CMillstone", "CBoxcar"};
        // The classes alternate, so each gets 50 heroes spread over the whole floor. Rows hold 13
        // men 3 units apart: number 149 is in column 6 of row 11, at x = 20, z = 35.
        for (int i = 0; i < 3 * kPerClass; ++i) {
            CHero* hero = asHero(createActor(classes[i % 3]));
            std::snprintf(hero->name, sizeof hero->name, "Friend%d", i);
            hero->position = CVector(2.0f + 3.0f * static_cast<float>(i % 13), 0.0f,
                                     2.0f + 3.0f * static_cast<float>(i / 13));
            hero->updateOrientation();
            hero->setup();
            hero->AITask = 2;
            actors.emplace_back(hero);
            add(hero);
        }
        for (int i = 0; i < kEnemies; ++i) {
            auto* enemy = new CBenchEnemy;
            std::snprintf(enemy->name, sizeof enemy->name, "Enemy%d", i);
            enemy->position = CVector(4.0f + 4.0f * static_cast<float>(i), 0.0f, 36.0f);
            enemy->updateOrientation();
            enemy->setup();
            actors.emplace_back(enemy);
            add(enemy);
        }
        // Both lists are built once every actor is in the set and before the first frame; an actor
        // added later would need them rebuilt.
        gSet->buildActorClassLists();
        gSet->buildCollisionActorList();
        // Thirty steps of 1/30 second let one second of game time pass before anything is
        // measured.
        for (int frame = 0; frame < 30; ++frame)
            gSet->process();
    }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_SetProcessOneHundredFiftyCompanions(benchmark::State& state) {
    SRoom& r = room();
    for (auto _ : state)
        gSet->process();
    // Counted once after the loop, so the counter shows the last frame and not an average. The
    // cast passes over actors that are not companions.
    int moving = 0;
    for (const auto& actor : r.actors)
        if (auto* hero = dynamic_cast<CCompanionHero*>(actor.get()))
            moving += hero->currentState() == 1 || hero->currentState() == 2;
    state.counters["moving"] = moving;
}
BENCHMARK(BM_SetProcessOneHundredFiftyCompanions)->Unit(benchmark::kMillisecond);

void BM_MirelaFrameWithCapeAndHair(benchmark::State& state) {
    SRoom& r = room();
    // The library may call this function several times with growing iteration counts; the static
    // makes sure she is created and set up only once. The room's list owns her, but she is not
    // passed to add().
    static CMirela* mirela = [&] {
        auto* m = static_cast<CMirela*>(createActor("CMirela"));
        std::snprintf(m->name, sizeof m->name, "Mirela");
        m->position = CVector(22, 0, 22);
        m->updateOrientation();
        m->setup();
        m->AITask = 1;
        r.actors.emplace_back(m);
        return m;
    }();
    // Calls her process directly instead of the set's, so the 150 companions do not enter the
    // figure.
    for (auto _ : state)
        mirela->process(kStep);
    // The counters report the real particle counts, which shows whether the cloths loaded at 400
    // and 200.
    state.counters["cape"] = mirela->cape.vertexCount;
    state.counters["hair"] = mirela->hair.vertexCount;
}
BENCHMARK(BM_MirelaFrameWithCapeAndHair)->Unit(benchmark::kMicrosecond);

} // namespace
