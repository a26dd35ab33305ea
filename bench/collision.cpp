// World collision on a 10,000-triangle level: the grid's queries beside the brute-force loop over one flat
// array of the same triangles (same tests), with the ratio printed after the run. Goals: 10- and 40-unit
// rays, floor probes (vertical and radius 1.5) and sweeps of a 1.5 x 6 cylinder moving 1 unit at least 30
// times faster than brute force; 300-unit rays 10 times; a million 10-unit casts per second on one core.
#include "core/path/triangle.h"
#include "core/path/world_grid.h"
#include "tests/fixtures/geometry_writer.h"

#include <benchmark/benchmark.h>

#if MORVALE_HAVE_BULLET
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#endif

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds one triangle soup twice, in the grid and in a flat array, so both sides of a ratio answer
// for the same geometry. A failed load is only printed and the run goes on, so check stderr before
// believing the grid's times.
struct Level {
    CVantorRaytrace grid;
    std::vector<CVantorTriangle> triangles;
    Level() {
        SGeometryGrid g;
        // bigLevel receives g by address and geometryBytes reads it on the next line, so this call
        // has to come first.
        const CGeometrySoup soup = bigLevel(10000, 2024, &g);
        std::vector<uint8_t> bytes = geometryBytes(soup.triangles, g);
        // The stream reads straight from the vector's memory, so bytes must stay alive and
        // unresized until fclose.
        std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        std::string error;
        if (!grid.loadBinaryChecked(file, int64_t(bytes.size()), &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fclose(file);
        for (const SSoupTriangle& s : soup.triangles) {
            CVantorTriangle t;
            t.setTriangle(s.corner[0], s.corner[1], s.corner[2]);
            triangles.push_back(t);
        }
    }
};

Level& level() {
    static Level l;
    return l;
}

constexpr int kQueries = 4096;

// delta is the whole displacement, not a unit direction: the end point is start + delta, and hit
// fractions count along it from 0 to 1.
struct Segment {
    CVector start, delta;
};

// Segments of one length from random points in the level's walking space, in random directions.
const std::vector<Segment>& segments(float length) {
    // Lists are built once per length. The returned reference stays good when other lengths are
    // added later, because a std::map does not move its elements.
    static std::map<float, std::vector<Segment>> cache;
    std::vector<Segment>& out = cache[length];
    if (out.empty()) {
        // The seed comes from the length alone (10 units gives 100), so grid and brute force are
        // asked the same questions.
        std::mt19937 random(uint32_t(length * 10));
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < kQueries; ++i) {
            const CVector s(8 + 240 * u(random), 4 + 8 * u(random), 8 + 240 * u(random));
            // a is a heading over the full circle and b a pitch within 0.2 radians of level. The
            // vector made from them has length 1 before it is scaled by length.
            const float a = 6.2831853f * u(random), b = 0.4f * (u(random) - 0.5f);
            out.push_back(
                {s, CVector(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)) * length});
        }
    }
    return out;
}

// Returns the nearest hit as a fraction of delta, or 2 when nothing is hit, since only fractions
// from 0 to 1 are accepted. Hits at 0.7 and 0.3 give 0.3.
float bruteSegment(const Segment& s) {
    float best = 2.0f;
    for (const CVantorTriangle& t : level().triangles) {
        const float f = t.intersectSegment(s.start, s.delta);
        if (f >= 0.0f && f <= 1.0f && f < best) best = f;
    }
    return best;
}

