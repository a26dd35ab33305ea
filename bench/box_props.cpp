// Box props as rigid boxes: 100 weighted chests (2 x 2 x 2, 100 pounds) dropped tumbling onto a flat
// room floor, timed one set frame (every prop's process) while they fall and tumble, and once they all
// sleep; and one push of a chest by a hand entering its side. Goals: a falling frame <= 4 ms, a sleeping
// frame <= 0.1 ms, a push <= 2 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/items/box_actor.h"
#include "core/model/keyframed_manager.h"
#include "core/set/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

constexpr int kBoxes = 100;
constexpr float kFrame = 1.0f / 30.0f;

// The room's floor at y = 0 over x, z in -30..30, and the chest model, made once.
void prepareRoom() {
    static CTempTree* tree = nullptr;
    if (tree) return;
    tree = new CTempTree;
    fixture::writeBoxPropModels(tree->root());
    CGeometrySoup floor;
    floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    loadGridBytes(gWorldGrid,
                  geometryBytes(floor.triangles, SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 3, 8}, {}}));
}

// A 10 x 10 grid of chests 4 apart, 3 to 7 units up, each tipped its own way.
std::vector<CBoxActor*> dropChests() {
    std::vector<CBoxActor*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        auto* b = new CBoxActor;
        b->model.setModelName("chest.kfm");
        b->weightInPounds = 100.0f;
        b->position = CVector(-18.0f + 4.0f * static_cast<float>(i % 10), 3.0f + static_cast<float>(i % 5),
                              -18.0f + 4.0f * static_cast<float>(i / 10));
        b->orient = CVector(0.1f * static_cast<float>(i % 7), 0.3f * static_cast<float>(i % 11),
                            0.05f * static_cast<float>(i % 3));
        b->updateOrientation();
        b->wasCreated = 1;
        b->setup();
        boxes.push_back(b);
    }
    return boxes;
}

void freeChests(std::vector<CBoxActor*>& boxes) {
    for (CBoxActor* b : boxes)
        destroyActor(b);
    boxes.clear();
}

void BM_HundredBoxesFalling(benchmark::State& state) {
    prepareRoom();
    std::vector<CBoxActor*> boxes = dropChests();
    int frames = 0;
    for (auto _ : state) {
        // Their first 20 frames (two thirds of a second): falling, landing and tumbling.
        if (frames == 20) {
            state.PauseTiming();
            freeChests(boxes);
            boxes = dropChests();
            frames = 0;
            state.ResumeTiming();
        }
        for (CBoxActor* b : boxes)
            b->process(kFrame);
        ++frames;
    }
    freeChests(boxes);
}
BENCHMARK(BM_HundredBoxesFalling)->Unit(benchmark::kMillisecond);

void BM_HundredBoxesAsleep(benchmark::State& state) {
    prepareRoom();
    std::vector<CBoxActor*> boxes = dropChests();
    int awake = kBoxes;
    for (int f = 0; f < 3000 && awake > 0; ++f) {
        awake = 0;
        for (CBoxActor* b : boxes) {
            b->process(kFrame);
            awake += b->simBox.active;
        }
    }
    state.counters["awake"] = awake;
    for (auto _ : state)
        for (CBoxActor* b : boxes)
            b->process(kFrame);
    freeChests(boxes);
}
BENCHMARK(BM_HundredBoxesAsleep)->Unit(benchmark::kMicrosecond);

void BM_PushAChest(benchmark::State& state) {
    prepareRoom();
    CBoxActor chest;
    chest.model.setModelName("chest.kfm");
    chest.setup();
    for (auto _ : state) {
        chest.position = CVector(0, 0, 0);
        chest.push(CVector(-1.5f, 1, 0), CVector(1, 0, 0));
        benchmark::DoNotOptimize(chest.position);
    }
}
BENCHMARK(BM_PushAChest)->Unit(benchmark::kNanosecond);

} // namespace
