// The hall the hero benchmarks measure in: the room with a doorway as world grid geometry, 1/30 s frames,
// and 50 instances of one hero class placed on a grid of 4.5 units, half walking and half turning on the
// spot. The walkers turn as they go, so they stay in the room.
#pragma once

#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hero_hall {

constexpr int kHeroes = 50;
constexpr float kStep = 1.0f / 30.0f;

// Place i of 50 inside the room.
inline CVector spot(int i) {
    return CVector(4.0f + 4.5f * static_cast<float>(i % 8), 0.0f, 4.0f + 4.5f * static_cast<float>(i / 8));
}

// The room's grid loaded, the path maps reset and the frame time set (the file hooks are in place).
inline void loadRoom() {
    const std::string error =
        loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid()));
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    resetAllPathMaps();
    gGame.frameTime = kStep;
}

// Hero i, named "<prefix><i>", at spot(i) and set up; `equip` arms it before it is told to walk (the even
// ones) or turn (the odd ones) and goes into the set's actor and character lists.
template <class Hero, class Equip> std::unique_ptr<Hero> makeHero(const char* prefix, int i, Equip&& equip) {
    auto hero = std::make_unique<Hero>();
    std::snprintf(hero->name, sizeof hero->name, "%s%d", prefix, i);
    hero->position = spot(i);
    hero->updateOrientation();
    hero->setup();
    equip(*hero);
    if (i % 2 == 0)
        hero->controls.forward = 1;
    else
        hero->controls.turn = (i % 4 == 1) ? 0.1f : -0.1f;
    gSet->setActors.actors[gSet->setActors.count++] = hero.get();
    gSet->characters.actors[gSet->characters.count++] = hero.get();
    return hero;
}

// One set process; the walkers turn as they go.
template <class Hero> void step(std::vector<std::unique_ptr<Hero>>& heroes) {
    for (auto& hero : heroes)
        if (hero->controls.forward) hero->controls.turn = 0.05f;
    gSet->process();
}

// The collision list built over what the set holds, then 30 frames so the measured ones are steady.
template <class Hero> void warmUp(std::vector<std::unique_ptr<Hero>>& heroes) {
    gSet->buildCollisionActorList();
    for (int frame = 0; frame < 30; ++frame)
        step(heroes);
}

// The set process measured; "walking" counts the heroes in their walk state after.
template <class Hero>
void measureSetProcess(benchmark::State& state, std::vector<std::unique_ptr<Hero>>& heroes, int walkState) {
    for (auto _ : state)
        step(heroes);
    int walking = 0;
    for (const auto& hero : heroes)
        walking += hero->currentState() == walkState;
    state.counters["walking"] = walking;
}

} // namespace hero_hall
