// Bats on their course (wing beats climbing and gliding, smoothing, frames, squeaks near the listener) and
// marquees (chaser and filling row over time, the bulbs' sprites, shadow mode, the held cases).
#include "core/items/bat.h"
#include "core/items/marquee.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/render_vertex.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"
#include "sound/sound_local.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/items/scenery_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class CSqueakingBat : public CBat {
  public:
    std::vector<std::string> squeaks;
    SfxHandle playSfxFollow(const char* sfx) override {
        squeaks.push_back(sfx);
        return 7;
    }
};

class Bats : public SceneryWorld {
  protected:
    double listener[3] = {gListener.pos[0], gListener.pos[1], gListener.pos[2]};
    static inline int squeakPlaying = 0;
    void SetUp() override {
        SceneryWorld::SetUp();
        gBatSoundPlaying = [](SfxHandle) { return squeakPlaying; };
        squeakPlaying = 0;
    }
    void TearDown() override {
        gBatSoundPlaying = [](SfxHandle h) { return isSfxPlaying(h); };
        setListenerPos(listener[0], listener[1], listener[2]);
        SceneryWorld::TearDown();
    }
    CSqueakingBat* bat(float param = 0.0f) {
        CSqueakingBat* b = add<CSqueakingBat>("Bat", {0, 0, 0});
        b->param = param;
        b->setup();
        return b;
    }
};

} // namespace

TEST_F(Bats, WingsBeatFastClimbingAndSlowGlidingSmoothedBySevenTenths) {
    struct Case {
        float startParam, startRate;
        float rates[3]; // after each of three frames of one key each
    } cases[] = {
        {0.0f, 30.0f, {51.0f, 57.3f, 59.19f}}, // climbing a unit a key: 60
        {8.0f, 60.0f, {25.0f, 14.5f, 11.35f}}, // gliding half a unit a key: 10
    };
    for (const Case& c : cases) {
        CSqueakingBat* b = bat(c.startParam);
        b->flapRate = c.startRate;
        for (float expected : c.rates) {
            frame({b});
            EXPECT_NEAR(b->flapRate, expected, 1e-3f) << c.startParam;
        }
        EXPECT_NEAR(b->param, c.startParam + 3.0f, 1e-4f);
        forget(b);
    }
    // Set-up puts the bat on its course, the parameter wrapped into the keys.
    CSqueakingBat* b = bat(-18.5f); // 21 keys: 2.5
    EXPECT_FLOAT_EQ(b->param, 2.5f);
    EXPECT_FLOAT_EQ(b->position.y, 12.5f);
    EXPECT_FLOAT_EQ(b->position.x, 5.0f);
    // A frame without time leaves the rate and the course alone.
    b->flapRate = 42.0f;
    frame({b}, 0.0f);
    EXPECT_EQ(b->flapRate, 42.0f);
    EXPECT_FLOAT_EQ(b->param, 2.5f);
}

TEST_F(Bats, FramesWrapAtTheFrameCountAndTheBoxFollowsTheFrame) {
    CSqueakingBat* b = bat();
    b->flapRate = 60.0f;
    const float expected[] = {2.0f, 0.0f, 2.0f}; // 60 a second for 1/30 s: two frames a step, four frames
    for (float f : expected) {
        frame({b});
        EXPECT_NEAR(b->curFrame, f, 1e-3f);
    }
    // The frame's box: frame 2 is 1.5 wide either side, a frame from a file is limited to the last.
    EXPECT_FLOAT_EQ(b->getLocalBox().max.x, 1.5f);
    b->curFrame = 1e9f;
    EXPECT_FLOAT_EQ(b->getLocalBox().max.x, 1.75f);
    // Running backwards the frame wraps to the last.
    b->curFrame = 0.0f;
    b->flapSpeedMult = -1.0f;
    frame({b});
    EXPECT_FLOAT_EQ(b->curFrame, 3.0f);
}

TEST_F(Bats, SqueaksOnlyNearTheListenerAndOnlyWhenTheLastHasEnded) {
    struct Case {
        float listenerX; // the bat flies at x 0..6, y 10..13 for these frames
        int playing;
        int squeaks;
    } cases[] = {{0.0f, 0, 1}, {49.0f, 0, 1}, {200.0f, 0, 0}, {0.0f, 1, 0}};
    for (const Case& c : cases) {
        setListenerPos(c.listenerX, 10.0, 0.0);
        squeakPlaying = c.playing;
        CSqueakingBat* b = bat();
        std::strcpy(b->periodicSound, "squeak?.wav");
        b->periodicSoundTimerMin = b->periodicSoundTimerMax = 0.1f;
        b->soundTimer = 0.05f; // runs out on the second frame
        b->courseSpeed = 0.0f;
        for (int i = 0; i < 2; ++i)
            frame({b});
        EXPECT_EQ(static_cast<int>(b->squeaks.size()), c.squeaks) << c.listenerX;
        EXPECT_NEAR(b->soundTimer, 0.1f, 1e-5f) << "the timer restarts either way";
        if (c.squeaks) EXPECT_EQ(b->squeaks[0], "squeak?.wav");
        forget(b);
    }
}

