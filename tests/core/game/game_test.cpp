#include <gtest/gtest.h>

#include "core/base/net_game_state.h"
#include "core/game/game.h"
#include "core/net/net_game.h"
#include "core/script/script.h"
#include "core/script/script_context.h"
#include "engine/toolkit/strlist.h"
#include "tests/core/set/set_frame_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(Game, ConstructionSetsSettingsDefaultsAndTheFade) {
    CGame game;
    EXPECT_EQ(game.gamePIXX, 640);
    EXPECT_EQ(game.gamePIXY, 480);
    EXPECT_EQ(game.gameBPP, 32);
    EXPECT_EQ(game.heroNumber, 9);
    EXPECT_EQ(game.gameControl, 1);
    EXPECT_EQ(game.gamma, 65536);
    EXPECT_EQ(game.allowDamageFlag, 1);
    EXPECT_EQ(game.inSimulate, 0);
    EXPECT_FLOAT_EQ(game.fadeTo, 1.0f);
    EXPECT_FLOAT_EQ(game.fadeDuration, 5.0f);
    EXPECT_EQ(game.fadeActive, 0);
    EXPECT_EQ(game.keyMap, -1);
    EXPECT_EQ(game.keySpare, -1);
}

TEST(Game, DefaultKeysFollowTheControlType) {
    struct {
        int control;
        int walk, right, fire, draw, pointUp;
    } cases[] = {{0, 17, 333, 29, 33, 328},
                 {1, 17, 597, 512, 513, 598},
                 {2, 595, 594, 514, 515, 328},
                 {3, 17, 333, 29, 33, 328}};
    for (const auto& c : cases) {
        CGame game;
        game.gameControl = c.control;
        game.invertMouseYAxis = 1;
        game.setDefaultKeys();
        EXPECT_EQ(game.keyWalk, c.walk) << c.control;
        EXPECT_EQ(game.keyRight, c.right) << c.control;
        EXPECT_EQ(game.keyFire, c.fire) << c.control;
        EXPECT_EQ(game.keyDraw, c.draw) << c.control;
        EXPECT_EQ(game.keyPointUp, c.pointUp) << c.control;
        EXPECT_EQ(game.keyDrop, 18);
        EXPECT_EQ(game.invertMouseYAxis, 0);
    }
}

// The head views over a set of two cameras showing the second: the director keeps a held camera and
// switches to another one; each camera the set shows is one "camera: apply" step of its trace.
class GameHeadView : public SetFrameTest {
  protected:
    FrameActor hero{"hero", {0, 0, 0}};
    CVantorActor* savedFocus = gScript.focusActor;
    int savedFocusChanged = gScript.focusChanged;
    void SetUp() override {
        SetFrameTest::SetUp();
        addCamera("hall");
        addCamera("yard");
        set->initScene();
        set->setCameraView(0);
        set->setCameraView(1);
        gScript.focusActor = &hero;
    }
    void TearDown() override {
        gScript.focusActor = savedFocus;
        gScript.focusChanged = savedFocusChanged;
        set->releaseScene();
        SetFrameTest::TearDown();
    }
    int cameraViews() const { return static_cast<int>(steps("camera: apply").size()); }
    // Switches a view and answers how many camera views it showed.
    int switchHeadView(CGame& game, int second, int on) {
        gSetSteps.clear();
        if (second)
            game.setHeadView2(on);
        else
            game.setHeadView(on);
        return cameraViews();
    }
};

