// Saved games and mission files: saving the demo mission (with its fsyncs; goal under 50 ms), loading it,
// and writing and reading a mission of 3000 actors.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "support/stream/stream.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void startDemoMission() {
    const std::string text = demoMissionText();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    gSit.load(&in, 1);
    gSit.createHeros(nullptr);
    gSit.prepareRun();
}

std::string missionText() {
    COutStreamMemory out;
    gSit.saveStream(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

void BM_SaveDemoGame(benchmark::State& state) {
    CTempTree tree;
    startDemoMission();
    for (auto _ : state)
        benchmark::DoNotOptimize(saveGame("bench.mor"));
    gSit.clear();
}
BENCHMARK(BM_SaveDemoGame)->Unit(benchmark::kMillisecond);

void BM_LoadDemoGame(benchmark::State& state) {
    CTempTree tree;
    startDemoMission();
    saveGame("bench.mor");
    const std::string file = tree.read("save/bench.mor");
    for (auto _ : state) {
        std::string text, refusal;
        expandSavedGameFile(file, text, refusal);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(readSavedGameText(&in, 1, refusal));
    }
    gSit.clear();
}
BENCHMARK(BM_LoadDemoGame)->Unit(benchmark::kMillisecond);

void fill3000() {
    gSit.clear();
    for (int i = 0; i < kMaxLoadedActors; ++i) {
        auto* actor = static_cast<CHeroPlaceholder*>(createActor("CHeroPlaceholder"));
        actor->index = i % 4;
        actor->position = {static_cast<float>(i), 0, 0};
        gSit.addActor(actor);
    }
}

void BM_Save3000ActorMission(benchmark::State& state) {
    fill3000();
    for (auto _ : state)
        benchmark::DoNotOptimize(missionText());
    gSit.clear();
}
BENCHMARK(BM_Save3000ActorMission)->Unit(benchmark::kMillisecond);

void BM_Load3000ActorMission(benchmark::State& state) {
    fill3000();
    const std::string text = missionText();
    for (auto _ : state) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        gSit.load(&in, 1);
    }
    gSit.clear();
}
BENCHMARK(BM_Load3000ActorMission)->Unit(benchmark::kMillisecond);

} // namespace
