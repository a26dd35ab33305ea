// The beasts in the demo room, on one core. 50 werewolves chasing the hero: one set process within 3 ms and
// at most 1.5 times the set process of 50 plain walking box-men measured in the same run. 50 shadow beasts
// chasing: 3 ms. A swarm of 400 bugs: one frame on the ground 0.1 ms, swarming over a walking hero 0.15 ms
// (the hero's level has 700 vertices, the most a swarm climbs). The swarm graph of that 700-vertex level:
// 0.2 ms. The 400 bugs drawn at 640 x 480 x 32 in software: 3 ms and at most 1.5 times a plain loop
// drawing the bug model 400 times at the same places (BM_DrawFourHundredBugs over BM_PlainBugModelLoop).
#include "bench/dense_boxman.h"
#include "bench/effects_bench_world.h"
#include "bench/enemy_bench_room.h"
#include "core/actor/damage_info.h"
#include "core/enemies/bugs.h"
#include "core/enemies/shadow_beast.h"
#include "core/enemies/werewolf.h"
#include "engine/render/renderer.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/monster_models.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kBugs = 400;
constexpr int kLevelVertices = 700;
constexpr int kBugFlags = 0x2e7;

// The hero the bugs climb: a box-man that walks on the spot and shrugs off their bites.
class CSwarmedHero : public CStandInHero {
  public:
    void process(float) override {}
    int takeHit(SDamageInfo*) override { return 1; }
};

struct SBeastRoom : SRoom {
    std::vector<std::unique_ptr<CWerewolf>> werewolves;
    std::vector<std::unique_ptr<CShadow>> shadows;
    CSwarmedHero swarmed;
    CBugs groundSwarm, heroSwarm;

    SBeastRoom() {
        const std::filesystem::path models = std::filesystem::path(tree.root()) / "models";
        bool written = writeMonsterModel(tree.root(), "wolfbrn") &&
                       writeMonsterModel(tree.root(), "shadowbeast") &&
                       writeMonsterModel(tree.root(), "guul"); // the swarm is an enemy on the ghoul's body
        for (const char* bug : {"roach.kfm", "hroach.kfm", "mroach.kfm"}) {
            std::ofstream out(models / bug, std::ios::binary);
            out << fixture::writeKfm(fixture::cubeKfm(0.08, "boxman_a"));
            written = written && static_cast<bool>(out.flush());
        }
        std::ofstream body(models / "bugbody.dfm", std::ios::binary);
        body << fixture::writeDfm(bench_models::denseBoxMan(kLevelVertices));
        if (!written || !body.flush()) std::fprintf(stderr, "cannot write the beasts\n");
        body.close();
        for (int i = 0; i < kCount; ++i) {
            werewolves.push_back(makeChaser<CWerewolf>("werewolf", i, &hero));
            shadows.push_back(makeChaser<CShadow>("shadow", i, &hero));
        }
        std::snprintf(swarmed.name, sizeof swarmed.name, "Swarmed");
        swarmed.position = CVector(10, 0, 30);
        swarmed.updateOrientation();
        swarmed.setCharacterModel("bugbody.dfm", "");
        swarmed.modelInstance.setMotionByName("walk", 0.0f);
        swarmed.modelInstance.updatePose();
        for (CBugs* swarm : {&groundSwarm, &heroSwarm}) {
            std::snprintf(swarm->name, sizeof swarm->name, swarm == &groundSwarm ? "ground" : "onHero");
            swarm->count = kBugs;
            std::snprintf(swarm->allowSwarmEvent, sizeof swarm->allowSwarmEvent, "false");
            swarm->position =
                swarm == &groundSwarm ? CVector(30, 0, 8) : swarmed.position + CVector(0.5f, 0, 0.5f);
            swarm->setup();
        }
    }
    int levelVertices() { return swarmed.modelInstance.getModelPtr()->vertexCount[0]; }
    // The hero's next pose of its walk, a frame on.
    void walkHero() {
        float remaining = kStep;
        swarmed.modelInstance.advance(&remaining);
        swarmed.modelInstance.updatePose();
    }
};

SBeastRoom& room() {
    static SBeastRoom r;
    return r;
}

void BM_SetProcessFiftyWalkers(benchmark::State& state) {
    measureWalkers(state, room());
}
BENCHMARK(BM_SetProcessFiftyWalkers)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyWerewolvesChasing(benchmark::State& state) {
    SBeastRoom& r = room();
    measureChasing(state, r, r.werewolves);
}
BENCHMARK(BM_SetProcessFiftyWerewolvesChasing)->Unit(benchmark::kMillisecond);

