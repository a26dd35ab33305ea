// Saved games and mission files: saving a small mission (with its fsyncs; goal under 50 ms), loading it,
// saving the demo tree's saved game as a player saves it beside a bare durable write of the same bytes (goal:
// within 1.5x of the bare write, the first save after the mission's start included), and writing and reading
// a mission of 3000 actors.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/journal/field_notes.h"
#include "core/script/script.h"
#include "support/stream/stream.h"
#include "tests/fixtures/demo_world.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The demo tree as mkdemo writes it (its save\\demo.mor is the game's own save right after the mission's
// start), written once per run in a scratch folder.
const std::string& demoRoot() {
    static CTempTree tree(false);
    static const bool written = [] {
        std::string error;
        if (writeDemoWorld(tree.root(), &error)) return true;
        std::fprintf(stderr, "the demo tree cannot be written: %s\n", error.c_str());
        std::abort();
    }();
    (void)written;
    return tree.root();
}

// The demo tree as the current directory for a benchmark's life.
class CInDemoTree {
  public:
    CInDemoTree() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(demoRoot()); }
    ~CInDemoTree() {
        gSit.clear();
        gScript.clear();
        lastFileName[0] = 0;
        std::filesystem::current_path(previous_);
    }

  private:
    std::filesystem::path previous_;
};

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

// The small mission in the demo tree, whose models it loads.
void BM_SaveDemoGame(benchmark::State& state) {
    CInDemoTree tree;
    startDemoMission();
    for (auto _ : state)
        benchmark::DoNotOptimize(saveGame("bench.mor"));
    gSit.clear();
}
BENCHMARK(BM_SaveDemoGame)->Unit(benchmark::kMillisecond);

void BM_LoadDemoGame(benchmark::State& state) {
    CInDemoTree tree;
    startDemoMission();
    saveGame("bench.mor");
    const std::string file = readHostFile("save/bench.mor");
    for (auto _ : state) {
        std::string text, refusal;
        expandSavedGameFile(file, text, refusal);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(readSavedGameText(&in, 1, refusal));
    }
    gSit.clear();
}
BENCHMARK(BM_LoadDemoGame)->Unit(benchmark::kMillisecond);

// Loads the demo tree's saved game as the player's load does (without its loading screen), before the
// mission's loop runs it.
void loadDemoSave(benchmark::State& state) {
    gEventList.resetGameFlags();
    gFieldNotes.reset();
    std::string text, refusal;
    int loaded = expandSavedGameFile(readHostFile("save/demo.mor"), text, refusal);
    if (loaded) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        loaded = readSavedGameText(&in, 0, refusal);
    }
    if (!loaded) state.SkipWithError(("save\\demo.mor does not load: " + refusal).c_str());
}

// The peer: bytes written bare in the save folder with the save's durability (write, fsync, rename over
// the old file, fsync of the folder). Its wall time in milliseconds; negative when a step failed.
double bareDurableWrite(const std::string& bytes) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = open("save/bare.mor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = fd >= 0 && fsync(fd) == 0 && ok;
    ok = fd >= 0 && close(fd) == 0 && ok;
    ok = ok && rename("save/bare.mor.tmp", "save/bare.mor") == 0;
    const int folder = open("save", O_RDONLY | O_DIRECTORY);
    ok = folder >= 0 && fsync(folder) == 0 && ok;
    if (folder >= 0) close(folder);
    return ok ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() : -1;
}

// One quick save timed (manual time), then the bare write of the bytes it saved: the two alternate so that
// the disk's moods fall on both alike. The counters give the bare write's mean and the ratio.
void saveBesideBareWrite(benchmark::State& state, bool firstAfterStart) {
    CInDemoTree tree;
    if (!firstAfterStart) loadDemoSave(state);
    double saveTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        if (firstAfterStart) {
            std::remove("save/quicksavedgame.mor");
            loadDemoSave(state);
        }
        const auto start = std::chrono::steady_clock::now();
        const int saved = saveGame("quicksavedgame.mor");
        const double save = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double bare = bareDurableWrite(readHostFile("save/quicksavedgame.mor"));
        if (!saved || bare < 0) state.SkipWithError("the save or the bare write failed");
        state.SetIterationTime(save / 1000);
        saveTotal += save;
        bareTotal += bare;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareTotal / n;
    state.counters["x_bare"] = saveTotal / bareTotal;
    state.counters["file_bytes"] = static_cast<double>(readHostFile("save/quicksavedgame.mor").size());
}

// The quick save of the loaded demo, again and again: the text, its compression and the durable replace.
void BM_SaveDemoQuickSave(benchmark::State& state) {
    saveBesideBareWrite(state, false);
}
BENCHMARK(BM_SaveDemoQuickSave)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first save after the saved game is loaded (the mission's start), onto a file not there yet.
void BM_FirstSaveAfterDemoStart(benchmark::State& state) {
    saveBesideBareWrite(state, true);
}
BENCHMARK(BM_FirstSaveAfterDemoStart)->UseManualTime()->Unit(benchmark::kMillisecond);

// The save's parts without the disk: the text alone and its compression alone.
void BM_DemoQuickSaveText(benchmark::State& state) {
    CInDemoTree tree;
    loadDemoSave(state);
    size_t size = 0;
    for (auto _ : state) {
        setPropertyCommentsOff(1);
        COutStreamMemory text;
        writeSavedGameText(&text);
        setPropertyCommentsOff(0);
        size = static_cast<size_t>(text.written());
    }
    state.counters["text_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DemoQuickSaveText)->Unit(benchmark::kMillisecond);

void BM_DemoQuickSaveCompression(benchmark::State& state) {
    CInDemoTree tree;
    loadDemoSave(state);
    setPropertyCommentsOff(1);
    COutStreamMemory out;
    writeSavedGameText(&out);
    setPropertyCommentsOff(0);
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    for (auto _ : state)
        benchmark::DoNotOptimize(compressSavedGameText(text));
}
BENCHMARK(BM_DemoQuickSaveCompression)->Unit(benchmark::kMillisecond);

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
