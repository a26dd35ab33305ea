#include <gtest/gtest.h>

#include "core/game/game.h"
#include "core/script/script.h"
#include "shape/strlist.h"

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

// The seam calls a head-view switch made, in order, from the trace.
std::string switchHeadView(CGame& game, int second, int on) {
    ::testing::internal::CaptureStderr();
    if (second)
        game.setHeadView2(on);
    else
        game.setHeadView(on);
    return ::testing::internal::GetCapturedStderr();
}

TEST(Game, HeadViewsSwitchedOffLetTheDirectorChoose) {
    const std::string offSteps = "[debug] [seam] CVantorSet::chooseCamera (focus actor, 1)\n"
                                 "[debug] [seam] CVantorSet current camera view again\n";
    for (int second = 0; second < 2; ++second) {
        CGame game;
        int& flag = second ? game.monsterVision : game.headView;
        EXPECT_EQ(switchHeadView(game, second, 0), "") << "already off: nothing";
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(switchHeadView(game, second, 1), "") << "on: the director is not asked";
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(switchHeadView(game, second, 1), "");
        gScript.focusChanged = 1;
        EXPECT_EQ(switchHeadView(game, second, 0), offSteps);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(gScript.focusChanged, 0) << "the script's focus change is taken";
        EXPECT_EQ(second ? game.headView : game.monsterVision, 0) << "the other view is untouched";
    }
}

TEST(Game, GlobalsOfTheGameObjectStartEmpty) {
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

} // namespace
