// Thread priorities on the system's per-thread nice values, seen on a thread of the test's own so the
// test process keeps its level; the result must hold for a user without the right to raise priorities.
#include "platform/clock.h"
#include "platform/threads.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
struct Worker {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    platform::Thread* thread = nullptr;
    static void run(void* self) {
        auto* w = static_cast<Worker*>(self);
        w->tid = static_cast<pid_t>(syscall(SYS_gettid));
        while (!w->done)
            sched_yield();
    }
};

int niceOf(pid_t tid) {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}
} // namespace

TEST(ThreadPriority, RefusedOrGrantedTheThreadCanAlwaysGetBack) {
    Worker worker;
    worker.thread = platform::createThread(Worker::run, &worker);
    ASSERT_NE(worker.thread, nullptr);
    while (!worker.tid)
        sched_yield();
    const int base = niceOf(worker.tid);
    using P = platform::ThreadPriority;
    const struct {
        P level;
        int offset; // from the normal nice value when granted
    } cases[] = {{P::AboveNormal, -5}, {P::Highest, -10}, {P::BelowNormal, 5}, {P::Normal, 0}};
    for (const auto& c : cases) {
        const P before = platform::threadPriority(worker.thread);
        const int niceBefore = niceOf(worker.tid);
        if (platform::setThreadPriority(worker.thread, c.level)) {
            EXPECT_EQ(niceOf(worker.tid), std::min(19, base + c.offset)) << static_cast<int>(c.level);
            EXPECT_EQ(platform::threadPriority(worker.thread), c.level);
        } else { // refused: nothing changed
            EXPECT_EQ(niceOf(worker.tid), niceBefore) << static_cast<int>(c.level);
            EXPECT_EQ(platform::threadPriority(worker.thread), before);
        }
        // Whatever happened, the way back to normal is open.
        ASSERT_TRUE(platform::setThreadPriority(worker.thread, P::Normal) || niceOf(worker.tid) == base);
        EXPECT_EQ(niceOf(worker.tid), base) << static_cast<int>(c.level);
    }
    worker.done = true;
    platform::joinThread(worker.thread);
}

TEST(ThreadPriority, TheTestSetterTakesEveryRequestAndTheSystemIsNotAsked) {
    platform::Thread* self = platform::currentThread();
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    static std::atomic<int> calls{0};
    static std::atomic<bool> answer{true};
    auto setter = [](platform::Thread*, platform::ThreadPriority) {
        ++calls;
        return answer.load();
    };
    const platform::ThreadPrioritySetter previous = platform::setThreadPrioritySetter(setter);
    EXPECT_TRUE(platform::setThreadPriority(self, platform::ThreadPriority::Idle));
    EXPECT_EQ(platform::threadPriority(self), platform::ThreadPriority::Idle);
    answer = false; // a refusal keeps the recorded level
    EXPECT_FALSE(platform::setThreadPriority(self, platform::ThreadPriority::Highest));
    EXPECT_EQ(platform::threadPriority(self), platform::ThreadPriority::Idle);
    answer = true;
    EXPECT_TRUE(platform::setThreadPriority(self, platform::ThreadPriority::Normal));
    EXPECT_EQ(platform::setThreadPrioritySetter(previous), +setter);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);
}

// A scripted run (the manual clock) keeps a thread lowered to idle at its start level, so the machine's
// other work cannot starve it; the level is still recorded, and it goes back to normal as usual.
TEST(ThreadPriority, OnTheManualClockALowerLevelIsRecordedButNotApplied) {
    Worker worker;
    worker.thread = platform::createThread(Worker::run, &worker);
    ASSERT_NE(worker.thread, nullptr);
    while (!worker.tid)
        sched_yield();
    const int base = niceOf(worker.tid);
    platform::setManualClock(true);
    for (const platform::ThreadPriority level :
         {platform::ThreadPriority::Idle, platform::ThreadPriority::BelowNormal}) {
        EXPECT_TRUE(platform::setThreadPriority(worker.thread, level));
        EXPECT_EQ(platform::threadPriority(worker.thread), level);
        EXPECT_EQ(niceOf(worker.tid), base) << static_cast<int>(level);
    }
    platform::setManualClock(false);
    // Off the manual clock the same request lowers the thread, where the way back is open.
    if (platform::setThreadPriority(worker.thread, platform::ThreadPriority::Idle))
        EXPECT_EQ(niceOf(worker.tid), 19);
    EXPECT_TRUE(platform::setThreadPriority(worker.thread, platform::ThreadPriority::Normal) ||
                niceOf(worker.tid) == base);
    EXPECT_EQ(niceOf(worker.tid), base);
    worker.done = true;
    platform::joinThread(worker.thread);
}
