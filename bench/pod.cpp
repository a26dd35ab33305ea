// Archives: mounting a 10,000-member archive's directory and looking names up in it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/pod/pod.h"
#include "tests/fixtures/pod_writer.h"

namespace {

// Writes one archive of small members to a temporary folder on first use, and both benchmarks
// share it. One mounts it afresh on each iteration; the other mounts it once, untimed, and cycles
// through prepared names.
constexpr int kMembers = 10000;

const std::string& archivePath() {
    static const std::string path = [] {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/bench-pod-XXXXXX";
        std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
        std::vector<SPodMember> members;
        for (int i = 0; i < kMembers; ++i)
            members.push_back({"art\\textures\\member" + std::to_string(i) + ".raw", "x", i});
        std::string file = folder + "/big.pod";
        writePod(file, PodLayout::Pod2, members);
        return file;
    }();
    return path;
}

void mountDirectory(benchmark::State& state) {
    const std::string& path = archivePath();
    for (auto _ : state) {
        // Constructed inside the loop, so its destruction is timed along with the mount.
        CPodFile pod;
        benchmark::DoNotOptimize(pod.mount(path.c_str()));
    }
}

void lookUpNames(benchmark::State& state) {
    CPodFile pod;
    pod.mount(archivePath().c_str());
    std::vector<std::string> names;
    // Every seventh member gives 1,429 names, in a different letter case from the stored ones; the
    // missing name makes 1,430.
    for (int i = 0; i < kMembers; i += 7)
        names.push_back("ART\\Textures\\MEMBER" + std::to_string(i) + ".RAW");
    names.push_back("art\\textures\\missing.raw");
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pod.findEntry(names[next].c_str()));
        next = (next + 1) % names.size();
    }
}

} // namespace

BENCHMARK(mountDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(lookUpNames);
