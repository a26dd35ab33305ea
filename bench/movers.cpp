// The movers: a set's process of 20 platforms under way, each with 10 attached actors and 5 riders, among
// 100 listed characters; 10 cars lapping among 50 listed characters; one floor query on 20-step stairs.
// Goals: 0.1 ms, 0.05 ms and 2 us.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/items/platform.h"
#include "core/items/stairs.h"
#include "core/items/teleport.h"
#include "core/items/vehicle.h"
#include "core/set/set.h"
#include "tests/fixtures/mover_models.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Times the process() calls of platforms and cars, and floor queries on stairs; the listed
// characters are there to be found and are not stepped themselves. Both mover benchmarks share one
// scene of 100 characters, create their own movers, and fill the global set through list() before
// timing. Afterwards they empty the set's lists before destroying the movers, so that the set
// keeps no pointers to dead actors. The stairs benchmark uses neither the scene nor the lists.
struct SMoverScene {
    CTempTree tree;
    std::vector<CVantorActor*> characters;
    SMoverScene() {
        fixture::writeMoverModels(tree.root());
        for (int i = 0; i < 100; ++i) {
            auto* c = new CStandInHero;
            // A grid of ten by ten, 6 apart: character 37 stands at (42, 0, 18).
            c->position = CVector(static_cast<float>(i % 10) * 6.0f, 0.0f, static_cast<float>(i / 10) * 6.0f);
            c->updateOrientation();
            characters.push_back(c);
        }
    }
    // The characters in the set's character list (the first `count`) and every actor in its actor list.
    void list(int count, const std::vector<CVantorActor*>& others) {
        // Both lists restart from empty. Characters go into both, the other actors into the actor
        // list only; count may be at most the 100 characters that exist.
        gSet->characters.count = 0;
        gSet->setActors.count = 0;
        for (int i = 0; i < count; ++i) {
            gSet->characters.actors[gSet->characters.count++] = characters[static_cast<size_t>(i)];
            gSet->setActors.actors[gSet->setActors.count++] = characters[static_cast<size_t>(i)];
        }
        for (CVantorActor* a : others)
            gSet->setActors.actors[gSet->setActors.count++] = a;
    }
};

SMoverScene& scene() {
    // Held through a pointer that is not deleted, so the scene's destructor does not run at exit.
    static SMoverScene* s = new SMoverScene;
    return *s;
}

void BM_TwentyPlatformsUnderWay(benchmark::State& state) {
    SMoverScene& s = scene();
    std::vector<CPlatform*> platforms;
    std::vector<CVantorActor*> others;
    for (int p = 0; p < 20; ++p) {
        auto* lift = new CPlatform;
        // Five columns and four rows, 12 apart: platform 7 starts at (24, 0, 12).
        lift->startPos = CVector(static_cast<float>(p % 5) * 12.0f, 0.0f, static_cast<float>(p / 5) * 12.0f);
        lift->endPos = lift->startPos + CVector(0, 10, 0);
        lift->endOrient = quatFromAngles(CVector(0, 1.0f, 0));
        lift->setup();
        for (int a = 0; a < kMaxPlatformAttachments; ++a) {
            auto* crate = new CTeleportDest;
            // Placed from the platform's position, hence after its setup(); x cycles through -1, 0
            // and 1.
            crate->position = lift->position + CVector(static_cast<float>(a % 3) - 1.0f, 0.5f, 0.0f);
            crate->updateOrientation();
            lift->attachActor(crate);
            others.push_back(crate);
        }
        // Five riders each: listed characters whose floor query found this platform.
        for (int r = 0; r < 5; ++r)
            s.characters[static_cast<size_t>(p * 5 + r)]->platform = lift;
        lift->moveTo(1.0f, 0.01f);
        platforms.push_back(lift);
        others.push_back(lift);
    }
    // With 20 platforms of five riders, all 100 characters are riding.
    s.list(100, others);
    for (auto _ : state) {
        for (CPlatform* lift : platforms) {
            lift->process(1.0f / 60.0f);
            // The library chooses how many iterations run, so finished platforms must be sent off
            // again; otherwise later iterations would time platforms standing still.
            if (lift->state != 3) { // a run done: back to the start and on again
                lift->param = 0.0f;
                lift->moveTo(1.0f, 0.01f);
            }
        }
    }
    gSet->characters.count = gSet->setActors.count = 0;
    // The characters outlive this benchmark and the cars' one lists them again, so their platform
    // pointers are cleared before the platforms are destroyed.
    for (CVantorActor* c : s.characters)
        c->platform = nullptr;
    // Holds crates and platforms alike, each once, so this frees all that the benchmark created.
    for (CVantorActor* a : others)
        destroyActor(a);
}
BENCHMARK(BM_TwentyPlatformsUnderWay)->Unit(benchmark::kMicrosecond);

void BM_TenCarsAmongFiftyCharacters(benchmark::State& state) {
    SMoverScene& s = scene();
    std::vector<CVehicle*> cars;
    std::vector<CVantorActor*> others;
    for (int i = 0; i < 10; ++i) {
        auto* car = new CVehicle;
        std::snprintf(car->courseName, sizeof car->courseName, "%s", "lap.pth");
        // Start times from 0 to 90 in steps of 10 keep the cars from running in step.
        car->curTime = static_cast<float>(i) * 10.0f;
        car->setup();
        cars.push_back(car);
        others.push_back(car);
    }
    // The first 50 characters fill the five front rows of the grid, z from 0 to 24.
    s.list(50, others);
    for (auto _ : state)
        for (CVehicle* car : cars)
            car->process(1.0f / 60.0f);
    gSet->characters.count = gSet->setActors.count = 0;
    for (CVantorActor* a : others)
        destroyActor(a);
}
BENCHMARK(BM_TenCarsAmongFiftyCharacters)->Unit(benchmark::kMicrosecond);

void BM_FloorOnTwentyStepStairs(benchmark::State& state) {
    CStairs stairs;
    stairs.count = 20;
    stairs.setup();
    // A fixed seed gives the same points on every run, and drawing them ahead of the loop keeps
    // the generator out of the timing.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> x(-1.5f, 1.5f), z(0.0f, 20.0f);
    std::vector<CVector> points(1024);
    for (CVector& p : points)
        p = CVector(x(rng), 25.0f, z(rng));
    size_t i = 0;
    for (auto _ : state) {
        // The mask works because 1024 is a power of two: query 1024 wraps to point 0 and 1025 to
        // point 1.
        benchmark::DoNotOptimize(stairs.customGetFloorHeight(points[i & 1023], 0.5f, -100.0f));
        ++i;
    }
}
// With no unit set the time is in nanoseconds, so the goal of 2 us reads as 2000.
BENCHMARK(BM_FloorOnTwentyStepStairs);

} // namespace
