// Cloth worn by the walking box-man. Goals (release build): a 400-particle cape with two collision bones
// steps in at most 200 us (0.5 us a particle); the 800-particle limit in at most 400 us. The wearer's
// posing is not timed.
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/skeleton.h"
#include "tests/fixtures/cth_writer.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_CapeStep(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    CTempTree tree;
    tree.write("data/boxman.skl", fixture::writeSkeleton(fixture::boxManSkeleton()));
    tree.write("models/boxman.dfm", fixture::writeDfm(fixture::boxManModel()));
    tree.write("models/cape.kfm", fixture::writeKfm(fixture::capeKfm(20, rows)));
    fixture::CthFile file = fixture::capeCth(20);
    file.bones.resize(2); // the spine and the left thigh
    tree.write("models/cape.cth", fixture::writeCth(file));
    auto wearer = std::make_unique<CDeformableModelInstance>();
    wearer->setModelName("boxman.dfm");
    wearer->preCache();
    auto cape = std::make_unique<CCloth>();
    cape->load("cape.cth");
    cape->attach(CVector(0, 0, 0), CVector(0, 0, 0), wearer.get());
    wearer->setDesiredState(1, 1);
    float z = 0;
    for (auto _ : state) {
        state.PauseTiming();
        float dt = 1.0f / 30;
        wearer->advance(&dt);
        wearer->updatePose();
        wearer->buildBoneMatrices();
        z += 0.05f;
        state.ResumeTiming();
        cape->update(CVector(0, 0, z), CVector(0, 0, 0), 1.0f / 30, 0, wearer.get());
        benchmark::DoNotOptimize(cape->vertexList[rows * 20 - 1][1]);
    }
    state.counters["particles"] = cape->vertexCount;
    cape.reset();
    wearer.reset();
    flushSkeletons();
}
BENCHMARK(BM_CapeStep)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
