// The room the character benchmarks measure in: the room with a doorway as world grid geometry, a stand-in
// hero in its middle made the local hero, 1/30 s frames, and the yardstick their goals compare against,
// 50 plain box-men walking to random goals.
#pragma once

#include "core/character/basic_enemy.h"
#include "core/character/character.h"
#include "core/character/enemy.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench_room {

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

// An aim target: a box 1 x 4 x 1 on the floor that answers rays and does nothing.
class CBenchTarget : public CEnemy {
  public:
    void process(float) override {}
    CBoundingBox3D getLocalBox() override { return {{-0.5f, 0, -0.5f}, {0.5f, 4, 0.5f}}; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
};

// Place i of 50 on a grid of 4.5 units inside the room.
inline CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

// Names an actor "<prefix><i>" and places it at spot(i) facing +z.
inline void place(CVantorActor* actor, const char* prefix, int i) {
    std::snprintf(actor->name, sizeof actor->name, "%s%d", prefix, i);
    actor->position = spot(i);
    actor->updateOrientation();
}

// An enemy at spot(i) (wearing the model when one is named), set up and chasing the hero from the start.
template <class T>
std::unique_ptr<T> makeChaser(const char* prefix, int i, CVantorActor* hero, const char* model = nullptr) {
    auto enemy = std::make_unique<T>();
    if (model) enemy->modelInstance.setModelName(model);
    place(enemy.get(), prefix, i);
    enemy->setup();
    enemy->setVictim(hero);
    enemy->victim = hero;
    enemy->lookTimer = 1.0e9f;
    if (CBasicEnemy* basic = asBasicEnemy(enemy.get())) {
        basic->aiStates.requestState("Chasing");
        basic->aiStates.update(0.0f);
    }
    return enemy;
}

struct SRoom {
    CTempTree tree;
    std::mt19937 random{2026};
    CStandInHero hero;
    std::vector<std::unique_ptr<CPlainWalker>> walkers;

    // Writes the box-man bodies and makes the walkers; the caller writes the bodies of the measured
    // characters after that (a writer that rewrites the box-man's skeleton no longer reaches the walkers).
    explicit SRoom(bool withWalkers = true) {
        installFileHooks();
        // The walking skeleton is written last: the plain box-man's would take its root motion away.
        if (!writeStakeModel(tree.root()) || !writeWalkingBoxMan(tree.root()))
            std::fprintf(stderr, "cannot write the box-men\n");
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
        for (int i = 0; withWalkers && i < kCount; ++i) {
            auto man = std::make_unique<CPlainWalker>();
            place(man.get(), "man", i);
            man->random = &random;
            man->radius = 1.0f;
            man->collisionTop = 6.0f;
            man->setCharacterModel("boxman.dfm", "");
            man->modelInstance.setMotionByName("walk", 0.0f);
            man->pickGoal();
            walkers.push_back(std::move(man));
        }
    }

    // The set's lists hold the hero and these actors only (characters and enemies in theirs too); then 30
    // frames run so the measured frames are the steady ones.
    void enterActors(const std::vector<CVantorActor*>& actors, int warmFrames = 30) {
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        gSet->setActors.actors[gSet->setActors.count++] = &hero;
        gSet->characters.actors[gSet->characters.count++] = &hero;
        for (CVantorActor* actor : actors) {
            gSet->setActors.actors[gSet->setActors.count++] = actor;
            if (asCharacter(actor)) gSet->characters.actors[gSet->characters.count++] = actor;
            if (asEnemy(actor)) gSet->enemies.actors[gSet->enemies.count++] = actor;
        }
        gSet->buildCollisionActorList();
        for (int frame = 0; frame < warmFrames; ++frame)
            gSet->process();
    }
    // Empties the set's lists, the collision list too: the set must hold no actor a caller is about to free.
    void leaveAll() {
        gSet->setActors.count = gSet->characters.count = gSet->enemies.count = 0;
        gSet->buildCollisionActorList();
    }
    template <class T> void enter(std::vector<std::unique_ptr<T>>& actors, int warmFrames = 30) {
        std::vector<CVantorActor*> list;
        for (auto& actor : actors)
            list.push_back(actor.get());
        enterActors(list, warmFrames);
    }
};

// The set process with the hero and these actors in the room, measured.
template <class T>
void measureSetProcess(benchmark::State& state, SRoom& room, std::vector<std::unique_ptr<T>>& actors) {
    room.enter(actors);
    for (auto _ : state)
        gSet->process();
}

// The yardstick's set process, under the name every character benchmark reports it by.
inline void measureWalkers(benchmark::State& state, SRoom& room) {
    measureSetProcess(state, room, room.walkers);
}

// How many of the actors still have a victim.
template <class T> int countChasing(const std::vector<std::unique_ptr<T>>& actors) {
    int chasing = 0;
    for (const auto& actor : actors)
        chasing += actor->victim.get() != nullptr;
    return chasing;
}

// The set process with these enemies in the room, measured; "chasing" counts those still after a victim.
template <class T>
void measureChasing(benchmark::State& state, SRoom& room, std::vector<std::unique_ptr<T>>& enemies) {
    measureSetProcess(state, room, enemies);
    state.counters["chasing"] = countChasing(enemies);
}

} // namespace bench_room
