/*
 * Gives the time since program start from one of two sources: the steady clock plus an offset, or
 * a manual value that stands still until stepClock moves it. setManualClock switches between them
 * and keeps the reading from going back at the switch. The state is held in atomics, so other
 * threads can read it meanwhile.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <time.h>

namespace platform {
namespace {
using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point gClockStart = SteadyClock::now();
std::atomic<bool> gManual{false};
std::atomic<int64_t> gManualNanos{0};
std::atomic<int64_t> gOffsetNanos{0}; // keeps the clock monotonic after a manual stretch
std::atomic<bool> gCounterAvailable{true};
std::atomic<bool> gResolutionRefused{false};
std::atomic<std::thread::id> gManualOwner{}; // the thread that took the clock over
std::atomic<ClockStepHook> gStepHook{nullptr};

int64_t realNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - gClockStart).count();
}
int64_t nanosSinceStart() {
    return gManual ? gManualNanos.load() : realNanos() + gOffsetNanos;
}
} // namespace

// The counter runs in nanoseconds.
int64_t counterFrequency() {
    return gCounterAvailable ? 1000000000 : 0;
}
int64_t readCounter() {
    return nanosSinceStart();
}
uint32_t millisecondClock() {
    // Wraps to zero after 2^32 ms, about 49.7 days, so compare times by unsigned difference.
    return static_cast<uint32_t>(nanosSinceStart() / 1000000);
}

uint32_t machineMillisecondClock() {
    if (gManual) return millisecondClock();
    // A headless or input-scripted run may pin it, so the same input gives the same run.
    const char* headless = std::getenv("MORVALE_HEADLESS");
    const char* script = std::getenv("MORVALE_INPUT");
    const char* pinned = std::getenv("MORVALE_SEED");
    const bool scripted = (headless && std::strcmp(headless, "1") == 0) || (script && *script);
    if (scripted && pinned && *pinned) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(pinned, &end, 10);
        // strtoul stops at the first character it cannot use, so 12ab leaves `end` short of the
        // terminator and is refused; it also accepts a minus sign and wraps, hence the separate
        // test.
        if (*end == '\0' && pinned[0] != '-' && value <= 0xFFFFFFFFul) return static_cast<uint32_t>(value);
        std::fprintf(stderr, "[clock] MORVALE_SEED=%s is not a number 0..4294967295; ignored\n", pinned);
    }
    // Counts from boot, suspended time included, while millisecondClock starts near zero in each
    // run.
    struct timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return millisecondClock();
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

bool requestClockResolution() {
    return !gResolutionRefused;
}
void releaseClockResolution() {}

void setManualClock(bool manual) {
    if (manual && !gManual) {
        gManualNanos = nanosSinceStart();
    } else if (!manual && gManual) {
        // If the manual clock was stepped to 25 s while real time reached 10 s, the offset becomes
        // 15 s and time goes on from 25 s; a smaller offset is never taken.
        int64_t behind = gManualNanos - realNanos();
        if (behind > gOffsetNanos) gOffsetNanos = behind;
    }
    gManualOwner = std::this_thread::get_id();
    // Set last, so a reader that sees the manual clock on also finds its starting value and owner.
    gManual = manual;
}
bool isManualClockOwner() {
    return gManual && gManualOwner.load() == std::this_thread::get_id();
}
bool isManualClock() {
    return gManual;
}
void stepClock(int64_t nanoseconds) {
    gManualNanos += nanoseconds;
    // The hook runs on the calling thread after the time has moved.
    if (ClockStepHook hook = gStepHook.load()) hook();
}
ClockStepHook setClockStepHook(ClockStepHook hook) {
    return gStepHook.exchange(hook);
}
void setCounterAvailable(bool available) {
    gCounterAvailable = available;
}
void setClockResolutionRefused(bool refused) {
    gResolutionRefused = refused;
}

} // namespace platform
