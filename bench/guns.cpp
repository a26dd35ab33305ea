// The guns' shot trace on the 10,000-triangle level: a revolver shot through three characters (targets
// that only count their hits) to a wall beside the bare traceRay calls the same shot makes, a 15-pellet
// shotgun blast, and 400 sparkling pick-ups processed for one frame. Goals: the revolver shot within 1.25
// times the bare traces and under 20 us; the blast under 150 us; the pick-ups under 0.2 ms.
#include "core/base/crt_rand.h"
#include "core/character/character.h"
#include "core/fire/fire.h"
#include "core/items/ammo.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/items/shot_trace.h"
#include "core/items/shotgun.h"
#include "core/math/random.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A living target that answers shots with its box and only counts them.
class CCountingTarget : public CCharacter {
  public:
    int hits = 0;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    CBoundingBox3D getLocalBox() override { return {{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}}; }
    int getDeathState() override { return 0; }
    int ignoresShots() override { return 0; }
    int takeHit(SDamageInfo*) override { return ++hits; }
};

struct Range {
    CTempTree tree;
    CGun* gun = nullptr;
    CShotgun* shotgun = nullptr;
    CCountingTarget targets[3];
    CVector muzzle, end;
    uint32_t fifteenPelletSeed = 0;

    Range() {
        fixture::writeGunModels(tree.root());
        SGeometryGrid g;
        const CGeometrySoup soup = bigLevel(10000, 2024, &g);
        std::vector<uint8_t> bytes = geometryBytes(soup.triangles, g);
        std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        std::string error;
        if (!gWorldGrid.loadBinaryChecked(file, int64_t(bytes.size()), &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fclose(file);
        gun = new CGun;
        shotgun = new CShotgun;
        // A line of fire with a wall 30 to 45 units ahead: the first found from a fixed walk over the level.
        for (int i = 0; i < 100000; ++i) {
            const CVector from(-100.0f + float(i % 200), 2.0f + float(i / 200 % 8),
                               -100.0f + float(i / 1600) * 3.0f);
            const CVector to = from + CVector(0.0f, 0.0f, 50.0f);
            const float f = gWorldGrid.castSegment(from, to, nullptr, nullptr);
            if (f < 0.6f || f > 0.9f) continue;
            if (gWorldGrid.castSegment(from - CVector(0, 0, 2), from, nullptr, nullptr) >= 0.0f) continue;
            for (CWeapon* w : {static_cast<CWeapon*>(gun), static_cast<CWeapon*>(shotgun)}) {
                w->position = from;
                w->updateOrientation();
                w->setup();
            }
            muzzle = gun->localToWorld(gun->getMuzzlePoint());
            end = muzzle + CVector(0.0f, 0.0f, 50.0f);
            for (int t = 0; t < 3; ++t) {
                targets[t].position = muzzle + CVector(0.0f, 0.0f, 5.0f + 6.0f * float(t));
                targets[t].updateOrientation();
            }
            break;
        }
        gSet->setActors.count = 0;
        for (CCountingTarget& t : targets)
            gSet->setActors.actors[gSet->setActors.count++] = &t;
        gSet->buildCollisionActorList();
        // A seed whose first pellet count is 15.
        for (uint32_t seed = 1; seed < 100000; ++seed) {
            crtSrand(seed);
            if (randomInt(10, 15) == 15) {
                fifteenPelletSeed = seed;
                break;
            }
        }
    }
};

Range& range() {
    static Range r;
    return r;
}

void BM_RevolverShotThroughThree(benchmark::State& state) {
    Range& r = range();
    auto hits = [&r] { return r.targets[0].hits + r.targets[1].hits + r.targets[2].hits; };
    const int before = hits();
    for (auto _ : state) {
        r.gun->ammoCount = 6;
        r.gun->fireDelay = 0.0f;
        benchmark::DoNotOptimize(r.gun->fire());
    }
    state.counters["hits per shot"] = double(hits() - before) / double(state.iterations());
}
BENCHMARK(BM_RevolverShotThroughThree);

// The shot trace alone, without the flash, sound and case of the shot around it.
void BM_TraceThroughThree(benchmark::State& state) {
    Range& r = range();
    const CVector direction(0.0f, 0.0f, 50.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(runShotTrace(r.gun, r.muzzle, direction, SShotTraceOptions{}));
}
BENCHMARK(BM_TraceThroughThree);

// The traceRay calls the shot above makes, with the same ray settings and ignores, and nothing else.
void BM_BareTracesOfThatShot(benchmark::State& state) {
    Range& r = range();
    const CVector start = r.muzzle - CVector(0.0f, 0.0f, 1.5f);
    for (auto _ : state) {
        gSet->resetRaytraceState();
        gSet->setRayType(eRayExact);
        gSet->ignore(r.gun);
        for (int t = 0; t < 4; ++t) {
            benchmark::DoNotOptimize(gSet->traceRay(start, r.end));
            if (t < 3) gSet->ignore(&r.targets[t]);
        }
        gSet->resetRaytraceState();
    }
}
BENCHMARK(BM_BareTracesOfThatShot);

void BM_ShotgunBlastOfFifteen(benchmark::State& state) {
    Range& r = range();
    for (auto _ : state) {
        r.shotgun->ammoCount = 6;
        r.shotgun->fireDelay = 0.0f;
        crtSrand(r.fifteenPelletSeed);
        benchmark::DoNotOptimize(r.shotgun->fire());
    }
}
BENCHMARK(BM_ShotgunBlastOfFifteen);

void BM_FourHundredSparklingPickUps(benchmark::State& state) {
    Range& r = range();
    (void)r;
    static std::vector<CVantorActor*> items;
    if (items.empty())
        for (int i = 0; i < 400; ++i) {
            CVantorActor* a = i % 2 ? static_cast<CVantorActor*>(new CAmmo) : new CHealthItem;
            a->position = CVector(float(i % 20), 0.0f, float(i / 20));
            a->setup();
            items.push_back(a);
        }
    for (auto _ : state)
        for (CVantorActor* a : items)
            a->process(1.0f / 30.0f);
}
BENCHMARK(BM_FourHundredSparklingPickUps);

// Prints the figures (CPU time) beside their goals after the run.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            // CPU time: on a shared machine the wall clock also counts the time others ran.
            times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double shot = times_["BM_RevolverShotThroughThree"], bare = times_["BM_BareTracesOfThatShot"];
        const double trace = times_["BM_TraceThroughThree"];
        std::printf("revolver shot %.2f us (goal under 20), %.2f x its bare traces (goal within 1.25)\n",
                    shot / 1000.0, bare > 0 ? shot / bare : 0.0);
        std::printf("its trace alone %.2f us, %.2f x the bare traces\n", trace / 1000.0,
                    bare > 0 ? trace / bare : 0.0);
        std::printf("15-pellet blast %.2f us (goal under 150)\n",
                    times_["BM_ShotgunBlastOfFifteen"] / 1000.0);
        std::printf("400 pick-ups %.3f ms (goal under 0.2)\n",
                    times_["BM_FourHundredSparklingPickUps"] / 1e6);
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