TEST_F(GameHeadView, SwitchedOffTheDirectorChoosesAndAKeptCameraIsShownAgain) {
    for (int second = 0; second < 2; ++second) {
        SCOPED_TRACE(second ? "monster vision" : "head view");
        CGame game;
        int& flag = second ? game.monsterVision : game.headView;
        EXPECT_EQ(switchHeadView(game, second, 0), 0) << "already off: nothing";
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(switchHeadView(game, second, 1), 0) << "on: the director is not asked";
        EXPECT_EQ(flag, 1);
        // The director holds the current camera: it keeps it, and the view shows it again.
        set->holdTime = 5.0f;
        set->cameraOnHold = 1;
        set->recentCameraTimer = 3.0f;
        gScript.focusChanged = 1;
        EXPECT_EQ(switchHeadView(game, second, 0), 1);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(set->currentCamera, 1);
        EXPECT_EQ(set->previousCamera, 0) << "shown again, not a camera change";
        EXPECT_FLOAT_EQ(set->recentCameraTimer, 0.0f);
        EXPECT_EQ(gScript.focusChanged, 0) << "the script's focus change is taken";
        EXPECT_EQ(second ? game.headView : game.monsterVision, 0) << "the other view is untouched";
        // Held on the other camera: the director switches to it and nothing is shown twice.
        switchHeadView(game, second, 1);
        set->cameraOnHold = 0;
        EXPECT_EQ(switchHeadView(game, second, 0), 1);
        EXPECT_EQ(set->currentCamera, 0);
        set->setCameraView(1);
    }
}

TEST_F(GameHeadView, ASetShowingNoCameraShowsNothingWhenAViewCloses) {
    set->releaseScene(); // the current camera is none
    set->cameraCount = 0;
    CGame game;
    game.setHeadView(1);
    EXPECT_EQ(switchHeadView(game, 0, 0), 0);
    EXPECT_EQ(set->currentCamera, -1);
}

// What a program starts with; the tests before this one in a process may have changed any of it.
void expectGlobalsAtStart() {
    EXPECT_EQ(gFlashlightLight.mapWidth, 256);
    EXPECT_EQ(gFlashlightLight.mapHeight, 256);
    EXPECT_EQ(gNetMenu.getCount(), 0);
    EXPECT_EQ(netMenuOpen, 0);
    EXPECT_STREQ(lastFileName, "");
    EXPECT_EQ(gSavedLightStates.count, 0);
    EXPECT_EQ(gSavedLightStates.waiting, 0);
    EXPECT_EQ(gLastControlCamera, nullptr);
    for (int i = 0; i < kKeyCodeCount; ++i)
        ASSERT_EQ(gPreviousKeyDown[i], 0) << i;
    for (char c : gTypedHistory)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(gMovieRecorder.armed, 0);
    EXPECT_EQ(gMovieRecorder.recording, 0);
    EXPECT_FLOAT_EQ(gMovieRecorder.framesPerSecond, 30.0f);
    EXPECT_EQ(gMovieRecorder.frameCount, 0);
    EXPECT_EQ(gScreenTransition.state, 0);
    EXPECT_EQ(gTimingStartTick, 0);
    EXPECT_EQ(gGame.headView, 0);
    EXPECT_EQ(gGame.monsterVision, 0);
}

TEST(Game, GlobalsOfTheGameObjectStartEmpty) {
    // In a child started afresh, not forked from this process, so it sees the globals as a program does.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            expectGlobalsAtStart();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The layers below the flow reach the game's own objects through what the flow lends at start-up; a
// lending left out would leave them the do-nothing defaults (the game hook's is covered by its own tests).
TEST(Game, TheFlowLendsItsStateToTheLayersBelow) {
    EXPECT_EQ(gGameState, &gGame);
    EXPECT_EQ(gNetGameState, &gNetGame);
    EXPECT_EQ(gScriptSpeech, &gScript);
    EXPECT_NE(gLobbyMissionSteps, nullptr);
    ASSERT_NE(gameScriptContext(), nullptr);
    EXPECT_EQ(scriptContext(), gameScriptContext());

    // The characters' end of talk stops the script's line.
    const ActorRef speaker = gScript.whoIsSpeaking;
    gScript.whoIsSpeaking = nullptr;
    std::snprintf(gScript.currentMessage, sizeof gScript.currentMessage, "%s", "a line");
    gScriptSpeech->forgetSpeaker(nullptr);
    EXPECT_STREQ(gScript.currentMessage, "");
    gScript.whoIsSpeaking = speaker;
}

} // namespace
