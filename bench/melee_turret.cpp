// The turrets and crosses in a busy set: 50 turrets tracking among 150 moving characters (200 actors) for
// one frame, and 50 held crosses charging and glinting among 150 others with one release in the frame.
// Goals: the turrets' frame under 2 ms; the crosses' under 0.3 ms (release build, one core).
#include "core/character/character.h"
#include "core/character/trigger.h"
#include "core/items/cross.h"
#include "core/items/turret.h"
#include "core/set/set.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Steps 200 actors by a sixteenth of a second per iteration, in two line-ups drawn from one scene.
// The scene is built once and owns its actors; each benchmark first loads its own line-up into the
// global set, because the other may have left its list there. Nothing is reset between iterations,
// so turrets and crosses carry their state from frame to frame.
constexpr float kFrame = 1.0f / 16.0f;

// A character that walks on the spot, answers shots with its box and only counts them.
class CWalkingTarget : public CCharacter {
  public:
    int hits = 0;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    // One unit wide and 1.8 tall, with the position at the feet.
    CBoundingBox3D getLocalBox() override { return {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.8f, 0.5f}}; }
    int getDeathState() override { return 0; }
    int ignoresShots() override { return 0; }
    int isMoving() override { return 1; }
    int takeHit(SDamageInfo*) override { return ++hits; }
    // Empty, so a walker adds little more than a virtual call and the frame's time is that of the
    // turrets or crosses. Walkers also keep their places for the whole run.
    void process(float) override {}
};

struct Busy {
    CTempTree tree;
    // Owns every actor; the vectors below hold plain pointers to the same objects.
    std::vector<std::unique_ptr<CVantorActor>> actors;
    std::vector<CVantorActor*> turretFrame, crossFrame;
    std::vector<CCross*> crosses;
    CTrigger zone;

    Busy() {
        fixture::writeMeleeModels(tree.root());
        zone.position = CVector(0, 0, 30);
        zone.triggerSize = CVector(60, 9, 30);
        zone.updateOrientation();
        std::vector<CWalkingTarget*> walkers;
        for (int i = 0; i < 150; ++i) {
            auto* w = new CWalkingTarget;
            std::snprintf(w->name, sizeof w->name, "walker%d", i);
            // Six rows of 25, 2 apart in x and 3 apart in z: walker 149 is in column 24 of row 5,
            // at (23, 0, 35).
            w->position = CVector(-25.0f + float(i % 25) * 2.0f, 0.0f, 20.0f + float(i / 25) * 3.0f);
            w->updateOrientation();
            actors.emplace_back(w);
            walkers.push_back(w);
        }
        for (int i = 0; i < 50; ++i) {
            auto* t = new CTurret;
            std::snprintf(t->name, sizeof t->name, "turret%d", i);
            t->position = CVector(-25.0f + float(i), 2.0f, 0.0f);
            t->updateOrientation();
            std::snprintf(t->activateEvent, sizeof t->activateEvent, "%s", "TRUE");
            t->guardZoneTriggerPtr = &zone;
            t->setup();
            // Set after setup(), so nothing done there can overwrite it.
            t->state = 2;
            actors.emplace_back(t);
            turretFrame.push_back(t);
        }
        for (int i = 0; i < 50; ++i) {
            auto* c = new CCross;
            std::snprintf(c->name, sizeof c->name, "cross%d", i);
            // Crosses go to the first 50 walkers, the two front rows, one each.
            c->position = walkers[static_cast<size_t>(i)]->position + CVector(0.4f, 1.0f, 0.0f);
            c->updateOrientation();
            c->setup();
            c->pickedUp(walkers[static_cast<size_t>(i)]);
            actors.emplace_back(c);
            crosses.push_back(c);
            crossFrame.push_back(c);
        }
        // The walkers join both line-ups, giving 50 + 150 = 200 actors in each; turrets and
        // crosses are never listed together.
        for (CWalkingTarget* w : walkers) {
            turretFrame.push_back(w);
            crossFrame.push_back(w);
        }
    }

    void list(const std::vector<CVantorActor*>& frame) {
        gSet->setActors.count = 0;
        for (CVantorActor* a : frame)
            gSet->setActors.actors[gSet->setActors.count++] = a;
        // Comes last, once the actor list holds the whole line-up.
        gSet->buildCollisionActorList();
    }
};

Busy& busy() {
    // Built on the first call, which each benchmark makes ahead of its timed loop.
    static Busy b;
    return b;
}

void BM_FiftyTurretsTrackingAmongTwoHundred(benchmark::State& state) {
    Busy& b = busy();
    b.list(b.turretFrame);
    for (auto _ : state)
        for (CVantorActor* a : b.turretFrame)
            a->process(kFrame);
}
BENCHMARK(BM_FiftyTurretsTrackingAmongTwoHundred)->Unit(benchmark::kMicrosecond);

void BM_FiftyCrossesChargingWithOneRelease(benchmark::State& state) {
    Busy& b = busy();
    b.list(b.crossFrame);
    size_t next = 0;
    for (auto _ : state) {
        for (CVantorActor* a : b.crossFrame)
            a->process(kFrame);
        // Crosses take turns, so each is processed for 50 frames, 50 / 16 = 3.125 s of game time,
        // between two of its releases.
        b.crosses[next]->releaseBlast();
        next = (next + 1) % b.crosses.size();
    }
}
// Reported in microseconds, so the goal of 0.3 ms reads as 300.
BENCHMARK(BM_FiftyCrossesChargingWithOneRelease)->Unit(benchmark::kMicrosecond);

} // namespace
