/*
 * Checks a tick counter of 1179648 ticks a second, on a stepped clock, on the real monotonic clock
 * and on the millisecond fallback, and the question put to the user when the clock resolution is
 * refused. The tests choose the time source first and call initTimer after it. Ticks are unsigned
 * 32-bit values compared by difference, so a wrap between two reads does no harm.
 */
#include "platform/clock.h"
#include "platform/message_box.h"
#include "wincore/timer.h"
#include "wincore/window.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
class Timer : public ::testing::Test {
  protected:
    // The switches go back before the timer is restarted, so it starts again on the normal clock.
    // The quit flag is cleared last because initTimer itself can raise it.
    void TearDown() override {
        platform::setManualClock(false);
        platform::setCounterAvailable(true);
        platform::setClockResolutionRefused(false);
        platform::clearMessageBoxLog();
        closeTimer();
        initTimer();
        gQuitRequested = 0;
    }
};
} // namespace

TEST_F(Timer, OneEighteenthSecondIs65536Ticks) {
    platform::setManualClock(true);
    initTimer();
    uint32_t start = readTimer();
    // The division gives 55555555 ns, a little under 1/18 s, hence the tolerance of one tick.
    platform::stepClock(1000000000 / 18);
    EXPECT_NEAR(static_cast<double>(readTimer() - start), 65536.0, 1.0);
    // Many small steps lose nothing: 1179648 reads of 1/1179648 s make exactly one second.
    uint32_t before = readTimer();
    // Each step is worth about 1.18 ticks. A timer that dropped the fraction at every read would
    // end near 1000 instead of 1180.
    for (int i = 0; i < 1000; ++i) {
        platform::stepClock(1000);
        readTimer();
    }
    EXPECT_NEAR(static_cast<double>(readTimer() - before), 1179.648, 1.0);
}

// Each timer read is bracketed by reads of the monotonic clock, so the ticks between two timer reads lie
// between the clock's shortest and longest span around them, however long the machine kept the test
// waiting in between.
TEST_F(Timer, TracksTheMonotonicClock) {
    initTimer();
    using Clock = std::chrono::steady_clock;
    const auto before0 = Clock::now();
    const uint32_t t0 = readTimer();
    const auto after0 = Clock::now();
    uint32_t last = t0;
    while (Clock::now() - after0 < std::chrono::milliseconds(1000 / 18)) {
        const uint32_t t = readTimer();
        // Both sides are measured from t0, which keeps the order right even if the counter wraps
        // during the loop.
        ASSERT_GE(t - t0, last - t0); // never backwards
        last = t;
    }
    const auto before1 = Clock::now();
    const uint32_t t1 = readTimer();
    const auto after1 = Clock::now();
    auto ticksIn = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 1179648.0; };
    const double ticks = static_cast<double>(t1 - t0);
    // One tick of slack on either side covers the rounding to whole ticks.
    EXPECT_GE(ticks, ticksIn(before1 - after0) - 1.0);
    EXPECT_LE(ticks, ticksIn(after1 - before0) + 1.0);
}

TEST_F(Timer, WithoutCounterUses1180TicksPerMillisecond) {
    platform::setManualClock(true);
    platform::setCounterAvailable(false);
    initTimer();
    uint32_t start = readTimer();
    platform::stepClock(250 * 1000000LL);
    // The fallback counts 295000 ticks in 250 ms where the exact rate gives 294912, so the
    // whole-number rate is checked exactly.
    EXPECT_EQ(readTimer() - start, 250u * 1180u);
    EXPECT_TRUE(platform::messageBoxLog().empty());
}

TEST_F(Timer, RefusedResolutionAsksAndCancelQuits) {
    struct Case {
        bool queueCancel;
        int quit;
    };
    // With no answer queued the program goes on; only Cancel raises the quit flag. Log and flag
    // are reset in each round so that the first cannot affect the second.
    for (Case c : {Case{false, 0}, Case{true, 1}}) {
        platform::clearMessageBoxLog();
        gQuitRequested = 0;
        platform::setCounterAvailable(false);
        platform::setClockResolutionRefused(true);
        if (c.queueCancel) platform::queueMessageBoxAnswer(platform::MessageBoxAnswer::Cancel);
        initTimer();
        auto log = platform::messageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].caption, "Dunmarrow");
        EXPECT_EQ(log[0].text, "Unable to set timer");
        EXPECT_EQ(log[0].buttons, platform::MessageBoxButtons::OkCancel);
        EXPECT_EQ(log[0].icon, platform::MessageBoxIcon::Exclamation);
        EXPECT_EQ(gQuitRequested, c.quit);
    }
}
