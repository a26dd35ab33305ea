// Monsters in the demo room. 50 ghouls chasing the hero: one set process has a goal of 3 ms on one core
// and at most 1.5 times the set process of 50 plain walking box-men measured in the same run. 50 skeletons
// gliding back together (1,000 body parts placed per frame): a goal of 1 ms.
#include "core/character/character.h"
#include "core/enemies/boneguy.h"
#include "core/enemies/ghoul.h"
#include "core/enemies/monster_kit.h"
#include "core/game/game.h"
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
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 50;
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
    std::vector<std::unique_ptr<CPlainWalker>> walkers;
    std::vector<std::unique_ptr<CGhoul>> ghouls;
    std::vector<std::unique_ptr<CBoneGuy>> skeletons;

    SRoom() {
        installFileHooks();
        if (!writeStakeModel(tree.root()) || !writeWalkingBoxMan(tree.root()) ||
            !writeDemoBoxMan(tree.root()) || !writeMonsterModel(tree.root(), "guul") ||
            !writeMonsterModel(tree.root(), "boneguy"))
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

            auto ghoul = std::make_unique<CGhoul>();
            std::snprintf(ghoul->name, sizeof ghoul->name, "ghoul%d", i);
            ghoul->position = spot(i);
            ghoul->updateOrientation();
            ghoul->setup();
            ghoul->victim = &hero;
            ghoul->lookTimer = 1.0e9f;
            ghouls.push_back(std::move(ghoul));

            auto skeleton = std::make_unique<CBoneGuy>();
            std::snprintf(skeleton->name, sizeof skeleton->name, "bones%d", i);
            skeleton->position = spot(i);
            skeleton->updateOrientation();
            skeleton->setup();
            skeletons.push_back(std::move(skeleton));
        }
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

void BM_SetProcessFiftyGhoulsChasing(benchmark::State& state) {
    SRoom& r = room();
    r.enter(r.ghouls);
    for (auto _ : state)
        gSet->process();
    int chasing = 0;
    for (const auto& ghoul : r.ghouls)
        chasing += ghoul->victim.get() != nullptr;
    state.counters["chasing"] = chasing;
}
BENCHMARK(BM_SetProcessFiftyGhoulsChasing)->Unit(benchmark::kMillisecond);

void BM_FiftySkeletonsGliding(benchmark::State& state) {
    SRoom& r = room();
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

} // namespace
