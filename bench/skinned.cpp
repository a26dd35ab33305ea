// Skinned characters on a generated 30-bone, 2,000-vertex model (1 to 3 influences per vertex). Goals
// (release build): applyMotion with a tween plus buildBoneMatrices at most 8 us; generatePoints at most
// 25 us per instance; skinning no slower than 1.2 times an Eigen skinning of the same vertices into the
// same fixed-point points, measured in the same run (the ratio is printed after the run).
#include "core/model/deformable_instance.h"
#include "support/stream/stream.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/skeleton_writer.h"

#include <benchmark/benchmark.h>
#define EIGEN_NO_DEBUG 1 // the comparison is against Eigen without its assertions
#include <eigen3/Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times the posing and skinning of one generated character against the same skinning written with
// Eigen. The Scene constructor writes a skeleton and a model as text in memory, reads them back
// through the real loaders and leaves an instance halfway between two motions. The benchmarks
// share that instance through scene(), so the two skinning loops work from whatever bone matrices
// the last pose left. GoalReporter stores the times as they are reported, and main compares them
// with the goals at the end.
constexpr int kBones = 30;
constexpr int kVertices = 2000;
constexpr int kFrames = 40;

// The members stand in order of dependence: the model is given the skeleton's address and the
// instance the model's, and destruction in reverse order takes the instance down first.
struct Scene {
    CSkeleton skeleton;
    CDeformableModel model;
    std::unique_ptr<CDeformableModelInstance> instance;

