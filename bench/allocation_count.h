// Counts the program's heap allocations: a benchmark reads gAllocations before and after its loop.
// Include it in exactly one file of a benchmark program (it replaces the global operator new).
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<long> gAllocations{0};

// The allocations of a benchmark's loop as a counter per run; any allocation fails the benchmark with
// "<what> allocated on the heap".
void reportAllocations(benchmark::State& state, long allocations, const char* what) {
    state.counters["allocations_per_run"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    if (allocations) state.SkipWithError((std::string(what) + " allocated on the heap").c_str());
}
} // namespace

// The replaced operators pair malloc with free; GCC cannot see that through the inlined library code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
