// The ghosts and beasts in the demo room. 50 creatures, ten each of leaping ghost, ghost child, hag, black
// dog and zombie dog, chasing the hero: one set process has a goal of 3 ms on one core. A black dog's meat
// search over 2,000 actors of the set: 20 us. A hag's healing step with both particle bursts: 10 us.
#include "core/enemies/black_dog.h"
#include "core/enemies/ghost_child.h"
#include "core/enemies/hag.h"
#include "core/enemies/leaping_ghost.h"
#include "core/enemies/zombie_animals.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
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
#include "tests/fixtures/ghost_beast_models.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kEach = 10;
constexpr int kSearchActors = 2000;
constexpr float kStep = 1.0f / 30.0f;

CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

struct SRoom {
    CTempTree tree;
    CStandInHero hero;
    std::vector<std::unique_ptr<CEnemy>> creatures;
    std::vector<std::unique_ptr<CBoxActor>> props;

    SRoom() {
        installFileHooks();
        // The black dogs wear "BDOG.DFM": "blackDog.dfm" would name the zombie dog's "blackdog.dfm" too.
        if (!writeStakeModel(tree.root()) || !writeDemoBoxMan(tree.root()) ||
            !writeGhostBeastModels(tree.root()))
            std::fprintf(stderr, "cannot write the bodies\n");
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(tree.root()) / "models" / "blackDog.dfm", ignored);
        std::filesystem::remove(std::filesystem::path(tree.root()) / "data" / "blackDog.skl", ignored);
        if (!writeMonsterModel(tree.root(), "blackdog"))
            std::fprintf(stderr, "cannot write the zombie dog\n");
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
        for (int i = 0; i < 5 * kEach; ++i) {
            std::unique_ptr<CEnemy> creature;
            switch (i % 5) {
            case 0:
                creature = std::make_unique<CSchnellGeist>();
                break;
            case 1:
                creature = std::make_unique<CGhostChild>();
                break;
            case 2:
                creature = std::make_unique<CHag>();
                break;
            case 3: {
                auto dog = std::make_unique<CDog>();
                dog->modelInstance.setModelName("BDOG.DFM");
                creature = std::move(dog);
                break;
            }
            default:
                creature = std::make_unique<CZombieDog>();
                break;
            }
            std::snprintf(creature->name, sizeof creature->name, "creature%d", i);
            creature->position = spot(i);
            creature->updateOrientation();
            creature->setup();
            creature->setVictim(&hero);
            creature->victim = &hero;
            creature->lookTimer = 1.0e9f;
            if (CBasicEnemy* enemy = asBasicEnemy(creature.get())) {
                enemy->aiStates.requestState("Chasing");
                enemy->aiStates.update(0.0f);
            }
            creatures.push_back(std::move(creature));
        }
        for (int i = 0; i < kSearchActors; ++i) {
            auto prop = std::make_unique<CBoxActor>();
            std::snprintf(prop->name, sizeof prop->name, "prop%d", i);
            // The last is the meat, at the far end of the list; the others are other props.
            prop->model.setModelName(i + 1 == kSearchActors ? "meat1.kfm" : "question.kfm");
            prop->position = CVector(static_cast<float>(i % 40), 0, static_cast<float>(i / 50));
            props.push_back(std::move(prop));
        }
    }
    // The set's lists hold the hero and the creatures.
    void enterCreatures() {
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        gSet->setActors.actors[gSet->setActors.count++] = &hero;
        gSet->characters.actors[gSet->characters.count++] = &hero;
        for (auto& creature : creatures) {
            gSet->setActors.actors[gSet->setActors.count++] = creature.get();
            gSet->characters.actors[gSet->characters.count++] = creature.get();
            gSet->enemies.actors[gSet->enemies.count++] = creature.get();
        }
        gSet->buildCollisionActorList();
        for (int frame = 0; frame < 30; ++frame)
            gSet->process();
    }
    // The set's list holds the 2,000 props only.
    void enterProps() {
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        for (auto& prop : props)
            gSet->setActors.actors[gSet->setActors.count++] = prop.get();
    }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_SetProcessFiftyGhostsAndBeastsChasing(benchmark::State& state) {
    SRoom& r = room();
    r.enterCreatures();
    for (auto _ : state)
        gSet->process();
    int chasing = 0;
    for (const auto& creature : r.creatures)
        chasing += creature->victim.get() != nullptr;
    state.counters["chasing"] = chasing;
}
BENCHMARK(BM_SetProcessFiftyGhostsAndBeastsChasing)->Unit(benchmark::kMillisecond);

void BM_DogMeatSearchOverTwoThousandActors(benchmark::State& state) {
    SRoom& r = room();
    r.enterProps();
    auto* dog = static_cast<CDog*>(r.creatures[3].get());
    dog->position = CVector(30, 0, 35); // the meat lies 9.8 away
    int found = 0;
    for (auto _ : state) {
        CVantorActor* meat = dog->findMeat();
        benchmark::DoNotOptimize(meat);
        found = meat != nullptr;
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_DogMeatSearchOverTwoThousandActors)->Unit(benchmark::kMicrosecond);

void BM_HagHealingStep(benchmark::State& state) {
    SRoom& r = room();
    auto* hag = static_cast<CHag*>(r.creatures[2].get());
    hag->aiStates.requestState("Alert");
    hag->aiStates.update(0.0f);
    for (auto _ : state) {
        hag->hitPoints = 50.0f;
        hag->thinkExtra(kStep);
    }
}
BENCHMARK(BM_HagHealingStep)->Unit(benchmark::kMicrosecond);

} // namespace
