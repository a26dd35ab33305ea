// Thin wrappers over the operating system that the rest of the program uses: mutexes, threads and their
// priority, sleeping, the registry, the user and computer names and the debugger output.
#pragma once

#include "platform/threads.h"

using MutexHandle = platform::Mutex*;
using ThreadHandle = platform::Thread*;

// A nesting mutex nobody owns yet.
MutexHandle createMutex();
// 1 when taken; 0 for no handle. Waits without limit.
int waitMutex(MutexHandle mutex);
// 1 when taken within the time (seconds x 1000, cut to whole milliseconds), else 0; 0 for no handle.
int waitMutexTimeout(MutexHandle mutex, double seconds);
// Nonzero when released; 0 for no handle or when the calling thread does not hold it.
int releaseMutex(MutexHandle mutex);

// Starts function(argument) at once; null when the system refuses.
ThreadHandle createThread(void (*function)(void*), void* argument);
// 0 below normal, 1 normal, 2 above normal, 3 highest, anything else normal. A refusal leaves the
// thread as it was.
void setThreadPriorityLevel(ThreadHandle thread, int level);
// Sleeps seconds x 1000 milliseconds rounded up; 0 or less only yields.
void sleepSeconds(double seconds);

// The registry status codes of these wrappers.
constexpr int kRegistryOk = 0;
constexpr int kRegistryNotFound = 2;
constexpr int kRegistryBadArgument = 87;
constexpr int kRegistryMoreData = 234; // the value was cut to fit the buffer
// Empties the buffer and reads the value as text into it (at most size bytes with the terminator).
int readRegistryString(const char* key, const char* valueName, char* buffer, int size);
// Creates the key when needed and sets the value; a key that cannot be written is skipped.
void writeRegistryString(const char* key, const char* valueName, const char* text);

// Fills 512 characters: the user name in the first 256, the computer name in the second 256. Empty
// names come from the environment variables "USERNAME" and "COMPUTERNAME".
void getUserAndComputerName(char* buffer);

void debugOutput(const char* text);
