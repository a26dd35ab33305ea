#include <gtest/gtest.h>

#include "core/game/game.h"
#include "core/game/game_loop.h"
#include "platform/clock.h"
#include "tests/fixtures/fatal_catch.h"
#include "wincore/timer.h"

namespace {

// The manual clock and a clean timer state for each case; the game's timer fields are put back.
class FrameTimer : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::setManualClock(true);
        initTimer();
        saved_ = {gGame.lastTick, gGame.frameTicks, gGame.frameTime, gGame.timeFactor};
        savedRecorder_ = gMovieRecorder;
    }
    void TearDown() override {
        gGame.lastTick = saved_.lastTick;
        gGame.frameTicks = saved_.frameTicks;
        gGame.frameTime = saved_.frameTime;
        gGame.timeFactor = saved_.timeFactor;
        gMovieRecorder = savedRecorder_;
        platform::setManualClock(false);
    }
    static void stepSeconds(double seconds) { platform::stepClock(static_cast<int64_t>(seconds * 1e9)); }
    struct {
        int lastTick, frameTicks;
        float frameTime, timeFactor;
    } saved_{};
    SMovieRecorder savedRecorder_;
};

TEST_F(FrameTimer, StepsAreMeasuredCappedAndScaled) {
    struct {
        double seconds;
        float timeFactor;
        int recordingFps; // 0: not recording
        int ticks;
    } cases[] = {
        {1.0 / 16, 1.0f, 0, 4096}, // the fixed headless step of 1/16 s
        {0.1, 1.0f, 0, 6553},      // 117964 ticks / 18, truncated
        {2.0, 1.0f, 0, 16384},     // a slow frame advances the world by 0.25 s only
        {2.0, 0.5f, 0, 8192},      // ... and by 0.125 s at half speed
        {0.0, 1.0f, 0, 0},         // no time passed
        {2.0, 1.0f, 30, 2184},     // recording: 65536 / 30, whatever the frame took
        {0.01, 0.5f, 25, 1310},    // recording at half speed: 2621.44 x 0.5
    };
    for (const auto& c : cases) {
        gGame.timeFactor = c.timeFactor;
        gMovieRecorder.recording = c.recordingFps != 0;
        gMovieRecorder.framesPerSecond = static_cast<float>(c.recordingFps);
        gGame.resetFrameTimer();
        stepSeconds(c.seconds);
        gGame.updateFrameTimer();
        EXPECT_EQ(gGame.frameTicks, c.ticks) << c.seconds << " s x " << c.timeFactor;
        EXPECT_EQ(gFrameTicks, c.ticks);
        EXPECT_FLOAT_EQ(gGame.frameTime, c.ticks / 65536.0f);
    }
}

TEST_F(FrameTimer, AStepAcrossTheTimersWrapIsTheTimeThatPassed) {
    gGame.timeFactor = 1.0f;
    gMovieRecorder.recording = 0;
    // The timer crosses 2^31 after about 30 minutes (a signed difference overflows there) and wraps
    // to 0 after about 61 minutes. Each time a 0.1 s frame straddles the moment.
    for (uint64_t moment : {uint64_t{1} << 31, uint64_t{1} << 32}) {
        initTimer();
        const uint64_t ticksToGo = moment - 50000;
        platform::stepClock(static_cast<int64_t>(ticksToGo * 1000000000ull / kTicksPerSecond));
        gGame.resetFrameTimer();
        stepSeconds(0.1);
        gGame.updateFrameTimer();
        EXPECT_EQ(gGame.frameTicks, 6553) << moment;
    }
}

TEST_F(FrameTimer, SlamForcesTheNextStepAndRefusesANegativeOne) {
    gGame.slamDT(0.25f);
    EXPECT_EQ(gGame.frameTicks, 16384);
    EXPECT_EQ(gFrameTicks, 16384);
    EXPECT_FLOAT_EQ(gGame.frameTime, 0.25f);
    ScopedFatalThrow fatal;
    try {
        gGame.slamDT(-0.01f);
        FAIL() << "a negative step was taken";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("CGame::slamDT - invalid dt!"), std::string::npos);
    }
}

} // namespace