// Walks the query list in order and starts again after 4096, so long runs repeat the same mix.
// castSegment takes an end point where the brute-force test takes a displacement, hence the
// addition.
void gridRays(benchmark::State& state, float length) {
    const auto& q = segments(length);
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = q[i++ % q.size()];
        benchmark::DoNotOptimize(level().grid.castSegment(s.start, s.start + s.delta, nullptr, nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void bruteRays(benchmark::State& state, float length) {
    const auto& q = segments(length);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bruteSegment(q[i++ % q.size()]));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// A radius of 0 selects the vertical probe and a positive one the probe with a radius. Only the
// start points of the 1-unit segments are used.
void gridFloor(benchmark::State& state, float radius) {
    const auto& q = segments(1);
    size_t i = 0;
    int type;
    CVector normal;
    for (auto _ : state) {
        const CVector& p = q[i++ % q.size()].start;
        benchmark::DoNotOptimize(radius > 0 ? level().grid.floorHeightAround(p, radius, &type, &normal)
                                            : level().grid.floorHeight(p, &type, &normal));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void bruteFloor(benchmark::State& state, float radius) {
    const auto& q = segments(1);
    size_t i = 0;
    for (auto _ : state) {
        const CVector& p = q[i++ % q.size()].start;
        if (radius > 0) {
            // Starts far below the level and is handed to every triangle in turn, so the result
            // builds up over the whole loop.
            float h = -1e30f;
            const CVector top(p.x, p.y + 2, p.z);
            for (const CVantorTriangle& t : level().triangles)
                t.raiseFloorHeight(top, radius, &h);
            benchmark::DoNotOptimize(h);
        } else {
            // The vertical probe is a 12-unit segment straight down from 2 above the point: from y
            // = 5 it runs from 7 to -5. The value kept is the hit fraction, not a height.
            benchmark::DoNotOptimize(bruteSegment({CVector(p.x, p.y + 2, p.z), CVector(0, -12, 0)}));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The cylinder spans 3 below to 3 above the start, which makes it 6 high. Only x and z of the
// displacement are passed, so a pitched segment moves slightly less than 1 unit, at least about
// 0.98.
void sweeps(benchmark::State& state, bool grid) {
    const auto& q = segments(1);
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = q[i++ % q.size()];
        SCylinderSweep r;
        // The record carries the result from triangle to triangle, so it is set up again for each
        // query; both sides pay for this inside the timing.
        initCylinderSweep(&r, s.start.x, s.start.z, s.delta.x, s.delta.z, 1.5f, s.start.y - 3, s.start.y + 3);
        if (grid)
            level().grid.sweepCylinderInGrid(&r);
        else
            for (const CVantorTriangle& t : level().triangles)
                t.sweepCylinder(&r);
        benchmark::DoNotOptimize(r.fraction);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

#if MORVALE_HAVE_BULLET
// The same triangles in a bounding-volume tree of the physics library, for its closest-hit ray test.
struct BulletLevel {
    // Members are constructed in this order, and the dispatcher and world take the addresses of
    // those declared before them. Keep the order when adding any.
    btTriangleMesh mesh;
    btBvhTriangleMeshShape* shape;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btCollisionObject object;
    BulletLevel() {
        for (const CVantorTriangle& t : level().triangles)
            mesh.addTriangle(btVector3(t.corner0.x, t.corner0.y, t.corner0.z),
                             btVector3(t.corner1.x, t.corner1.y, t.corner1.z),
                             btVector3(t.corner2.x, t.corner2.y, t.corner2.z));
        // The constructor builds the tree from the mesh, so all triangles must be added before
        // this line. The shape refers to the mesh rather than copying it.
        shape = new btBvhTriangleMeshShape(&mesh, true);
        object.setCollisionShape(shape);
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
};

void bulletRays(benchmark::State& state, float length) {
    static BulletLevel bullet;
    const auto& q = segments(length);
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = q[i++ % q.size()];
        const btVector3 from(s.start.x, s.start.y, s.start.z);
        const btVector3 to(s.start.x + s.delta.x, s.start.y + s.delta.y, s.start.z + s.delta.z);
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        // Drops hits on triangles facing away from the ray. A ray that hits nothing leaves the
        // closest fraction at 1.
        hit.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        bullet.world.rayTest(from, to, hit);
        benchmark::DoNotOptimize(hit.m_closestHitFraction);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_CAPTURE(bulletRays, rays10, 10.0f);
BENCHMARK_CAPTURE(bulletRays, rays40, 40.0f);
BENCHMARK_CAPTURE(bulletRays, rays300, 300.0f);
#endif

// The bool is ignored. The function's own name decides the side, because main sorts results by the
// prefix grid or brute.
void gridSweeps(benchmark::State& state, bool) {
    sweeps(state, true);
}
void bruteSweeps(benchmark::State& state, bool) {
    sweeps(state, false);
}

// name is searched for inside the benchmark names, so it must match the capture name below and
// must not be part of another pair's name. goal is the lowest acceptable brute-force time divided
// by grid time.
struct Pair {
    const char* name;
    double goal;
};
const Pair kPairs[] = {{"rays10", 30},
                       {"rays40", 30},
                       {"rays300", 10},
                       {"floorVertical", 30},
                       {"floorRadius", 30} /* radius 1.5 */,
                       {"sweep", 30} /* 1.5 x 6, 1 unit */};

// Keeps each run's time per query so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> perQuery;
    // Times are stored under the full name, such as gridRays/rays10, and a later run of the same
    // name replaces the earlier one. The base call still prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            perQuery[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK_CAPTURE(gridRays, rays10, 10.0f);
BENCHMARK_CAPTURE(bruteRays, rays10, 10.0f);
BENCHMARK_CAPTURE(gridRays, rays40, 40.0f);
BENCHMARK_CAPTURE(bruteRays, rays40, 40.0f);
BENCHMARK_CAPTURE(gridRays, rays300, 300.0f);
BENCHMARK_CAPTURE(bruteRays, rays300, 300.0f);
BENCHMARK_CAPTURE(gridFloor, floorVertical, 0.0f);
BENCHMARK_CAPTURE(bruteFloor, floorVertical, 0.0f);
BENCHMARK_CAPTURE(gridFloor, floorRadius, 1.5f);
BENCHMARK_CAPTURE(bruteFloor, floorRadius, 1.5f);
BENCHMARK_CAPTURE(gridSweeps, sweep, true);
BENCHMARK_CAPTURE(bruteSweeps, sweep, false);

// The ratios need the times of finished runs, so main passes its own reporter and prints them
// after the table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nbrute force / grid (goal):\n");
    for (const Pair& p : kPairs) {
        double grid = 0, brute = 0;
        for (const auto& [name, t] : reporter.perQuery) {
            if (name.find(p.name) == std::string::npos) continue;
            // rfind with position 0 tests only the start of the name. This keeps bulletRays/rays10
            // out of the rays10 pair, though it contains that name.
            if (name.rfind("grid", 0) == 0) grid = t;
            if (name.rfind("brute", 0) == 0) brute = t;
        }
        // A pair is skipped if a filter on the command line left out either side. Brute force at
        // 30000 and the grid at 600 would print 50.0 x.
        if (grid > 0 && brute > 0)
            std::printf("  %-16s %8.1f x  (goal %.0f x)%s\n", p.name, brute / grid, p.goal,
                        brute / grid >= p.goal ? "" : "  BELOW GOAL");
    }
    for (const char* length : {"rays10", "rays40", "rays300"}) {
        auto bullet = reporter.perQuery.find(std::string("bulletRays/") + length);
        auto grid = reporter.perQuery.find(std::string("gridRays/") + length);
        if (bullet != reporter.perQuery.end() && grid != reporter.perQuery.end())
            std::printf("  %-16s physics library's mesh ray test / grid: %.2f x (no goal)\n", length,
                        bullet->second / grid->second);
    }
    auto it = reporter.perQuery.find("gridRays/rays10");
    // Relies on the ray benchmarks keeping the default unit, nanoseconds: 800 ns a cast gives
    // 1250000 a second. Setting another unit on them would break this figure.
    if (it != reporter.perQuery.end())
        std::printf("  10-unit casts per second on one core: %.0f (goal 1000000)\n", 1e9 / it->second);
    benchmark::Shutdown();
    return 0;
}
