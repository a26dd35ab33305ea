#include "platform/threads.h"

#include "platform/clock.h"

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

struct Thread {
    std::thread thread;
    pid_t tid = 0;
    std::mutex startMutex;
    ThreadPriority priority = ThreadPriority::Normal;
    int baseNice = 0;
};

struct Mutex {
    std::recursive_timed_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // touched only by the owner
};

namespace {
pid_t currentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

int niceFor(ThreadPriority priority, int base) {
    switch (priority) {
    case ThreadPriority::Idle:
        return 19;
    case ThreadPriority::BelowNormal:
        return base + 5 > 19 ? 19 : base + 5;
    case ThreadPriority::Normal:
        return base;
    case ThreadPriority::AboveNormal:
        return base - 5;
    case ThreadPriority::Highest:
        return base - 10;
    }
    return base;
}

// The lowest nice value this process may set (RLIMIT_NICE); without privileges usually 20 - 0 = 20,
// so nothing below the current value.
int lowestAllowedNice() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return 20;
    if (limit.rlim_cur == RLIM_INFINITY) return -20;
    return 20 - static_cast<int>(limit.rlim_cur);
}

std::atomic<ThreadPrioritySetter> gPrioritySetter{nullptr};

struct ThreadStart {
    void (*function)(void*);
    void* argument;
    Thread* thread;
};
} // namespace

Thread* createThread(void (*function)(void*), void* argument) {
    if (!function) return nullptr;
    auto* t = new Thread;
    t->baseNice = getpriority(PRIO_PROCESS, 0);
    std::lock_guard lock(t->startMutex);
    try {
        t->thread = std::thread([t, function, argument] {
            {
                std::lock_guard started(t->startMutex);
                t->tid = currentTid();
            }
            function(argument);
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

void joinThread(Thread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

Thread* currentThread() {
    thread_local Thread self;
    thread_local bool filled = false;
    if (!filled) {
        self.tid = currentTid();
        self.baseNice = getpriority(PRIO_PROCESS, 0);
        filled = true;
    }
    return &self;
}

// Thread priorities map onto per-thread nice values; raising one needs privileges and is often refused.
// A thread is lowered only when it could later return to its normal level, so it never stays stuck.
bool setThreadPriority(Thread* thread, ThreadPriority priority) {
    if (!thread) return false;
    if (ThreadPrioritySetter setter = gPrioritySetter.load()) {
        if (!setter(thread, priority)) return false;
        thread->priority = priority;
        return true;
    }
    pid_t tid;
    {
        std::lock_guard lock(thread->startMutex);
        tid = thread->tid;
    }
    if (tid == 0) return false;
    int target = niceFor(priority, thread->baseNice);
    // A run on the manual clock goes at its script's pace: a thread lowered below its start level would
    // only wait behind the machine's other work (and threads it starts meanwhile inherit the level), so the
    // level is recorded and the thread stays at its start level.
    if (target > thread->baseNice && isManualClock()) target = thread->baseNice;
    // Going below normal is allowed only when the way back is open: a privileged process, or a nice
    // limit that reaches the normal level again.
    if (target > thread->baseNice && geteuid() != 0 && thread->baseNice < lowestAllowedNice()) return false;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) != 0) return false;
    thread->priority = priority;
    return true;
}

ThreadPrioritySetter setThreadPrioritySetter(ThreadPrioritySetter setter) {
    return gPrioritySetter.exchange(setter);
}

ThreadPriority threadPriority(Thread* thread) {
    return thread ? thread->priority : ThreadPriority::Normal;
}

Mutex* createMutex() {
    return new Mutex;
}
void destroyMutex(Mutex* mutex) {
    delete mutex;
}

namespace {
void taken(Mutex* mutex) {
    mutex->owner = std::this_thread::get_id();
    ++mutex->depth;
}
} // namespace

void lockMutex(Mutex* mutex) {
    if (!mutex) return;
    mutex->mutex.lock();
    taken(mutex);
}

bool lockMutexTimeout(Mutex* mutex, int milliseconds) {
    if (!mutex) return false;
    bool ok = milliseconds <= 0 ? mutex->mutex.try_lock()
                                : mutex->mutex.try_lock_for(std::chrono::milliseconds(milliseconds));
    if (ok) taken(mutex);
    return ok;
}

bool unlockMutex(Mutex* mutex) {
    if (!mutex || mutex->owner.load() != std::this_thread::get_id()) return false;
    if (--mutex->depth == 0) mutex->owner = std::thread::id{};
    mutex->mutex.unlock();
    return true;
}

} // namespace platform
