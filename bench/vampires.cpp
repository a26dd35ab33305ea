// The vampire's night creatures in the demo room. 200 circling bats flying about the hero: one set process
// has a goal of 1 ms on one core. The boss in the middle of his morph (both bodies, three cloths, the
// morph's bat model stepped): a goal of 1 ms. 50 bat men chasing the hero: a goal of 3 ms and at most 1.5
// times the set process of 50 plain walking box-men measured in the same run.
#include "core/character/character.h"
#include "core/enemies/bat_men.h"
#include "core/enemies/tvbat.h"
#include "core/enemies/vampire_boss.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/seams/hero_seams.h"
#include "core/set/set.h"
#include "core/set/waypoint.h"
#include "core/set/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/vampire_art.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 50;
constexpr int kBats = 200;
constexpr float kStep = 1.0f / 30.0f;

// A plain box-man walking to random goals in the room (the yardstick).
class CPlainWalker : public CCharacter {
  public:
    std::mt19937* random = nullptr;
    CVector goal{20, 0, 20};

    SActorType* getActorType() const override { return &CCharacter::actorType; }
    void pickGoal() {
        std::uniform_real_distribution<float> at(4.0f, 36.0f);
        goal = CVector(at(*random), 0.0f, at(*random));
    }
    void process(float dt) override {
        if (!updateCommon(dt)) return;
        modelInstance.rootMotion = CVector(0, 0, 0);
        float remaining = dt;
        for (int pass = 0; pass < 20 && remaining > 0.0f; ++pass) {
            const int signal = modelInstance.advance(&remaining);
            if (signal > 0 && signal < 100) handleMotionEvent(signal);
        }
        moveStep = modelInstance.rootMotion.z;
        setTurnRate(dt);
        if (walkToPoint(goal, nullptr, CVector(0, 0, 0), 1.0f, 0.0f) == 1) pickGoal();
        applyGravity(dt);
        moveWithCollision(speedVector * dt + pendingMove);
        pendingMove = CVector(0, 0, 0);
        modelInstance.rootMotion = CVector(0, 0, 0);
        applyPendingTurn();
        modelInstance.applyMotion();
        animate(dt);
    }
};

CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

struct SRoom {
    CTempTree tree;
    std::mt19937 random{2026};
    CStandInHero hero;
    CWayPoint points[4];
    std::vector<std::unique_ptr<CPlainWalker>> walkers;
    std::vector<std::unique_ptr<CBatman>> batmen;
    std::vector<std::unique_ptr<CTVBat>> bats;
    std::vector<std::unique_ptr<CVampireBoss>> boss;

    SRoom() {
        installFileHooks();
        if (!writeStakeModel(tree.root()) || !writeWalkingBoxMan(tree.root()) ||
            !writeDemoBoxMan(tree.root()) || !fixture::writeVampireArt(tree.root()))
            std::fprintf(stderr, "cannot write the bodies\n");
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
        const CVector corners[4] = {{6, 0, 6}, {34, 0, 6}, {34, 0, 34}, {6, 0, 34}};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(points[i].name, sizeof points[i].name, "wayPoint%d", i);
            points[i].position = corners[i];
        }
        for (int i = 0; i < kCount; ++i) {
            auto man = std::make_unique<CPlainWalker>();
            std::snprintf(man->name, sizeof man->name, "man%d", i);
            man->random = &random;
            man->radius = 1.0f;
            man->collisionTop = 6.0f;
            man->position = spot(i);
            man->updateOrientation();
            man->setCharacterModel("boxman.dfm", "");
            man->modelInstance.setMotionByName("walk", 0.0f);
            man->pickGoal();
            walkers.push_back(std::move(man));

            auto batman = std::make_unique<CBatman>();
            std::snprintf(batman->name, sizeof batman->name, "batman%d", i);
            batman->position = spot(i);
            batman->updateOrientation();
            batman->setup();
            batman->victim = &hero;
            batman->lookTimer = 1.0e9f;
            batmen.push_back(std::move(batman));
        }
        for (int i = 0; i < kBats; ++i) {
            auto bat = std::make_unique<CTVBat>();
            std::snprintf(bat->name, sizeof bat->name, "bat%d", i);
            bat->position =
                CVector(4.0f + 0.16f * static_cast<float>(i), 6.0f, 4.0f + 0.1f * static_cast<float>(i));
            bat->homePos = CVector(20, 6, 20);
            bat->maxDistance = 40.0f;
            bat->updateOrientation();
            bat->setup();
            bats.push_back(std::move(bat));
        }
        auto vampire = std::make_unique<CVampireBoss>();
        std::snprintf(vampire->name, sizeof vampire->name, "Vampire");
        vampire->position = CVector(12, 0, 12);
        vampire->updateOrientation();
        for (int i = 0; i < 4; ++i)
            vampire->wayPoint[i] = &points[i];
        vampire->setup();
        boss.push_back(std::move(vampire));
    }
    // The set's lists hold the hero and these characters only.
    template <class T> void enter(std::vector<std::unique_ptr<T>>& actors) {
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        gSet->setActors.actors[gSet->setActors.count++] = &hero;
        gSet->characters.actors[gSet->characters.count++] = &hero;
        for (auto& actor : actors) {
            gSet->setActors.actors[gSet->setActors.count++] = actor.get();
            gSet->characters.actors[gSet->characters.count++] = actor.get();
            gSet->enemies.actors[gSet->enemies.count++] = actor.get();
        }
        gSet->buildCollisionActorList();
        for (int frame = 0; frame < 30; ++frame)
            gSet->process();
    }
};

SRoom& room() {
    static SRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.walkers);
    for (auto _ : state)
        gSet->process();
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyBatMenChasing(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.batmen);
    for (auto _ : state)
        gSet->process();
    int chasing = 0;
    for (const auto& batman : r.batmen)
        chasing += batman->victim.get() != nullptr;
    state.counters["chasing"] = chasing;
}
BENCHMARK(BM_SetProcessFiftyBatMenChasing)->Unit(benchmark::kMillisecond);

void BM_SetProcessTwoHundredBatsFlying(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.bats);
    for (auto _ : state)
        gSet->process();
    int flying = 0;
    for (const auto& bat : r.bats)
        flying += bat->state == 0;
    state.counters["flying"] = flying;
}
BENCHMARK(BM_SetProcessTwoHundredBatsFlying)->Unit(benchmark::kMillisecond);

// The boss kept in the middle of turning into the bat: each frame starts again at morphT 0.4.
void BM_SetProcessBossMidMorph(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.boss);
    CVampireBoss& boss = *r.boss.front();
    for (auto _ : state) {
        boss.form = 1;
        boss.morphT = 0.4f;
        boss.position.y = 2.0f;
        gSet->process();
    }
    state.counters["form"] = boss.form;
    state.counters["morphT"] = boss.morphT; // 0.4 and one frame's share: the morph ran
    state.counters["clothPoints"] =
        boss.capeCloth.vertexCount + boss.skirtCloth.vertexCount + boss.wingCloth.vertexCount;
}
BENCHMARK(BM_SetProcessBossMidMorph)->Unit(benchmark::kMillisecond);

} // namespace
