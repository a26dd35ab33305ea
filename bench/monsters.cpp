// Monsters in the demo room. 50 ghouls chasing the hero: one set process has a goal of 3 ms on one core
// and at most 1.5 times the set process of 50 plain walking box-men measured in the same run. 50 skeletons
// gliding back together (1,000 body parts placed per frame): a goal of 1 ms. The graveyard: 50 zombies
// chasing in a set of 1,000 actors with 100 body parts and sticks lying about, 4 ms a set process, printed
// beside the same graveyard without its idle actors (what the actor count adds); one zombie's body-part
// scan over a set of 2,000 actors, 50 us; 50 soldiers and ghosts chasing, 3 ms and at most 1.5 times the
// 50 walkers.
#include "bench/bench_floor_set.h"
#include "bench/enemy_bench_room.h"
#include "core/enemies/boneguy.h"
#include "core/enemies/confederate.h"
#include "core/enemies/ghoul.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/phantom_soldiers.h"
#include "core/enemies/zombie.h"
#include "core/items/body_part.h"
#include "core/items/box_actor.h"
#include "tests/fixtures/monster_models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kSetActors = 1000;
constexpr int kScanActors = 2000;
constexpr int kSticks = 50;
constexpr int kBodyParts = 50;

// The zombie bodies the graveyard uses: each has the fast chase, and "newzomb1" carries in the other hand.
const char* const kGraveyardModels[] = {"zombie1.dfm", "newzomb1.dfm", "newzchik.dfm", "zombho1.dfm"};

struct SMonsterRoom : SRoom {
    std::vector<std::unique_ptr<CGhoul>> ghouls;
    std::vector<std::unique_ptr<CBoneGuy>> skeletons;
    std::vector<std::unique_ptr<CZombie>> zombies;
    std::vector<std::unique_ptr<CEnemy>> soldiers;
    std::vector<std::unique_ptr<CBoxActor>> sticks;
    std::vector<CBodyPart*> bodyParts; // the mission owns them
    std::vector<std::unique_ptr<CBenchActor>> idle;

    SMonsterRoom() {
        bool written = writeMonsterModel(tree.root(), "guul") && writeMonsterModel(tree.root(), "boneguy") &&
                       writeStickModel(tree.root());
        for (const char* model : kZombieModels)
            written = written && writeMonsterModel(tree.root(), model);
        for (const char* model : {"con_vadrin", "conzombie_vadrin", "unzombie_kestor"})
            written = written && writeMonsterModel(tree.root(), model);
        if (!written) std::fprintf(stderr, "cannot write the monster bodies\n");
        for (int i = 0; i < kCount; ++i) {
            ghouls.push_back(makeChaser<CGhoul>("ghoul", i, &hero));

            auto skeleton = std::make_unique<CBoneGuy>();
            place(skeleton.get(), "bones", i);
            skeleton->setup();
            skeletons.push_back(std::move(skeleton));

            zombies.push_back(makeChaser<CZombie>("zombie", i, &hero, kGraveyardModels[i % 4]));
            zombies.back()->startChase();

            switch (i % 3) {
            case 0:
                soldiers.push_back(makeChaser<CConfederate>("rebel", i, &hero));
                break;
            case 1:
                soldiers.push_back(makeChaser<CConfederateZombie>("rebelGhost", i, &hero));
                break;
            default:
                soldiers.push_back(makeChaser<CUnionZombie>("unionGhost", i, &hero));
                break;
            }
        }
        // Long sticks anyone may pick up, and forearms cut from a zombie, lying between the places.
        for (int i = 0; i < kSticks; ++i) {
            auto stick = std::make_unique<CBoxActor>();
            std::snprintf(stick->name, sizeof stick->name, "stick%d", i);
            stick->model.setModelName("stick.kfm");
            stick->pickupType = 3;
            stick->position = spot(i) + CVector(2.2f, 0.0f, 2.2f);
            stick->updateOrientation();
            stick->setup();
            sticks.push_back(std::move(stick));
        }
        CZombie donor;
        std::snprintf(donor.name, sizeof donor.name, "donor");
        donor.modelInstance.setModelName("zombie1.dfm");
        donor.setup();
        donor.modelInstance.updatePose();
        for (int i = 0; i < kBodyParts; ++i) {
            const int part = donor.parts[i % 2 ? CZombie::eL4Arm : CZombie::eR4Arm];
            donor.modelInstance.partStatus[part] = 1;
            CBodyPart* bodyPart = donor.modelInstance.createBodyPartFromModel(
                part, spot(i) + CVector(2.2f, 1.0f, 0.0f), CVector(0, 0, 0), CVector(0, 0, 0), &donor);
            if (bodyPart) bodyParts.push_back(bodyPart);
        }
        for (int i = 0; i < kScanActors; ++i) {
            auto actor = std::make_unique<CBenchActor>();
            std::snprintf(actor->name, sizeof actor->name, "idle%d", i);
            actor->position = CVector(static_cast<float>(i % 40), 0, static_cast<float>(i / 50));
            idle.push_back(std::move(actor));
        }
    }
    // The zombies, the sticks and body parts, and idle actors up to `total` with the hero.
    std::vector<CVantorActor*> graveyard(int total) {
        std::vector<CVantorActor*> list;
        for (auto& zombie : zombies)
            list.push_back(zombie.get());
        for (auto& stick : sticks)
            list.push_back(stick.get());
        for (CBodyPart* part : bodyParts)
            list.push_back(part);
        for (int i = 0; static_cast<int>(list.size()) + 1 < total; ++i)
            list.push_back(idle[static_cast<size_t>(i)].get());
        return list;
    }
};

