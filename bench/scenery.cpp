// Scenery in a closed room: 50 pieces of litter tumbling near the hero, 50 bats on their course and 20
// drips falling over 50 box-men. One pass over their frames (what the set's process runs for them) has a
// goal of 0.5 ms on one core.
#include "core/character/character.h"
#include "core/game/game.h"
#include "core/items/bat.h"
#include "core/items/drip.h"
#include "core/items/trash.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/scenery_models.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The one step used for both gGame.frameTime and the argument of process, so actors that read
// either see the same frame length.
constexpr float kStep = 1.0f / 30.0f;

// A box-man standing still: a cylinder the stones test.
class CBenchBoxMan : public CCharacter {
  public:
    // The men report the plain character type and are not in the actors list, so pass() never
    // processes them; they only stand in gSet->characters to be tested against.
    SActorType* getActorType() const override { return &CCharacter::actorType; }
    int takeHit(SDamageInfo*) override { return 1; }
};

// Owns everything the globals point at: heroes[0] and the set's lists hold raw pointers to these
// members, so the object must live as long as anything uses gSet.
struct SScenery {
    CTempTree tree;
    CStandInHero hero;
    std::vector<std::unique_ptr<CVantorActor>> actors;
    std::vector<std::unique_ptr<CBenchBoxMan>> men;

    SScenery() {
        installFileHooks();
        if (!fixture::writeSceneryData(tree.root())) std::fprintf(stderr, "cannot write the scenery data\n");
        const std::string error = fixture::loadSceneryRoom();
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        setRandomSeed(2026);
        hero.position = CVector(0, 0, 0);
        heroes[0] = &hero;
        heroCount = 1;
        gGame.frameTime = kStep;
        // Drops whatever loading the room put in the lists, so that only the actors made here are
        // counted and run.
        gSet->setActors.count = gSet->characters.count = 0;
        for (int i = 0; i < 50; ++i) {
            auto man = std::make_unique<CBenchBoxMan>();
            std::snprintf(man->name, sizeof man->name, "man%d", i);
            man->radius = 1.0f;
            man->collisionTop = 6.0f;
            // A grid of ten columns and five rows: man 23 has column 3 and row 2, so he stands at
            // x -3.4, z -1.
            man->position = CVector(-10.0f + 2.2f * static_cast<float>(i % 10), 0.0f,
                                    -10.0f + 4.5f * static_cast<float>(i / 10));
            man->updateOrientation();
            gSet->characters.actors[gSet->characters.count++] = man.get();
            men.push_back(std::move(man));
        }
        for (int i = 0; i < 50; ++i) {
            auto litter = std::make_unique<CTrash>();
            litter->homePos =
                CVector(-8.0f + 0.3f * static_cast<float>(i), 0.0f, -6.0f + 0.2f * static_cast<float>(i));
            litter->position = litter->homePos;
            litter->setup();
            actors.push_back(std::move(litter));
        }
        for (int i = 0; i < 50; ++i) {
            auto bat = std::make_unique<CBat>();
            // Each bat gets its own param, from 0 to 19.6, so the 50 do not all start alike.
            bat->param = 0.4f * static_cast<float>(i);
            bat->setup();
            actors.push_back(std::move(bat));
        }
        for (int i = 0; i < 20; ++i) {
            auto drip = std::make_unique<CDrip>();
            // A diagonal from x -10, z -10 to x 10.9, z 7.1, starting at height 11, above the
            // men's collisionTop of 6.
            drip->homePos =
                CVector(-10.0f + 1.1f * static_cast<float>(i), 11.0f, -10.0f + 0.9f * static_cast<float>(i));
            drip->minAutoDripTime = 0.1f;
            drip->maxAutoDripTime = 0.5f;
            drip->noRockFlag = 1; // the effect pools are not part of the measure
            drip->setup();
            actors.push_back(std::move(drip));
        }
        for (auto& a : actors)
            gSet->setActors.actors[gSet->setActors.count++] = a.get();
        gSet->collisionActors.count = 0;
        // Thirty steps of 1/30 make one simulated second before the first measurement, so the
        // timing does not start from freshly set up actors.
        for (int frame = 0; frame < 30; ++frame)
            pass();
    }
    void pass() {
        for (auto& a : actors) {
            // Set before each process call, so code that asks the set for the current actor finds
            // the one being run; cleared after the loop so no stale pointer stays.
            gSet->currentActor = a.get();
            a->process(kStep);
        }
        gSet->currentActor = nullptr;
    }
};

SScenery& scenery() {
    // Built on the first call, which the benchmark makes before its timed loop. Later runs go on
    // from the state the earlier ones left.
    static SScenery s;
    return s;
}

void BM_SceneryProcessPass(benchmark::State& state) {
    SScenery& s = scenery();
    for (auto _ : state)
        s.pass();
    state.counters["actors"] = static_cast<double>(s.actors.size());
}
BENCHMARK(BM_SceneryProcessPass)->Unit(benchmark::kMicrosecond);

} // namespace
