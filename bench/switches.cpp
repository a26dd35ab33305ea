// The switch props at play: 50 swinging doors testing 50 listed box-men for a hold, and 50 triggers of
// the hero, moving-actor and actor-type kinds (default test radius) among 500 set actors. One set
// process of each. Goals: 0.1 ms and 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/character/character.h"
#include "core/character/trigger.h"
#include "core/enemies/mobster.h"
#include "core/event/event_list.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Times one process call per prop, with a step of 1/30 s, in a crowd built by hand. Each benchmark
// resets the lists of gSet that it uses, fills them with its own actors, loops over its props and
// then empties the lists before destroying the actors, so that no list is left pointing at a dead
// one.
void BM_FiftyDoorsFiftyBoxMen(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the folder lasts until the program ends.
    static CTempTree tree;
    fixture::writeSwitchModels(tree.root());
    std::vector<CDoor*> doors;
    gSet->characters.count = 0;
    std::vector<CStandInHero*> men;
    for (int i = 0; i < 50; ++i) {
        // The name and origPos are filled in before setup and reposition run. Doors stand 10 apart
        // along x.
        CDoor* d = new CDoor;
        std::snprintf(d->name, sizeof d->name, "Door%d", i);
        d->origPos = CVector(static_cast<float>(i) * 10.0f, 0, 0);
        d->setup();
        d->reposition();
        doors.push_back(d);
        // Near enough in height to be tested, clear of every swing.
        CStandInHero* man = new CStandInHero;
        man->position = CVector(static_cast<float>(i) * 10.0f + 5.0f, 0, 30.0f);
        man->radius = 2.0f;
        men.push_back(man);
        gSet->characters.actors[gSet->characters.count++] = man;
    }
    for (auto _ : state) {
        // State and param are put back before each call, so a door never swings on to its end and
        // every pass repeats the same step.
        for (CDoor* d : doors) {
            d->doorState = 1;
            d->param = 0.25f;
            d->process(1.0f / 30.0f);
        }
        benchmark::DoNotOptimize(doors[0]->param);
    }
    gSet->characters.count = 0;
    for (CDoor* d : doors)
        destroyActor(d);
    for (CStandInHero* m : men)
        destroyActor(m);
}
// The 0.1 ms goal reads as 100 here, or 2 us a door.
BENCHMARK(BM_FiftyDoorsFiftyBoxMen)->Unit(benchmark::kMicrosecond);

void BM_FiftyTriggersAmongFiveHundredActors(benchmark::State& state) {
    CStandInHero hero;
    hero.position = CVector(0, 0, -50);
    heroes[0] = &hero;
    heroCount = 1;
    gSet->setActors.count = 0;
    std::vector<CVantorActor*> actors;
    // The flames form a grid of 25 by 20, 4 apart: number 499 stands at x = 96, z = 76.
    for (int i = 0; i < 500; ++i) {
        CFlame* f = new CFlame;
        std::snprintf(f->name, sizeof f->name, "torch%d", i);
        f->position = CVector(static_cast<float>(i % 25) * 4.0f, 0, static_cast<float>(i / 25) * 4.0f);
        f->updateOrientation();
        actors.push_back(f);
        gSet->setActors.actors[gSet->setActors.count++] = f;
    }
    std::vector<CTrigger*> triggers;
    // Dealt out in turn: 17 triggers each of kinds 0 and 8, and 16 of kind 9.
    const int kinds[] = {0, 8, 9};
    for (int i = 0; i < 50; ++i) {
        CTrigger* t = new CTrigger;
        std::snprintf(t->name, sizeof t->name, "Zone%d", i);
        t->whoTriggers = kinds[i % 3];
        // The nearest flames are at z = 76, 124 away, and the hero is at z = -50.
        t->position = CVector(static_cast<float>(i) * 2.0f, 0, 200.0f); // nobody inside: every test runs
        std::strcpy(t->actorTriggerName, "torch*");
        std::strcpy(t->actorTriggerTypes, "CVantorActor & !CTrigger");
        std::strcpy(t->onName, "inside");
        t->setup();
        triggers.push_back(t);
    }
    for (auto _ : state) {
        for (CTrigger* t : triggers)
            t->process(1.0f / 30.0f);
        benchmark::DoNotOptimize(triggers[0]->triggerState);
    }
    gSet->setActors.count = 0;
    // The hero is a local variable, so its pointer must leave the global array before the function
    // returns.
    heroes[0] = nullptr;
    heroCount = 0;
    for (CTrigger* t : triggers)
        destroyActor(t);
    for (CVantorActor* a : actors)
        destroyActor(a);
    // Drops events still listed, so none carries over into a later run.
    gEventList.clear();
}
// The 1 ms goal reads as 1000 here, or 20 us a trigger.
BENCHMARK(BM_FiftyTriggersAmongFiveHundredActors)->Unit(benchmark::kMicrosecond);

} // namespace
