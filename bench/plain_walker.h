// The yardstick of the monster benchmarks: a plain box-man walking to random goals in the demo room, and
// the room's places for fifty of anything.
#pragma once

#include "core/character/character.h"
#include "core/set/set.h"

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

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

inline CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

// Walker i at its place, walking on the box-man's body (written beforehand) toward a first random goal.
inline std::unique_ptr<CPlainWalker> makeWalker(int i, std::mt19937& random) {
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
    return man;
}

// The set's lists hold the hero and these characters only; then 30 frames settle them.
template <class T> void enterSet(CVantorActor* hero, std::vector<std::unique_ptr<T>>& actors) {
    gSet->setActors.count = 0;
    gSet->characters.count = 0;
    gSet->enemies.count = 0;
    gSet->setActors.actors[gSet->setActors.count++] = hero;
    gSet->characters.actors[gSet->characters.count++] = hero;
    for (auto& actor : actors) {
        gSet->setActors.actors[gSet->setActors.count++] = actor.get();
        gSet->characters.actors[gSet->characters.count++] = actor.get();
    }
    gSet->buildCollisionActorList();
    for (int frame = 0; frame < 30; ++frame)
        gSet->process();
}
