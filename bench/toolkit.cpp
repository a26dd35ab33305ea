// The toolkit: wildcardMatch beside fnmatch(3) on file-name patterns and on a pattern of many stars,
// and listing 10,000 archive members and 10,000 disk files into a pick list (goal: under 100 ms).
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/pod/pod.h"
#include "engine/toolkit/strlist.h"
#include "engine/file/wildcard.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/pod_writer.h"

namespace {

// Both matchers run this same table, so their times compare equal work. As a function static it is
// built once and then only read.
const std::vector<std::pair<std::string, std::string>>& fileNameCases() {
    static const std::vector<std::pair<std::string, std::string>> cases = {
        {"*.wav", "door-creak-03.wav"},
        {"*.WAV", "footstep_gravel_12.mp3"},
        {"cam_*", "cam_hall_upper"},
        {"mission??.msn", "mission07.msn"},
        {"*.*", "readme"},
        {"art*tex*.raw", "art_wall_tex_2.raw"},
    };
    return cases;
}

void wildcardOnFileNames(benchmark::State& state) {
    size_t matches = 0;
    for (auto _ : state)
        for (const auto& c : fileNameCases())
            matches += wildcardMatch(c.first.c_str(), c.second.c_str(), 0);
    // Handing the sum to DoNotOptimize keeps the compiler from dropping matches whose answers are
    // otherwise unused.
    benchmark::DoNotOptimize(matches);
    // An item is one match, so 1,000 iterations over the six pairs count as 6,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fileNameCases().size()));
}

// fnmatch returns 0 on a match, hence the comparison before adding. FNM_CASEFOLD ignores case and
// FNM_NOESCAPE makes a backslash an ordinary character.
void fnmatchOnFileNames(benchmark::State& state) {
    size_t matches = 0;
    for (auto _ : state)
        for (const auto& c : fileNameCases())
            matches += fnmatch(c.first.c_str(), c.second.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fileNameCases().size()));
}

// "*a*a*a*a*a*a*b" against 30 and 60 a's: exponential as a naive recursion.
void wildcardManyStars(benchmark::State& state) {
    // Built before the loop so that only matching is timed. The text holds no b, so the pattern's
    // last letter is never found.
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(wildcardMatch("*a*a*a*a*a*a*b", text.c_str(), 0));
}

void fnmatchManyStars(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(fnmatch("*a*a*a*a*a*a*b", text.c_str(), FNM_NOESCAPE | FNM_CASEFOLD));
}

constexpr int kEach = 10000;

// A folder holding big.pod (10,000 members world\m*.msn) and world\ with 10,000 files d*.msn, and its
// name; the benchmark runs inside it.
const std::string& listingFolder() {
    // The lambda runs on the first call only, so repeated runs of the benchmark reuse the 20,000
    // entries.
    static const std::string folder = [] {
        // mkdtemp writes the final name over the X's, so this must be a writable array. If it
        // fails, /tmp itself is used.
        char pattern[] = "/tmp/bench-toolkit-XXXXXX";
        std::string root = mkdtemp(pattern) ? pattern : "/tmp";
        std::vector<SPodMember> members;
        for (int i = 0; i < kEach; ++i)
            members.push_back({"world\\m" + std::to_string(i) + ".msn", "x", i});
        writePod(root + "/big.pod", PodLayout::Pod2, members);
        std::filesystem::create_directories(root + "/world");
        for (int i = 0; i < kEach; ++i)
            std::ofstream(root + "/world/d" + std::to_string(i) + ".msn") << "y";
        return root;
    }();
    return folder;
}

void listArchiveAndDiskIntoPickList(benchmark::State& state) {
    const std::string previous = std::filesystem::current_path().string();
    // The pod and the folder are named relative to the current directory, so this comes before the
    // mount and the listing.
    std::filesystem::current_path(listingFolder());
    installFileHooks();
    gPod.mountPod("big.pod");
    for (auto _ : state) {
        CPickList list;
        list.addFileList("world", "*.msn");
        // The members start with m and the disk files with d, so no name occurs twice and a full
        // listing has 20,000 entries.
        if (list.getCount() != 2 * kEach) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list.getCount());
    }
    // Undoes the mount and the directory change, so the next run starts as this one did.
    gPod.dismountAll();
    std::filesystem::current_path(previous);
}

} // namespace

BENCHMARK(wildcardOnFileNames);
BENCHMARK(fnmatchOnFileNames);
BENCHMARK(wildcardManyStars)->Arg(30)->Arg(60);
BENCHMARK(fnmatchManyStars)->Arg(30)->Arg(60);
BENCHMARK(listArchiveAndDiskIntoPickList)->Unit(benchmark::kMillisecond);
