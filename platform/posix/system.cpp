/*
 * Reports on the machine and the process (memory, user, host, processor, program folder) and
 * provides zeroed pages, debug text and sleeping. Failed queries give empty or default values, or
 * false. Sleeping depends on the clock: its manual owner moves the clock forward instead of
 * waiting.
 */
#include "platform/system.h"

#include "platform/clock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

MemoryStatus memoryStatus() {
    MemoryStatus status;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // The counts are in units of mem_unit bytes and are widened first: 2000000 units of 4096
        // bytes exceed 32 bits.
        status.totalPhysical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        status.freeSwap = static_cast<uint64_t>(info.freeswap) * info.mem_unit;
        status.freePhysical = (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
    }
    return status;
}

void* allocateZeroedPages(size_t bytes) {
    if (bytes == 0) return nullptr;
    // Anonymous mappings arrive zero-filled. The same byte count must be passed to
    // freeZeroedPages.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void freeZeroedPages(void* memory, size_t bytes) {
    if (memory) munmap(memory, bytes);
}

std::string userName() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::string computerName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool cpuid(uint32_t leaf, CpuidResult& result) {
    result = CpuidResult{};
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(leaf, 0, &a, &b, &c, &d)) return false;
    result = {a, b, c, d};
    return true;
#else
    (void)leaf;
    return false;
#endif
}

void debugOutput(const char* text) {
    if (!text) return;
    std::fprintf(stderr, "[debug] %s", text);
    std::fflush(stderr);
}

void sleepMilliseconds(int milliseconds) {
    if (isManualClockOwner()) {
        // Milliseconds to nanoseconds; the LL factor keeps 3000 ms, or 3000000000 ns, from
        // overflowing an int.
        if (milliseconds > 0) stepClock(milliseconds * 1000000LL);
        sched_yield();
        return;
    }
    sleepRealMilliseconds(milliseconds);
}

void sleepRealMilliseconds(int milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    struct timespec ts {
        milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
    };
    // An interrupted nanosleep writes the time left into ts, so the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string programDirectory() {
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "./";
    // readlink adds no terminator; the array has one spare byte for it.
    path[n] = 0;
    std::string dir(path);
    size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string("./") : dir.substr(0, slash + 1);
}

} // namespace platform
