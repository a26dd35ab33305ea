/*
 * Hands fills and copies to the C library; a zero count skips the call, so null blocks are then
 * harmless.
 */
#include "wincore/fast_memory.h"

#include <cstring>

void fastFill(void* destination, int value, size_t count) {
    if (count) std::memset(destination, value & 0xFF, count);
}

void fastCopy(void* destination, const void* source, size_t count) {
    if (count) std::memcpy(destination, source, count);
}

void fastStringCopy(char* destination, const char* source) {
    std::strcpy(destination, source);
}
