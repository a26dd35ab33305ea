// The set's per-frame and per-view costs at 640 x 480 x 32: one frame of the set (render with its passes
// over a floor grid, with an actor that draws nothing and with a 2000-triangle actor, goal 2 ms) and a camera
// change with warm caches (the fog cache and PVS already written, goal 30 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "bench/bench_floor_set.h"
#include "core/actor/actor.h"
#include "core/camera/camera.h"
#include "core/game/game.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/2d/display_list.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// An actor drawn as a lit mesh of 2000 triangles: a 6 x 6 sheet bent towards the camera (26 x 41
// vertices, their normals), moved, lit and drawn Gouraud-shaded with depth through the set every frame.
class CMeshActor : public CVantorActor {
  public:
    static constexpr int kColumns = 26, kRows = 41;
    static constexpr int kVertices = kColumns * kRows, kTriangles = (kColumns - 1) * (kRows - 1) * 2;
    int32_t points[kVertices][3];
    int32_t normals[kVertices][3];
    SPackedTri tris[kTriangles];

    CMeshActor() {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const float u = static_cast<float>(c) / (kColumns - 1),
                            v = static_cast<float>(r) / (kRows - 1);
                const float angle = (u - 0.5f) * 2.0f;
                const int i = r * kColumns + c;
                points[i][0] = static_cast<int32_t>(3.0f * std::sin(angle) * 256);
                points[i][1] = static_cast<int32_t>(6.0f * v * 256);
                points[i][2] = static_cast<int32_t>(3.0f * (1.0f - std::cos(angle)) * 256);
                normals[i][0] = static_cast<int32_t>(-std::sin(angle) * 65536);
                normals[i][1] = 0;
                normals[i][2] = static_cast<int32_t>(-std::cos(angle) * 65536);
            }
        int t = 0;
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c) {
                const auto at = [&](int rr, int cc) { return static_cast<uint16_t>(rr * kColumns + cc); };
                tris[t++] = {{at(r, c), at(r + 1, c + 1), at(r + 1, c)}, {}, {}};
                tris[t++] = {{at(r, c), at(r, c + 1), at(r + 1, c + 1)}, {}, {}};
            }
    }
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    CBoundingBox3D getLocalBox() override { return {{-3, 0, -1}, {3, 6, 3}}; }
    int render() override {
        const CBoundingBox3D box = getLocalBox();
        gSet->setLightingFrame(&position, &orient, &box.min, &box.max, nullptr);
        gRenderer->setObjectPosition(position.x, position.y, position.z);
        gSet->rotateVerticies(kVertices, points);
        gSet->lightVerticies(kVertices, kTriangles, tris, points, 0, normals);
        gSet->drawGZFacetList(tris, kTriangles, RM_Z_TEST | RM_Z_WRITE | RM_VERTEX_RGB);
        return 1;
    }
};

// A set of one camera over a floor of 8 x 1 x 8 cubes, with one actor in view.
struct SBenchSet {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CBenchActor nothing;
    CMeshActor mesh;
    CVantorActor& actor;

    explicit SBenchSet(bool withMesh = false) : actor(withMesh ? static_cast<CVantorActor&>(mesh) : nothing) {
        C3DSCamera& camera = makeBenchFloorSet(tree, set.get());
        camera.ambient = 0.5f; // the mesh is lit
        actor.position = CVector(32, 1, 20);
        actor.updateOrientation();
        actor.drawFirstPass = 1;
        set->setActors.actors[set->setActors.count++] = &actor;
        set->renderedActors.actors[set->renderedActors.count++] = &actor;
        gGame.frameTime = 1.0f / 60.0f;
        gGame.shadowFlag = 0;
        set->initScene();
        set->setCameraView(0); // writes the fog cache and captures the PVS
    }
    ~SBenchSet() {
        set->releaseScene();
        gWorldGrid.clear();
    }
};

void setFrame(benchmark::State& state) {
    SBenchSet bench;
    for (auto _ : state) {
        bench.actor.position.x += 0.001f; // moved: drawn every frame
        bench.set->render();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(setFrame)->Unit(benchmark::kMillisecond);

// The same frame with the 2000-triangle actor moved and drawn (goal 2 ms).
void setFrameMeshActor(benchmark::State& state) {
    SBenchSet bench(true);
    for (auto _ : state) {
        bench.actor.position.x += 0.001f;
        bench.set->render();
        benchmark::ClobberMemory();
    }
    // The actor's share of the frame: pixels it covers (checks that the mesh is really drawn).
    int covered = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            covered += (bench.target.pixel(x, y) & 0xFFFFFF) != 0;
    state.counters["pixels"] = covered;
}
BENCHMARK(setFrameMeshActor)->Unit(benchmark::kMillisecond);

void warmCameraChange(benchmark::State& state) {
    SBenchSet bench;
    for (auto _ : state) {
        bench.set->setCameraView(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(warmCameraChange)->Unit(benchmark::kMillisecond);

} // namespace
