// The hero's action search over a set of 2,000 actors of which none offers an action, so every search
// of the button runs over the whole set: keys, doors, levers, boxes and talking characters in a grid
// around the hero, the nearest rows just out of each search's reach. Goal: under 100 us.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/enemies/mobster.h"
#include "core/items/box_actor.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/pickups.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

namespace {

void BM_FindHeroAction2000(benchmark::State& state) {
    static CTempTree tree;
    static CStandInHero* hero = nullptr;
    static std::vector<CVantorActor*> actors;
    if (!hero) {
        hero = new CStandInHero;
        hero->onGround = 1;
        // The hero and 1,999 others fill the set's list exactly.
        for (int i = 0; i < kMaxSetActors - 1; ++i) {
            CVantorActor* a = nullptr;
            switch (i % 5) {
            case 0:
                a = new CKeyActor;
                break;
            case 1:
                a = new CDoor;
                break;
            case 2:
                a = new CLever;
                break;
            case 3:
                a = new CBoxActor;
                break;
            default: {
                // A plain character: each hero keeps a path map, and the set holds at most 200 of them.
                auto* c = new CCharacter;
                std::strcpy(c->talkToMeEvent, "hello");
                a = c;
            }
            }
            // Rings from 6 units out: inside the 10-unit search box for the first rows, out of every reach.
            const float x = static_cast<float>(i % 40 - 20) * 0.8f,
                        z = 6.0f + static_cast<float>(i / 40) * 0.8f;
            a->position = CVector(x, 0.0f, z);
            a->updateOrientation();
            if (CDoor* d = static_cast<CDoor*>(asActorOfType(a, CDoor::actorType.hash)))
                d->openPoint = a->position;
            actors.push_back(a);
        }
    }
    gSet->setActors.count = gSet->characters.count = 0;
    gSet->setActors.actors[gSet->setActors.count++] = hero;
    for (CVantorActor* a : actors) {
        gSet->setActors.actors[gSet->setActors.count++] = a;
        if (CCharacter* c = asCharacter(a)) gSet->characters.actors[gSet->characters.count++] = c;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hero->findHeroAction(0));
    gSet->setActors.count = gSet->characters.count = 0;
}
BENCHMARK(BM_FindHeroAction2000)->Unit(benchmark::kMicrosecond);

} // namespace
