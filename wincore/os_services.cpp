/*
 * Wraps the platform layer's mutexes, threads, sleep, registry, names and debug output in plain
 * functions that keep no state between calls. The mutex calls answer 0 for a null handle before
 * the platform is reached. Times come in as seconds and are brought into the range of an int in
 * milliseconds.
 */
#include "wincore/os_services.h"

#include "platform/registry.h"
#include "platform/system.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

MutexHandle createMutex() {
    return platform::createMutex();
}

int waitMutex(MutexHandle mutex) {
    if (!mutex) return 0;
    platform::lockMutex(mutex);
    return 1;
}

int waitMutexTimeout(MutexHandle mutex, double seconds) {
    if (!mutex) return 0;
    double ms = seconds * 1000.0;
    // Limits are applied before the cast, because converting a double outside the int range is
    // undefined. The cast cuts, so 0.0015 s waits 1 ms.
    int milliseconds = ms <= 0.0 ? 0 : ms >= 2147483647.0 ? 2147483647 : static_cast<int>(ms);
    return platform::lockMutexTimeout(mutex, milliseconds) ? 1 : 0;
}

int releaseMutex(MutexHandle mutex) {
    if (!mutex) return 0;
    return platform::unlockMutex(mutex) ? 1 : 0;
}

ThreadHandle createThread(void (*function)(void*), void* argument) {
    return platform::createThread(function, argument);
}

void setThreadPriorityLevel(ThreadHandle thread, int level) {
    platform::ThreadPriority priority;
    switch (level) {
    case 0:
        priority = platform::ThreadPriority::BelowNormal;
        break;
    case 2:
        priority = platform::ThreadPriority::AboveNormal;
        break;
    case 3:
        priority = platform::ThreadPriority::Highest;
        break;
    default:
        priority = platform::ThreadPriority::Normal;
        break;
    }
    platform::setThreadPriority(thread, priority);
}

void sleepSeconds(double seconds) {
    // Rounding up keeps a short sleep from becoming none: 0.0001 s sleeps 1 ms.
    double ms = std::ceil(seconds * 1000.0);
    // Written as a negated test so that a NaN also lands here instead of reaching the cast.
    if (!(ms > 0.0)) {
        platform::sleepMilliseconds(0);
        return;
    }
    platform::sleepMilliseconds(ms >= 2147483647.0 ? 2147483647 : static_cast<int>(ms));
}

int readRegistryString(const char* key, const char* valueName, char* buffer, int size) {
    if (!buffer || size <= 0) return kRegistryBadArgument;
    // Emptied before the lookup, so the caller holds a valid text also when the value is not
    // found.
    buffer[0] = 0;
    std::string value;
    if (!platform::readRegistryValue(key, valueName, value)) return kRegistryNotFound;
    // One byte is kept for the terminator: a size of 8 takes 7 characters, so a 10-character value
    // is cut to 7 and reported as kRegistryMoreData.
    size_t room = static_cast<size_t>(size) - 1;
    size_t n = value.size() < room ? value.size() : room;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return value.size() > room ? kRegistryMoreData : kRegistryOk;
}

void writeRegistryString(const char* key, const char* valueName, const char* text) {
    platform::writeRegistryValue(key, valueName, text ? text : "");
}

namespace {
void copyName(char* out, std::string name, const char* variable) {
    if (name.empty()) {
        const char* env = std::getenv(variable);
        if (env) name = env;
    }
    // At most 255 bytes are copied, so the terminator still falls inside the 256-byte half.
    size_t n = name.size() < 255 ? name.size() : 255;
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}
} // namespace

void getUserAndComputerName(char* buffer) {
    if (!buffer) return;
    std::memset(buffer, 0, 512);
    copyName(buffer + 256, platform::computerName(), "COMPUTERNAME");
    copyName(buffer, platform::userName(), "USERNAME");
}

void debugOutput(const char* text) {
    platform::debugOutput(text);
}