SMonsterRoom& room() {
    static SMonsterRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyGhoulsChasing(benchmark::State& state) {
    SMonsterRoom& r = room();
    measureChasing(state, r, r.ghouls);
}
BENCHMARK(BM_SetProcessFiftyGhoulsChasing)->Unit(benchmark::kMillisecond);

void BM_FiftySkeletonsGliding(benchmark::State& state) {
    SMonsterRoom& r = room();
    int parts = 0;
    for (auto& skeleton : r.skeletons) {
        if (skeleton->blownUp == 0) {
            skeleton->explode();
            skeleton->reassemble();
        }
        parts += skeleton->boxCount;
    }
    float param = 0.0f;
    for (auto _ : state) {
        param += kStep / 2.0f;
        if (param >= 1.0f) param = 0.0f;
        for (auto& skeleton : r.skeletons)
            monster_kit::glideParts(skeleton->boxes, skeleton->boxCount, param);
    }
    state.counters["parts"] = parts;
}
BENCHMARK(BM_FiftySkeletonsGliding)->Unit(benchmark::kMicrosecond);

// The graveyard with `total` actors in the set: kSetActors, or the zombies, sticks and body parts alone
// (the peer that shows what the idle actors add).
void measureGraveyard(benchmark::State& state, int total) {
    SMonsterRoom& r = room();
    r.enterActors(r.graveyard(total));
    for (auto _ : state)
        gSet->process();
    int carrying = 0;
    for (const auto& zombie : r.zombies)
        carrying += zombie->hands[0].actor.get() || zombie->hands[1].actor.get();
    state.counters["setActors"] = gSet->setActors.count;
    state.counters["bodyParts"] = static_cast<double>(r.bodyParts.size());
    state.counters["chasing"] = countChasing(r.zombies);
    state.counters["carrying"] = carrying;
}

void BM_SetProcessFiftyZombiesChasingAmongAThousand(benchmark::State& state) {
    measureGraveyard(state, kSetActors);
}
BENCHMARK(BM_SetProcessFiftyZombiesChasingAmongAThousand)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyZombiesChasingWithoutIdleActors(benchmark::State& state) {
    measureGraveyard(state, 0);
}
BENCHMARK(BM_SetProcessFiftyZombiesChasingWithoutIdleActors)->Unit(benchmark::kMillisecond);

// One search for something to pick up over 2,000 actors, none of them within reach: the whole list is
// looked at, the 100 parts and sticks among them measured.
void BM_ZombieBodyPartScanOfTwoThousand(benchmark::State& state) {
    SMonsterRoom& r = room();
    r.enterActors(r.graveyard(kScanActors), 0);
    CZombie& zombie = *r.zombies.front();
    zombie.releaseHand(0, nullptr);
    zombie.releaseHand(1, nullptr);
    zombie.position = CVector(400, 0, 400);
    zombie.partGroupTimer = 1.0e9f;
    int found = 0;
    for (auto _ : state) {
        zombie.pickTarget = ActorRef();
        zombie.pickTimer = 0.0f;
        found = zombie.seekBodyPart(0.0f);
        benchmark::DoNotOptimize(found);
    }
    state.counters["setActors"] = gSet->setActors.count;
    state.counters["found"] = found;
}
BENCHMARK(BM_ZombieBodyPartScanOfTwoThousand)->Unit(benchmark::kMicrosecond);

void BM_SetProcessFiftySoldiersAndGhostsChasing(benchmark::State& state) {
    SMonsterRoom& r = room();
    // The rifle's shot asks its target for its body: the hero wears the box-man.
    r.hero.setCharacterModel("boxman.dfm", "");
    measureChasing(state, r, r.soldiers);
}
BENCHMARK(BM_SetProcessFiftySoldiersAndGhostsChasing)->Unit(benchmark::kMillisecond);

} // namespace
