// The ghosts and beasts in the demo room. 50 creatures, ten each of leaping ghost, ghost child, hag, black
// dog and zombie dog, chasing the hero: one set process has a goal of 3 ms on one core. A black dog's meat
// search over 2,000 actors of the set: 20 us. A hag's healing step with both particle bursts: 10 us.
#include "bench/enemy_bench_room.h"
#include "core/enemies/black_dog.h"
#include "core/enemies/ghost_child.h"
#include "core/enemies/hag.h"
#include "core/enemies/leaping_ghost.h"
#include "core/enemies/zombie_animals.h"
#include "core/items/box_actor.h"
#include "tests/fixtures/ghost_beast_models.h"
#include "tests/fixtures/monster_models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kEach = 10;
constexpr int kSearchActors = 2000;

struct SGhostRoom : SRoom {
    std::vector<std::unique_ptr<CEnemy>> creatures;
    std::vector<std::unique_ptr<CBoxActor>> props;

    SGhostRoom() {
        // The black dogs wear "BDOG.DFM": "blackDog.dfm" would name the zombie dog's "blackdog.dfm" too.
        if (!writeGhostBeastModels(tree.root())) std::fprintf(stderr, "cannot write the bodies\n");
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(tree.root()) / "models" / "blackDog.dfm", ignored);
        std::filesystem::remove(std::filesystem::path(tree.root()) / "data" / "blackDog.skl", ignored);
        if (!writeMonsterModel(tree.root(), "blackdog"))
            std::fprintf(stderr, "cannot write the zombie dog\n");
        for (int i = 0; i < 5 * kEach; ++i) {
            switch (i % 5) {
            case 0:
                creatures.push_back(makeChaser<CSchnellGeist>("creature", i, &hero));
                break;
            case 1:
                creatures.push_back(makeChaser<CGhostChild>("creature", i, &hero));
                break;
            case 2:
                creatures.push_back(makeChaser<CHag>("creature", i, &hero));
                break;
            case 3:
                creatures.push_back(makeChaser<CDog>("creature", i, &hero, "BDOG.DFM"));
                break;
            default:
                creatures.push_back(makeChaser<CZombieDog>("creature", i, &hero));
                break;
            }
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
    // The set's list holds the 2,000 props only.
    void enterProps() {
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        for (auto& prop : props)
            gSet->setActors.actors[gSet->setActors.count++] = prop.get();
    }
};

SGhostRoom& room() {
    static SGhostRoom r;
    return r;
}

void BM_SetProcessFiftyGhostsAndBeastsChasing(benchmark::State& state) {
    SGhostRoom& r = room();
    measureChasing(state, r, r.creatures);
}
BENCHMARK(BM_SetProcessFiftyGhostsAndBeastsChasing)->Unit(benchmark::kMillisecond);

void BM_DogMeatSearchOverTwoThousandActors(benchmark::State& state) {
    SGhostRoom& r = room();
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
    SGhostRoom& r = room();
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
