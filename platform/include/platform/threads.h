// Threads with priorities (refusal is tolerated) and a nesting mutex with a timed wait.
#pragma once

namespace platform {

struct Thread; // opaque
enum class ThreadPriority { Idle, BelowNormal, Normal, AboveNormal, Highest };

// Starts function(argument) at once on a new thread. Null when the system refuses. The thread object
// lives until joinThread.
Thread* createThread(void (*function)(void*), void* argument);
void joinThread(Thread* thread);
// The calling thread (never freed).
Thread* currentThread();
// Returns false when the system refused (raising priority needs rights a user seldom has); the thread
// runs on unchanged. On the manual clock (a scripted run) a level below the thread's start is recorded
// but the thread runs at its start level.
bool setThreadPriority(Thread* thread, ThreadPriority priority);
ThreadPriority threadPriority(Thread* thread); // last level set

// Test hook: while set, setThreadPriority hands every request to this function instead of the system
// (which is not asked) and records the level when it answers true. Null restores the system. Answers the
// setter it replaces.
using ThreadPrioritySetter = bool (*)(Thread* thread, ThreadPriority priority);
ThreadPrioritySetter setThreadPrioritySetter(ThreadPrioritySetter setter);

struct Mutex; // opaque; recursive: the owning thread may take it again
Mutex* createMutex();
void destroyMutex(Mutex* mutex);
void lockMutex(Mutex* mutex);
// Takes the mutex within the time; false when it did not.
bool lockMutexTimeout(Mutex* mutex, int milliseconds);
// Releases one level of the owner's hold; false (and nothing changes) when the calling thread does not
// hold the mutex.
bool unlockMutex(Mutex* mutex);

} // namespace platform
