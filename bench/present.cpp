// The present of a 640 x 480 frame at 32, 24, 16 and 8 bits against a memcpy of the same 1.2 MB
// (the presented frame's size); at exit, each time as a ratio to the memcpy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/display.h"

namespace {

// Times flips of a prepared frame at each depth, and a plain memory copy, keeping the best of each
// in one map keyed by depth. A present run opens the display, fills its buffers, times the flips
// alone and closes the display again. Ratios are worked out only at exit, so the order in which
// the benchmarks run does not matter.
constexpr int kWidth = 640, kHeight = 480;

// Headless: the frames are only converted and kept, as a window session does before its upload.
const bool gHeadless = setenv("MORVALE_HEADLESS", "1", 1) == 0;

// Best time in seconds of one present at each depth (0: the memcpy).
std::map<int, double> gBest;

// emplace inserts only when the key is new, so the first time is stored as it is and later ones
// can only lower it.
void keepBest(int key, std::chrono::steady_clock::time_point start) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto [at, added] = gBest.emplace(key, t);
    if (!added) at->second = std::min(at->second, t);
}

void present(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    platform::openDisplayDevice();
    platform::setDisplayMode(kWidth, kHeight, bits);
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    platform::PaletteEntry entries[256];
    // The casts wrap modulo 256: entry 100 becomes 100, 44, 188.
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 0};
    platform::Palette* palette = platform::createPalette(entries);
    platform::attachPalette(front, palette);
    // Filling and flipping twice prepares both buffers before timing starts. Adding the buffer
    // number makes the two patterns differ in every byte, and running to the pitch covers the
    // whole row at any depth.
    for (int buffer = 0; buffer < 2; ++buffer) {
        platform::SurfaceLock lock;
        platform::lockSurface(platform::backBuffer(front), lock);
        for (int y = 0; y < kHeight; ++y)
            for (int i = 0; i < lock.pitch; ++i)
                lock.pixels[y * lock.pitch + i] = static_cast<uint8_t>(i * 13 + y * 7 + buffer);
        platform::unlockSurface(platform::backBuffer(front));
        platform::flipSurface(front);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::flipSurface(front);
        keepBest(bits, start);
    }
    platform::closeDisplayDevice();
}

void copy(benchmark::State& state) {
    // Both vectors are written on construction, so their pages are already touched when the first
    // copy is timed.
    std::vector<uint32_t> from(kWidth * kHeight, 0x123456), to(kWidth * kHeight);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(from[0]));
        benchmark::ClobberMemory();
        keepBest(0, start);
    }
}

BENCHMARK(present)->Arg(32)->Arg(24)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(copy)->Unit(benchmark::kMicrosecond);

// Must stay below gBest: statics are destroyed in reverse order, so the map is still alive when
// this destructor reads it.
struct SRatioReport {
    ~SRatioReport() {
        // Without a copy time there is nothing to divide by. Checking count first also matters
        // because operator[] would insert a zero for a depth that was not run.
        if (!gBest.count(0)) return;
        const double copyTime = gBest[0];
        std::printf("\nPresent of a %dx%d frame against memcpy of %d bytes (%.1f us), best of each:\n",
                    kWidth, kHeight, kWidth * kHeight * 4, copyTime * 1e6);
        for (int bits : {32, 24, 16, 8})
            if (gBest.count(bits))
                std::printf("  %2d bits: %7.1f us, ratio %.2f (goal: %s)\n", bits, gBest[bits] * 1e6,
                            gBest[bits] / copyTime,
                            bits == 32   ? "<= 2"
                            : bits == 24 ? "none set"
                                         : "<= 4");
    }
} gRatioReport;

} // namespace
