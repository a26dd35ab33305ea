// The demons in the demo room. 50 brides, each striking at a box-man standing in front of her: one set
// process has a goal of 3 ms on one core and at most 1.5 times the set process of 50 plain walking box-men
// measured in the same run. A succubus's replacement by the hot demon (the demon made, set up on its
// model with her wing cloth, put in her motion and frame, entered in the mission): 5 ms.
#include "bench/enemy_bench_room.h"
#include "core/actor/damage_info.h"
#include "core/enemies/bride.h"
#include "core/enemies/hot_demon.h"
#include "core/enemies/succubus.h"
#include "tests/fixtures/demon_art.h"
#include "tests/fixtures/monster_models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

// A box-man that stands still and shrugs off every blow, so the bride before it strikes for ever.
class CStrikeTarget : public CCharacter {
  public:
    SActorType* getActorType() const override { return &CCharacter::actorType; }
    void process(float) override {}
    int takeHit(SDamageInfo*) override { return 1; }
};

struct SDemonRoom : SRoom {
    std::vector<std::unique_ptr<CBride>> brides;
    std::vector<std::unique_ptr<CStrikeTarget>> targets;
    std::unique_ptr<CSuccubus> succubus;
    int savedNudity = gGame.nudityFlag;

    SDemonRoom() {
        if (!fixture::writeDemonArt(tree.root())) std::fprintf(stderr, "cannot write the demons\n");
        gGame.nudityFlag = 1;
        for (int i = 0; i < kCount; ++i) {
            auto target = std::make_unique<CStrikeTarget>();
            place(target.get(), "target", i);
            target->position = target->position + CVector(0, 0, 2.5f);
            target->radius = 1.0f;
            target->collisionTop = 6.0f;
            target->setCharacterModel("boxman.dfm", "");
            target->modelInstance.setMotionByName("walk", 0.0f);
            target->modelInstance.updatePose();
            auto bride = makeChaser<CBride>("bride", i, target.get());
            targets.push_back(std::move(target));
            brides.push_back(std::move(bride));
        }
        succubus = std::make_unique<CSuccubus>();
        std::snprintf(succubus->name, sizeof succubus->name, "Lilith");
        succubus->position = CVector(20, 0, 10);
        succubus->updateOrientation();
        succubus->setup();
        succubus->modelInstance.setMotionByName("walk", 4.0f);
        succubus->modelInstance.updatePose();
    }
    ~SDemonRoom() { gGame.nudityFlag = savedNudity; }
};

SDemonRoom& room() {
    static SDemonRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyBridesStriking(benchmark::State& state) {
    SDemonRoom& r = room();
    std::vector<CVantorActor*> actors;
    for (size_t i = 0; i < r.brides.size(); ++i) {
        actors.push_back(r.brides[i].get());
        actors.push_back(r.targets[i].get());
    }
    r.enterActors(actors);
    int striking = 0, frames = 0;
    for (auto _ : state) {
        gSet->process();
        for (const auto& bride : r.brides) {
            const SMotion* motion = bride->modelInstance.getCurrentMotion();
            striking += motion && (motion->state == 5 || motion->state == 6);
        }
        ++frames;
    }
    state.counters["striking"] = frames ? static_cast<double>(striking) / frames : 0.0;
}
BENCHMARK(BM_SetProcessFiftyBridesStriking)->Unit(benchmark::kMillisecond);

// The same succubus is replaced again and again: each demon leaves her the wing cloth it was made with, and
// is taken out of the mission and freed outside the timing.
void BM_SuccubusReplacedByTheDemon(benchmark::State& state) {
    SDemonRoom& r = room();
    CSuccubus& succubus = *r.succubus;
    const int created = succubus.wasCreated;
    int made = 0;
    for (auto _ : state) {
        CHotDemon* demon = succubus.replaceByDemon();
        state.PauseTiming();
        made += demon != nullptr;
        gSit.removeActor(demon);
        delete demon;
        succubus.wasCreated = created;
        state.ResumeTiming();
    }
    state.counters["made"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SuccubusReplacedByTheDemon)->Unit(benchmark::kMillisecond);

} // namespace