namespace {

struct SBulbDraw {
    std::vector<SRenderVertex> corners;
    int32_t mode;
};

struct SMarqueeLog {
    std::vector<std::string> calls;
    std::vector<SBulbDraw> bulbs;
};
SMarqueeLog gMarqueeLog;

class Marquees : public SceneryWorld {
  protected:
    SCameraStateGuard guard;
    void SetUp() override {
        SceneryWorld::SetUp();
        gMarqueeLog = {};
        gMarqueeRender = {
            [] { gMarqueeLog.calls.push_back("spark"); },
            [](int on) { gMarqueeLog.calls.push_back(on ? "additive on" : "additive off"); },
            [](int32_t level) { gMarqueeLog.calls.push_back("shade " + std::to_string(level)); },
            [](const SPolyRecord* poly, int32_t mode) {
                SBulbDraw d{{}, mode};
                for (int k = 0; k < poly->count; ++k)
                    d.corners.push_back(gRenderVertices[poly->indices()[k]]);
                gMarqueeLog.bulbs.push_back(d);
                return 1;
            }};
    }
    void TearDown() override {
        gMarqueeRender = defaultMarqueeRenderHooks();
        gRenderer->setShadowMode(0);
        SceneryWorld::TearDown();
    }
    CMarquee* marquee(int type, int phase = 3, float totalTime = 10.0f) {
        CMarquee* m = add<CMarquee>("Marquee", {0, 0, 0});
        m->type = type;
        m->phase = phase;
        m->totalTime = totalTime;
        m->setup();
        return m;
    }
    static std::string lit(const CMarquee* m, int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += m->isBulbLit(i) ? '*' : '.';
        return s;
    }
    // Runs whole seconds of 1/30 s frames.
    static void run(CMarquee* m, int seconds) {
        for (int i = 0; i < seconds * 30; ++i)
            m->process(1.0f / 30.0f);
    }
};

} // namespace

TEST_F(Marquees, AChaserOfPhaseThreeStepsEveryCycleAndRepeatsAfterThree) {
    CMarquee* m = marquee(0);
    EXPECT_EQ(m->drawSecondPass, 1);
    // Times 5, 15, 25, 35 s: the middle of each 10 s cycle.
    const char* rows[] = {".**.**.**.**", "**.**.**.**.", "*.**.**.**.*", ".**.**.**.**"};
    run(m, 5);
    for (const char* row : rows) {
        EXPECT_EQ(lit(m, 12), row) << m->param;
        run(m, 10);
    }
}

TEST_F(Marquees, AFillingRowOfTwelveAddsABulbEachTwelfthOfTheCycle) {
    CMarquee* m = marquee(1, 3, 12.0f); // one bulb a second
    std::vector<int> counts;
    for (int s = 0; s < 14; ++s) {
        int n = 0;
        for (int i = 0; i < 12; ++i)
            n += m->isBulbLit(i);
        counts.push_back(n);
        for (int f = 0; f < 30; ++f)
            m->process(1.0f / 30.0f);
        // Sample in the middle of each second, away from the steps.
        if (s == 0)
            for (int f = 0; f < 15; ++f)
                m->process(1.0f / 30.0f);
    }
    // At 0 s none; then at 1.5 s one ... at 12.5 s the row has started again.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
    // The bulbs' box spans the course: x 0..11 in the marquee's space.
    EXPECT_FLOAT_EQ(m->getLocalBox().min.x, 0.0f);
    EXPECT_FLOAT_EQ(m->getLocalBox().max.x, 11.0f);
}

