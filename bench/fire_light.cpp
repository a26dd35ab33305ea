// The weapons of fire and light on the 10,000-triangle level: a light gun's discharge with 50 characters
// in the set's list, 20 of them creatures of the dark standing in the light's cone, and one frame of
// processing for 50 drawn crossbows with lit bolts and 50 sticks of dynamite with burning fuses. Goals: the
// discharge under 150 us; the frame under 0.3 ms.
#include "core/character/character.h"
#include "core/fire/fire.h"
#include "core/items/crossbow.h"
#include "core/items/dynamite.h"
#include "core/items/light_gun.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A character that answers rays with its box, counts its hits and takes its class from a record of its
// own (a creature of the dark, or anyone else).
class CBenchCreature : public CCharacter {
  public:
    SActorType* record = nullptr;
    int hits = 0;
    SActorType* getActorType() const override { return record; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    CBoundingBox3D getLocalBox() override { return {{-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f}}; }
    int getDeathState() override { return 0; }
    int ignoresShots() override { return 0; }
    int takeHit(SDamageInfo*) override { return ++hits; }
};

SActorType* classRecord(const char* name) {
    auto* record = new SActorType{};
    std::strncpy(record->name, name, sizeof record->name - 1);
    record->parent = &CCharacter::actorType;
    record->hash = hashActorTypeName(name);
    return record;
}

struct Range {
    CTempTree tree;
    CLightGun* gun = nullptr;
    CBenchCreature creatures[50];
    std::vector<CCrossbow*> bows;
    std::vector<CDynamite*> sticks;

    Range() {
        fixture::writeFireWeaponModels(tree.root());
        fixture::writeSparkFilter(tree.root());
        SGeometryGrid g;
        const CGeometrySoup soup = bigLevel(10000, 2024, &g);
        std::vector<uint8_t> bytes = geometryBytes(soup.triangles, g);
        std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        std::string error;
        if (!gWorldGrid.loadBinaryChecked(file, int64_t(bytes.size()), &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fclose(file);
        gun = new CLightGun;
        // Open ground 20 units ahead: the first place found from a fixed walk over the level.
        for (int i = 0; i < 100000; ++i) {
            const CVector from(-100.0f + float(i % 200), 2.0f + float(i / 200 % 8),
                               -100.0f + float(i / 1600) * 3.0f);
            if (gWorldGrid.castSegment(from - CVector(0, 0, 4), from + CVector(0, 0, 24), nullptr, nullptr) >=
                0.0f)
                continue;
            gun->position = from;
            gun->updateOrientation();
            gun->setup();
            break;
        }
        SActorType* shadow = classRecord("CShadow");
        SActorType* other = classRecord("CTownsman");
        gSet->setActors.count = 0;
        for (int i = 0; i < 50; ++i) {
            CBenchCreature& c = creatures[i];
            const bool dark = i < 20;
            c.record = dark ? shadow : other;
            std::snprintf(c.name, sizeof c.name, "creature%d", i);
            // The dark ones in the cone 8 to 20 ahead, the rest spread beside and behind the gun.
            c.position =
                dark ? gun->position + CVector(float(i % 5) - 2.0f, -1.0f, 8.0f + float(i / 5) * 3.0f)
                     : gun->position + CVector(float(i % 10) * 3.0f - 40.0f, -1.0f, float(i / 10) - 10.0f);
            c.updateOrientation();
            gSet->setActors.actors[gSet->setActors.count++] = &c;
        }
        for (int i = 0; i < 50; ++i) {
            auto* bow = new CCrossbow;
            bow->position = gun->position + CVector(float(i % 10), 0.0f, float(i / 10) - 30.0f);
            bow->updateOrientation();
            bow->setup();
            bow->weaponState = 2, bow->ammoType = 5, bow->ammoCount = 10;
            bows.push_back(bow);
            auto* stick = new CDynamite;
            stick->position = bow->position + CVector(0.0f, 0.0f, 0.5f);
            stick->updateOrientation();
            stick->setup();
            CDynamite::lightFuse(stick);
            sticks.push_back(stick);
        }
        gSet->buildCollisionActorList();
        gSet->buildActorClassLists();
    }
};

Range& range() {
    static Range r;
    return r;
}

void BM_LightGunDischargeFiftyListedTwentyInTheCone(benchmark::State& state) {
    Range& r = range();
    int hits = 0;
    for (auto _ : state) {
        r.gun->charge = 2.0f;
        r.gun->ammoCount = 20;
        benchmark::DoNotOptimize(r.gun->fire());
    }
    for (const CBenchCreature& c : r.creatures)
        hits += c.hits;
    state.counters["hits per discharge"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_LightGunDischargeFiftyListedTwentyInTheCone);

void BM_FrameOfFiftyLitCrossbowsAndFiftyBurningFuses(benchmark::State& state) {
    Range& r = range();
    int lit = 0;
    for (auto _ : state) {
        for (CCrossbow* bow : r.bows)
            bow->process(1.0f / 30.0f);
        for (CDynamite* stick : r.sticks) {
            if (stick->fuseTime < 0.5f) stick->fuseTime = 3.5f; // kept burning
            stick->process(1.0f / 30.0f);
        }
    }
    for (CCrossbow* bow : r.bows)
        lit += bow->boltFlameLit;
    state.counters["lit bolts"] = lit;
}
BENCHMARK(BM_FrameOfFiftyLitCrossbowsAndFiftyBurningFuses);

// Prints the figures (CPU time) beside their goals after the run.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("discharge %.2f us (goal under 150)\n",
                    times_["BM_LightGunDischargeFiftyListedTwentyInTheCone"] / 1000.0);
        std::printf("crossbows and fuses %.3f ms (goal under 0.3)\n",
                    times_["BM_FrameOfFiftyLitCrossbowsAndFiftyBurningFuses"] / 1e6);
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
