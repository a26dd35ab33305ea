#include <gtest/gtest.h>

#include "core/game/game.h"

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

} // namespace