TEST_F(Marquees, HeldWhenThePhaseOrTheCycleCannotStep) {
    struct Case {
        int type, phase;
        float totalTime;
        const char* lit;
        const char* console;
    } cases[] = {
        {0, 0, 10.0f, "************", "phase 0 leaves every bulb lit"},
        {0, -2, 10.0f, "************", "phase -2 leaves every bulb lit"},
        {1, 3, 0.0f, "............", "totalTime 0 holds the bulbs still"},
        {0, 3, -1.0f, ".**.**.**.**", "totalTime -1 holds the bulbs still"},
    };
    for (const Case& c : cases) {
        gConsole->clear();
        CMarquee* m = marquee(c.type, c.phase, c.totalTime);
        run(m, 3);
        EXPECT_EQ(m->param, 0.0f);
        EXPECT_EQ(lit(m, 12), c.lit) << c.phase << " " << c.totalTime;
        EXPECT_TRUE(consoleShows(c.console)) << consoleText();
        forget(m);
    }
    // A position from a file far outside the cycle still picks bulbs without overflow.
    CMarquee* m = marquee(0);
    m->param = 3e9f;
    EXPECT_EQ(lit(m, 3).size(), 3u);
}

TEST_F(Marquees, LitBulbsAreAdditiveSparkSpritesAboutTheirProjectedPoints) {
    setReferenceSceneView(); // the eye at the origin looking along +z, 640 x 480
    CMarquee* m = add<CMarquee>("Marquee", {-5.5f, 0, 20}, 0.0f);
    m->type = 0;
    m->setup(); // bulbs at x -5.5 .. 5.5, 20 ahead
    m->visible = 1;
    EXPECT_EQ(m->renderSecondPass(), 1);
    EXPECT_EQ(gMarqueeLog.calls,
              (std::vector<std::string>{"spark", "additive on", "shade 65535", "additive off"}));
    ASSERT_EQ(gMarqueeLog.bulbs.size(), 8u); // two of three lit
    // Bulb 1 (x -4.5): projected, then the corners 8 pixels about it, all at its depth.
    SRenderVertex centre;
    const int32_t point[3] = {-4 * 256 - 128, 0, 20 * 256};
    ASSERT_EQ(transformWorldPoint(&centre, point), 0u);
    const SBulbDraw& d = gMarqueeLog.bulbs[0];
    EXPECT_EQ(d.mode, 99);
    ASSERT_EQ(d.corners.size(), 4u);
    const int sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const SRenderVertex& v = d.corners[static_cast<size_t>(k)];
        EXPECT_EQ(v.screenX, centre.screenX + sx[k] * (8 << 16)) << k;
        EXPECT_EQ(v.screenY, centre.screenY + sy[k] * (8 << 16)) << k;
        EXPECT_EQ(v.z, centre.z);
        EXPECT_EQ(v.inverseZ, centre.inverseZ);
        EXPECT_EQ(v.u, sx[k] < 0 ? 8 << 16 : 248 << 16);
        EXPECT_EQ(v.v, sy[k] < 0 ? 8 << 16 : 248 << 16);
    }
    // Not in view, or in shadow mode: nothing.
    gMarqueeLog = {};
    m->visible = 0;
    EXPECT_EQ(m->renderSecondPass(), 0);
    gRenderer->setShadowMode(1);
    m->visible = 1;
    EXPECT_EQ(m->render(), 0);
    EXPECT_EQ(m->renderSecondPass(), 0);
    EXPECT_TRUE(gMarqueeLog.calls.empty());
    EXPECT_TRUE(gMarqueeLog.bulbs.empty());
}

TEST_F(Marquees, ABulbBesideTheWindowsEdgeIsClippedNotDrawnOutside) {
    setReferenceSceneView();
    // One bulb right at the left edge of the view (x = -z): its left corners lie outside.
    CMarquee* m = add<CMarquee>("Marquee", {-20.0f, 0, 20}, 0.0f);
    m->type = 1;
    m->setup();
    m->param = 1.0f;
    m->visible = 1;
    m->renderSecondPass();
    for (const SBulbDraw& d : gMarqueeLog.bulbs)
        for (const SRenderVertex& v : d.corners)
            if (!isOutside(v)) EXPECT_GE(v.screenX, 0) << "a corner outside the window carries a clip word";
}

using BatsDeathTest = Bats;

TEST_F(BatsDeathTest, AMissingCourseIsFatalForBatsAndMarquees) {
    CBat* b = add<CBat>("Bat", {0, 0, 0});
    std::strcpy(b->courseFilename, "nopath.pth");
    EXPECT_EXIT(b->setup(), ::testing::ExitedWithCode(1), "CCourse::load - can't open data.nopath.pth");
    CMarquee* m = add<CMarquee>("Marquee", {0, 0, 0});
    std::strcpy(m->courseName, "lights.pth");
    EXPECT_EXIT(m->setup(), ::testing::ExitedWithCode(1), "CCourse::load - can't open data.lights.pth");
}