    Scene() {
        // A fixed seed, so repeated runs of one build measure the same poses and offsets.
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        fixture::SkeletonFile skl;
        // The parents form a binary tree: bones 1 and 2 hang from bone 0, bone 29 from bone 14. A
        // parent's index is always below its child's.
        for (int b = 0; b < kBones; ++b)
            skl.bones.push_back({"bone" + std::to_string(b), b == 0 ? -1 : (b - 1) / 2});
        // Rotations are appended frame by frame with the bones inside, 40 x 30 = 1200 in all,
        // beside one root position and one displacement per frame.
        for (int f = 0; f < kFrames; ++f) {
            for (int b = 0; b < kBones; ++b)
                skl.rotations.push_back(fixture::quatAxisAngle(0.8 * unit(random), 0.3, 0.9, 0.3));
            skl.rootPositions.push_back({0, 1 + 0.1 * unit(random), 0});
            skl.rootDisplacements.push_back({0, 0, 0.1});
        }
        fixture::SkeletonMotion walk;
        walk.name = "walk";
        // The two motions split the 40 frames: walk has 20, and run, copied from it, has the same
        // count starting at frame 20.
        walk.frameCount = kFrames / 2;
        walk.exitFrom = walk.frameCount;
        fixture::SkeletonMotion run = walk;
        run.name = "run";
        run.frameStart = kFrames / 2;
        run.exit.toMotion = 1;
        skl.motionList.states = {"WALK"};
        skl.motionList.motions = {walk, run};

        fixture::DfmFile dfm;
        dfm.skeleton = "bench.skl";
        fixture::DfmLod lod;
        for (int v = 0; v < kVertices; ++v) {
            std::vector<fixture::DfmInfluence> influences;
            // Vertices 0, 1 and 2 get 1, 2 and 3 influences, and so on in turn: 3999 influences
            // over the 2000 vertices, about two each.
            const int count = 1 + v % 3;
            // The steps of 11 keep a vertex's bones distinct. Vertex 5 has three: bones 5, 16 and
            // 27, each with weight 1/3, so the weights sum to 1.
            for (int k = 0; k < count; ++k)
                influences.push_back({(v * 7 + k * 11) % kBones,
                                      1.0 / count,
                                      {unit(random) * 0.3, unit(random) * 0.3, unit(random) * 0.3}});
            lod.vertices.push_back(influences);
        }
        // Each triangle shares a corner with the next: 999 triangles, the last over vertices 1996
        // to 1998.
        for (int t = 0; t + 2 < kVertices; t += 2)
            lod.triangles.push_back({0, {t, t + 1, t + 2}, {0, 0, 0}, {0, 0, 0}});
        dfm.lods = {lod};
        dfm.parts = {{"body", 0, {0}, {{static_cast<int>(lod.triangles.size()), 0}}}};
        dfm.textureCount = 1;
        dfm.textureSets = {{"bench"}};
        for (int b = 0; b < kBones; ++b)
            dfm.boneOffsets.push_back({0, b == 0 ? 0.0 : 0.25, 0.05});
        dfm.boneParts = std::vector<int>(kBones, 0);

        char error[200] = "";
        // Both texts are named variables because the streams get bare pointers into them, which
        // must stay valid until the reads below are done.
        const std::string sklText = fixture::writeSkeleton(skl);
        CInStreamMemory sin(sklText.data(), static_cast<int>(sklText.size()));
        const std::string dfmText = fixture::writeDfm(dfm);
        CInStreamMemory din(dfmText.data(), static_cast<int>(dfmText.size()));
        // The order matters: the model is read against a skeleton already loaded, and attached by
        // hand only if the read left it without one. attachSkeleton is not given the error buffer,
        // so its failure may print an empty reason.
        if (!skeleton.read(&sin, error, sizeof error) || !model.read(&din, error, sizeof error, &skeleton) ||
            (!model.skeleton && !model.attachSkeleton(&skeleton))) {
            std::fprintf(stderr, "bench model: %s\n", error);
            std::abort();
        }
        instance = std::make_unique<CDeformableModelInstance>();
        instance->setup(&model);
        // Motion 0 at frame 3.3 tweened with motion 1 at frame 7.6: fractional frames on both
        // sides. The updatePose that follows is the only posing done when a filter leaves out
        // BM_PoseWithTween.
        instance->setMotion(0, 3.3f);
        instance->tweenMotionNumber = 1;
        instance->tweenFrameNumber = 7.6f;
        instance->tweenType = 3;
        instance->tweenPosition = 0.4f;
        instance->updatePose();
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so loading is never
// measured.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_PoseWithTween(benchmark::State& state) {
    CDeformableModelInstance& instance = *scene().instance;
    float frame = 0;
    for (auto _ : state) {
        instance.curFrameNumber = frame;
        // Steps through 0, 0.37 and so on up to about 15.17, then starts again at 0, which stays
        // inside walk's 20 frames. The tween fields are not touched, so the blend is part of every
        // pass.
        frame = frame > 15.0f ? 0.0f : frame + 0.37f;
        instance.applyMotion();
        instance.buildBoneMatrices();
        benchmark::DoNotOptimize(instance.boneMatrices[kBones - 1].m[3]);
    }
}
BENCHMARK(BM_PoseWithTween);

// Poses nothing itself: only the step from bone matrices to points is timed.
void BM_GeneratePoints(benchmark::State& state) {
    CDeformableModelInstance& instance = *scene().instance;
    for (auto _ : state) {
        instance.generatePoints(0);
        benchmark::DoNotOptimize(instance.points[kVertices - 1][2]);
    }
}
BENCHMARK(BM_GeneratePoints);

// The same weighted sum over Eigen's fixed-size types, from the same bone matrices into the same points.
void BM_EigenSkinning(benchmark::State& state) {
    CDeformableModelInstance& instance = *scene().instance;
    const CDeformableModel& model = scene().model;
    // Allocated once outside the loop, so the timing holds no allocation.
    std::vector<int32_t> out(static_cast<size_t>(kVertices) * 3);
    for (auto _ : state) {
        // Copying the 30 matrices into Eigen's types is inside the timed loop and counts towards
        // Eigen's time. The comma initializer takes the values row by row, whatever the storage
        // order.
        Eigen::Matrix3f rotation[kBones];
        Eigen::Vector3f translation[kBones];
        for (int b = 0; b < kBones; ++b) {
            const CXForm& xf = instance.boneMatrices[b];
            rotation[b] << xf.r(0, 0), xf.r(0, 1), xf.r(0, 2), xf.r(1, 0), xf.r(1, 1), xf.r(1, 2), xf.r(2, 0),
                xf.r(2, 1), xf.r(2, 2);
            translation[b] = {xf.t(0), xf.t(1), xf.t(2)};
        }
        const SVert* vertices = model.vertexList[0];
        for (int i = 0; i < kVertices; ++i) {
            const SVert& v = vertices[i];
            Eigen::Vector3f p;
            // A lone influence has weight 1, so the multiplication by it is left out.
            if (v.boneCount == 1) {
                // The map reads three floats in a row from x, so the offset's coordinates must lie
                // next to each other in memory.
                const Eigen::Map<const Eigen::Vector3f> offset(&v.offsets[0].x);
                p = rotation[v.bones[0]] * offset + translation[v.bones[0]];
            } else {
                p.setZero();
                for (int k = 0; k < v.boneCount; ++k) {
                    const Eigen::Map<const Eigen::Vector3f> offset(&v.offsets[k].x);
                    p += v.weights[k] * (rotation[v.bones[k]] * offset + translation[v.bones[k]]);
                }
            }
            // Points have 8 fraction bits: 1.5 becomes 384. The clamp to 2.0e9 keeps the value
            // within int32_t, whose limit is 2147483647, before the conversion.
            for (int c = 0; c < 3; ++c)
                out[static_cast<size_t>(i) * 3 + c] =
                    static_cast<int32_t>(std::lrint(std::fmin(std::fmax(p[c] * 256.0f, -2.0e9f), 2.0e9f)));
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EigenSkinning);

// Keeps each run's time so the goals can be checked after the table.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    // Keyed by benchmark name. The times come in each benchmark's own unit, and these are
    // nanoseconds only because no benchmark here sets another with Unit.
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry, so operator[] gives 0 and the checks below
    // skip its goal.
    const double pose = reporter.nanoseconds["BM_PoseWithTween"];
    const double ours = reporter.nanoseconds["BM_GeneratePoints"];
    const double eigen = reporter.nanoseconds["BM_EigenSkinning"];
    std::printf("\ngoals:\n");
    if (pose > 0)
        std::printf("  applyMotion with a tween + buildBoneMatrices: %.2f us (goal <= 8)%s\n", pose / 1000,
                    pose <= 8000 ? "" : "  ABOVE GOAL");
    if (ours > 0)
        std::printf("  generatePoints: %.2f us (goal <= 25)%s\n", ours / 1000,
                    ours <= 25000 ? "" : "  ABOVE GOAL");
    // Needs both times from this run: 24000 ns against 20000 ns gives 1.20, which still meets the
    // goal.
    if (ours > 0 && eigen > 0)
        std::printf("  generatePoints / Eigen skinning: %.2f (goal <= 1.2)%s\n", ours / eigen,
                    ours / eigen <= 1.2 ? "" : "  ABOVE GOAL");
    benchmark::Shutdown();
    // A missed goal is only printed; the exit code stays 0.
    return 0;
}