void BM_SetProcessFiftyShadowBeastsChasing(benchmark::State& state) {
    SBeastRoom& r = room();
    measureChasing(state, r, r.shadows);
}
BENCHMARK(BM_SetProcessFiftyShadowBeastsChasing)->Unit(benchmark::kMillisecond);

void BM_FourHundredBugsOnTheGround(benchmark::State& state) {
    SBeastRoom& r = room();
    r.enterActors({}, 0);
    for (auto _ : state)
        r.groundSwarm.process(kStep);
    state.counters["swarmMode"] = r.groundSwarm.swarmMode;
}
BENCHMARK(BM_FourHundredBugsOnTheGround)->Unit(benchmark::kMicrosecond);

// The hero walks on the spot outside the timing; the swarm's frame climbs his new pose. The bugs start on
// the body: this measures the climbing.
void BM_FourHundredBugsOnAWalkingHero(benchmark::State& state) {
    SBeastRoom& r = room();
    r.enterActors({&r.swarmed}, 0);
    CBugs& swarm = r.heroSwarm;
    if (swarm.swarmMode == 0 && !swarm.startSwarming(&r.swarmed))
        state.SkipWithError("the hero's model was not swarmed");
    // Every bug already on the body, on the edge to its first vertex's first neighbour.
    for (int i = 0; i < swarm.count; ++i) {
        CBugs::SBug& bug = swarm.bugs[i];
        bug.vertex = bug.next;
        bug.next = swarm.swarmGraph[bug.vertex].neighbours[0];
        bug.edgeLength = 0.0f;
    }
    for (int frame = 0; frame < 90; ++frame) {
        r.walkHero();
        swarm.process(kStep);
    }
    for (auto _ : state) {
        state.PauseTiming();
        r.walkHero();
        state.ResumeTiming();
        swarm.process(kStep);
    }
    state.counters["levelVertices"] = r.levelVertices();
    state.counters["onBody"] = swarm.bugsOnBody();
    int lowest = 1 << 30;
    for (int v = 0; v < r.levelVertices(); ++v)
        lowest = std::min(lowest, static_cast<int>(r.swarmed.modelInstance.points[v][1]));
    state.counters["lowestPointY"] = lowest / 256.0;
    state.counters["swarmMode"] = swarm.swarmMode;
}
BENCHMARK(BM_FourHundredBugsOnAWalkingHero)->Unit(benchmark::kMicrosecond);

void BM_SwarmGraphOfASevenHundredVertexLevel(benchmark::State& state) {
    SBeastRoom& r = room();
    CBugs graph;
    for (auto _ : state) {
        graph.buildSwarmGraph(r.swarmed.modelInstance, 0);
        benchmark::DoNotOptimize(graph.graphVertexCount);
    }
    state.counters["levelVertices"] = r.levelVertices();
    state.counters["graphVertices"] = graph.graphVertexCount;
}
BENCHMARK(BM_SwarmGraphOfASevenHundredVertexLevel)->Unit(benchmark::kMicrosecond);

// The drawing world: the software target, the camera down +z, the ground swarm 12 units ahead of it.
struct SBugDrawing {
    SEffectsBenchWorld world;
    CBugs& swarm = room().groundSwarm;
    SBugDrawing() {
        if (!writeDemoBoxMan(world.tree.root())) std::fprintf(stderr, "cannot write the bugs' texture\n");
        swarm.position = CVector(0, -2, 12);
        swarm.updateOrientation();
        swarm.computeSwarmBox();
    }
};

SBugDrawing& drawing() {
    static SBugDrawing* d = new SBugDrawing;
    return *d;
}

void BM_DrawFourHundredBugs(benchmark::State& state) {
    CBugs& swarm = drawing().swarm;
    int visible = 0;
    for (auto _ : state)
        visible = swarm.render();
    state.counters["visible"] = visible;
}
BENCHMARK(BM_DrawFourHundredBugs)->Unit(benchmark::kMillisecond);

void BM_PlainBugModelLoop(benchmark::State& state) {
    CBugs& swarm = drawing().swarm;
    for (auto _ : state) {
        swarm.pushTransform();
        for (int i = 0; i < swarm.count; ++i) {
            const CBugs::SBug& bug = swarm.bugs[i];
            const float offset[3] = {bug.position.x, bug.position.y, bug.position.z};
            gRenderer->pushTransform(bug.orient.x, bug.orient.y, bug.orient.z, offset);
            swarm.bugModels[bug.model].draw(0.0f, kBugFlags);
            gRenderer->popTransform();
        }
        swarm.popTransform();
    }
}
BENCHMARK(BM_PlainBugModelLoop)->Unit(benchmark::kMillisecond);

} // namespace
