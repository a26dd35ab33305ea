// System services: memory status, zeroed pages, user and computer names, processor identification, debugger
// output, sleeping and the program directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t freeSwap = 0;
    uint64_t freePhysical = 0; // free and buffer memory
};
MemoryStatus memoryStatus();

// Memory that reads as zero, taken from the system in whole pages: a page costs nothing until it is first
// written (calloc clears what the heap already held, touching every page). Null on failure. Released with
// the same size.
void* allocateZeroedPages(size_t bytes);
void freeZeroedPages(void* memory, size_t bytes);

// Empty strings when unknown.
std::string userName();
std::string computerName();

// The processor identification instruction: registers eax, ebx, ecx, edx of a leaf. False where the
// processor has no such instruction (any non-x86 build).
struct CpuidResult {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
bool cpuid(uint32_t leaf, CpuidResult& result);

// Writes a line of diagnostics where a developer sees it (standard error with a prefix).
void debugOutput(const char* text);

// Sleeps the calling thread; 0 yields the processor. Under the test's manual clock it steps the clock by
// the time and only yields.
void sleepMilliseconds(int milliseconds);
// Sleeps the calling thread in real time, also under the manual clock, which it never moves: for a wait
// on another thread's progress, which must not change the program's time.
void sleepRealMilliseconds(int milliseconds);

// The directory of the running program file, with a trailing "/".
std::string programDirectory();

} // namespace platform
