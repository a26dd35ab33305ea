// Box props as rigid boxes: 100 weighted chests (2 x 2 x 2, 100 pounds) dropped tumbling onto a flat
// room floor, timed one set frame (every prop's process) while they fall and tumble, and once they all
// sleep; and one push of a chest by a hand entering its side. Goals: a falling frame <= 4 ms, a sleeping
// frame <= 0.1 ms, a push <= 2 us. With the physics library installed, its rigid boxes on the same scene
// (the same chests and poses on a ground plane, stepped at the same 1/80 s steps) are timed beside, no goal.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/items/box_actor.h"
#include "core/model/keyframed_manager.h"
#include "core/path/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

#if MORVALE_HAVE_BULLET
#include <btBulletDynamicsCommon.h>

#include <memory>
#endif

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

// Chest i of a 10 x 10 grid 4 apart, 3 to 7 units up, each tipped its own way.
CVector chestPosition(int i) {
    return CVector(-18.0f + 4.0f * static_cast<float>(i % 10), 3.0f + static_cast<float>(i % 5),
                   -18.0f + 4.0f * static_cast<float>(i / 10));
}
CVector chestAngles(int i) {
    return CVector(0.1f * static_cast<float>(i % 7), 0.3f * static_cast<float>(i % 11),
                   0.05f * static_cast<float>(i % 3));
}

std::vector<CBoxActor*> dropChests() {
    std::vector<CBoxActor*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        auto* b = new CBoxActor;
        b->model.setModelName("chest.kfm");
        b->weightInPounds = 100.0f;
        b->position = chestPosition(i);
        b->orient = chestAngles(i);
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

#if MORVALE_HAVE_BULLET
// The same chests as the physics library's boxes on a ground plane at y = 0, gravity 32 down.
struct BulletChests {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btStaticPlaneShape ground{btVector3(0, 1, 0), 0};
    btBoxShape chest{btVector3(1, 1, 1)};
    btRigidBody floor{0, nullptr, &ground};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    BulletChests() {
        world.setGravity(btVector3(0, -32, 0));
        world.addRigidBody(&floor);
        const btScalar mass = 100.0f / 32.0f;
        btVector3 inertia;
        chest.calculateLocalInertia(mass, inertia);
        for (int i = 0; i < kBoxes; ++i) {
            const CVector at = chestPosition(i), angles = chestAngles(i);
            btQuaternion turn;
            turn.setEulerZYX(angles.z, angles.y, angles.x);
            // The chest's centre is one unit above its origin.
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(turn, btVector3(at.x, at.y + 1.0f, at.z))));
            bodies.push_back(std::make_unique<btRigidBody>(mass, states.back().get(), &chest, inertia));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletChests() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeRigidBody(&floor);
    }
    void frame() { world.stepSimulation(kFrame, 3, 1.0f / 80.0f); }
    int awake() const {
        int n = 0;
        for (const auto& b : bodies)
            n += b->isActive();
        return n;
    }
};

void BM_BulletHundredBoxesFalling(benchmark::State& state) {
    auto chests = std::make_unique<BulletChests>();
    int frames = 0;
    for (auto _ : state) {
        if (frames == 20) {
            state.PauseTiming();
            chests = std::make_unique<BulletChests>();
            frames = 0;
            state.ResumeTiming();
        }
        chests->frame();
        ++frames;
    }
}
BENCHMARK(BM_BulletHundredBoxesFalling)->Unit(benchmark::kMillisecond);

void BM_BulletHundredBoxesAsleep(benchmark::State& state) {
    BulletChests chests;
    for (int f = 0; f < 3000 && chests.awake() > 0; ++f)
        chests.frame();
    state.counters["awake"] = chests.awake();
    for (auto _ : state)
        chests.frame();
}
BENCHMARK(BM_BulletHundredBoxesAsleep)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
