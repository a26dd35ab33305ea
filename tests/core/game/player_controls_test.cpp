#include <gtest/gtest.h>

#include "core/game/game.h"
#include "core/game/player_controls.h"
#include "core/mission/mission.h"
#include "core/net/net_game.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/controller/joystick.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cstring>
#include <vector>

namespace {

// A keyboard player with the default bindings; the key tables and the game's settings are put back.
class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(savedKeys_, gKeyDown, sizeof savedKeys_);
        savedGame_ = {gGame.gameControl, gGame.alwaysRun, gGame.frameTime, gGame.xMouseSensitivity};
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        gGame.gameControl = 0;
        gGame.setDefaultKeys();
        gGame.clearControls();
    }
    void TearDown() override {
        std::memcpy(gKeyDown, savedKeys_, sizeof savedKeys_);
        std::memset(gPreviousKeyDown, 0, sizeof gPreviousKeyDown);
        gGame.gameControl = savedGame_.control;
        gGame.setDefaultKeys();
        gGame.alwaysRun = savedGame_.alwaysRun;
        gGame.frameTime = savedGame_.frameTime;
        gGame.xMouseSensitivity = savedGame_.sensitivity;
        *gNetGame.getMyControls() = SPlayerControls{};
    }
    static SPlayerControls& record() { return *gNetGame.getMyControls(); }
    static void pass(float dt) {
        gGame.frameTime = dt;
        gGame.playerControls();
    }
    static void key(int code, bool down) {
        if (down)
            gKeyState->pressKey(code);
        else
            gKeyState->releaseKey(code);
    }
    uint8_t savedKeys_[kKeyCodeCount] = {};
    struct {
        int control, alwaysRun;
        float frameTime;
        int sensitivity;
    } savedGame_{};
};

TEST_F(Controls, TheRecordIsFiftyTwoBytesInTheNetworkOrder) {
    EXPECT_EQ(sizeof(SPlayerControls), 52u);
    EXPECT_EQ(offsetof(SPlayerControls, spare), 32u);
    EXPECT_EQ(offsetof(SPlayerControls, strafe), 36u);
    EXPECT_EQ(offsetof(SPlayerControls, pitch), 44u);
    EXPECT_EQ(offsetof(SPlayerControls, drop), 48u);
}

TEST_F(Controls, TurningRampsToItsLimitAndReturns) {
    // Left arrow (extended 75) held over frames of 0.2 s at sensitivity 1.0: 0.25 / 0.3 per second.
    key(331, true);
    pass(0.2f);
    EXPECT_NEAR(record().turn, -0.1667f, 1e-4f);
    pass(0.2f);
    EXPECT_FLOAT_EQ(record().turn, -0.25f);
    key(331, false);
    pass(0.03f);
    EXPECT_NEAR(record().turn, -0.1f, 1e-5f);
    pass(0.03f);
    EXPECT_FLOAT_EQ(record().turn, 0.0f); // it stops at 0, not beyond
    // Twice the sensitivity takes twice as long to reach full speed.
    gGame.xMouseSensitivity = 2 * 65536;
    key(333, true);
    pass(0.3f);
    EXPECT_NEAR(record().turn, 0.125f, 1e-5f);
}

TEST_F(Controls, WithStrafeHeldTheTurnKeysStrafeAndTheTurnDecays) {
    key(331, true);
    pass(0.2f);
    key(56, true); // Alt
    pass(0.004f);
    EXPECT_NEAR(record().strafe, -0.4f, 1e-5f);
    EXPECT_NEAR(record().turn, -0.1667f + 0.02f, 1e-4f);
    pass(0.02f);
    EXPECT_FLOAT_EQ(record().strafe, -1.0f);
    key(331, false);
    key(333, true);
    pass(0.005f);
    EXPECT_NEAR(record().strafe, 0.5f, 1e-5f); // strafe starts from 0 each pass
}

TEST_F(Controls, RunFollowsItsKeyOrItsInverse) {
    const struct {
        int alwaysRun;
        bool shift;
        int run;
    } cases[] = {{0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        gGame.alwaysRun = c.alwaysRun;
        key(42, c.shift);
        pass(0.05f);
        EXPECT_EQ(record().run, c.run) << c.alwaysRun << c.shift;
    }
}

TEST_F(Controls, MovementAndFireLatchWhileTheOtherButtonsPulse) {
    key(17, true); // W
    key(29, true); // Ctrl: fire
    key(28, true); // Enter: use item
    pass(0.05f);
    EXPECT_EQ(record().forward, 1);
    EXPECT_EQ(record().fire, 1);
    EXPECT_EQ(record().useItem, 1);
    pass(0.05f);
    EXPECT_EQ(record().forward, 1);
    EXPECT_EQ(record().fire, 1);
    EXPECT_EQ(record().useItem, 0);
    // A latch written elsewhere stays until its key changes again.
    record().forward = 0;
    pass(0.05f);
    EXPECT_EQ(record().forward, 0);
    key(17, false);
    key(29, false);
    key(28, false);
    pass(0.05f);
    EXPECT_EQ(record().fire, 0);
    EXPECT_EQ(record().useItem, 0); // a release is a change, but of the key to "up"
    // An unbound action is never reached.
    gGame.keyDrop = -1;
    key(18, true);
    pass(0.05f);
    EXPECT_EQ(record().drop, 0);
}

TEST_F(Controls, TheFirstKeyboardMousePassAfterACameraCutIgnoresTheMouse) {
    const int savedWidth = FrameBuffer.width, savedHeight = FrameBuffer.height;
    FrameBuffer.width = 640;
    FrameBuffer.height = 480;
    gGame.gameControl = 1;
    gGame.setDefaultKeys();
    const int savedCount = gSet->cameraCount, savedCurrent = gSet->currentCamera;
    gSet->cameraCount = 2;
    gSet->currentCamera = 0;
    gGame.clearControls();
    // Half way to the right edge: (480 - 320) / 320 x 0.75 = 0.375, clamped by nothing.
    gMouseX = 480;
    gMouseY = 240;
    pass(0.05f);
    EXPECT_FLOAT_EQ(record().turn, 0.375f);
    EXPECT_EQ(gMouseX, 320); // re-centred
    gSet->currentCamera = 1; // the cut
    record().turn = 0.0f;
    gMouseX = 480;
    pass(0.05f);
    EXPECT_FLOAT_EQ(record().turn, 0.0f);
    gMouseX = 480;
    pass(0.05f);
    EXPECT_FLOAT_EQ(record().turn, 0.375f);
    // The mouse's y axis points, inverted on request.
    gGame.invertMouseYAxis = 1;
    gMouseX = 320;
    gMouseY = 360;
    pass(0.05f);
    EXPECT_FLOAT_EQ(record().pitch, -0.5f);
    gSet->cameraCount = savedCount;
    gSet->currentCamera = savedCurrent;
    gLastControlCamera = nullptr;
    FrameBuffer.width = savedWidth;
    FrameBuffer.height = savedHeight;
}

TEST_F(Controls, AnUnknownSchemeIsFatal) {
    gGame.gameControl = 7;
    ScopedFatalThrow fatal;
    EXPECT_THROW(pass(0.05f), FatalErrorException);
}

TEST_F(Controls, AGamepadButtonHeldOverManyPollsPressesItsKeyOnce) {
    const int savedButtons = gJoystickButtons, savedX = gJoystickX, savedY = gJoystickY;
    const int savedPresent = gJoystickPresent;
    gGame.xCenter = gGame.yCenter = 32768;
    gGame.xStickMin = gGame.yStickMin = 0;
    gGame.xStickMax = gGame.yStickMax = 65535;
    gJoystickPresent = 0; // the poll leaves the readings as the test sets them
    gJoystickButtons = 1;
    gJoystickX = 32768;
    gJoystickY = 1000; // pushed forward beyond half way
    gGame.pollGamepad();
    EXPECT_EQ(gKeyState->wasPressed(514), 1);
    EXPECT_EQ(gKeyState->isDown(595), 1);
    gGame.pollGamepad();
    EXPECT_EQ(gKeyState->wasPressed(514), 0); // still held: not pressed again
    gJoystickButtons = 0;
    gJoystickY = 32768;
    gGame.pollGamepad();
    EXPECT_EQ(gKeyState->isDown(595), 0);
    gJoystickButtons = 1;
    gGame.pollGamepad();
    EXPECT_EQ(gKeyState->wasPressed(514), 1);
    // A calibration edited to extremes does not overflow the thresholds.
    gGame.xCenter = 2000000000;
    gGame.xStickMin = -1000000000; // 3e9 apart: beyond 32 bits
    gJoystickX = 0;
    gGame.pollGamepad();
    EXPECT_EQ(gKeyState->isDown(593), 1);
    gJoystickButtons = savedButtons;
    gJoystickX = savedX;
    gJoystickY = savedY;
    gGame.pollGamepad();
    gJoystickPresent = savedPresent;
}

TEST_F(Controls, TheMouseSchemePointStaysInsideTheCameraView) {
    const struct {
        int x, y, width, height, viewX, viewY;
    } cases[] = {
        {320, 240, 640, 480, 320, 240},  {0, 0, 640, 480, 2, 2},           {639, 479, 640, 480, 638, 478},
        {640, 480, 1280, 960, 320, 240}, {1279, 959, 1280, 960, 638, 478}, {800, 600, 800, 600, 638, 478},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        mouseSchemePoint(c.x, c.y, c.width, c.height, x, y);
        EXPECT_EQ(x, c.viewX) << c.x << "," << c.y << " at " << c.width << "x" << c.height;
        EXPECT_EQ(y, c.viewY);
    }
}

// The Mouse scheme on the 640 x 480 test screen with a local hero at the origin facing +z; the set
// camera's ray ends at the depth under the mouse (the set has no geometry, so it hits nothing and ends on
// the world point under the mouse).
class MouseWalk : public Controls {
  protected:
    void SetUp() override {
        Controls::SetUp();
        gGame.gameControl = 3;
        gGame.setDefaultKeys();
        hero_ = static_cast<CHero*>(createActor("CStandInHero"));
        heroes[0] = hero_;
        heroCount = 1;
        localHeroIndex = 0;
        gMouseWalk = SMouseWalkState{};
    }
    void TearDown() override {
        destroyActor(hero_);
        heroCount = 0;
        gMouseWalk = SMouseWalkState{};
        gMouseButtons = 0;
        setCamera(0, 0);
        Controls::TearDown();
    }
    // The set camera, looking down +z with a 640 x 480 frame and 90 degrees across; at 0 x 0 it is put
    // back as it starts, with no frame.
    static void setCamera(int width, int height) {
        CVantorCamera& camera = gSetViewCamera;
        camera.width = width, camera.height = height;
        camera.xScale = camera.yScale = camera.xCentre = width ? 320 << 16 : 0;
        camera.yCentre = height ? 240 << 16 : 0;
        std::memset(camera.inverse, 0, sizeof camera.inverse);
        if (width) camera.inverse[0] = camera.inverse[4] = camera.inverse[8] = 0x10000;
        camera.orientation = CMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        camera.position = CVector(0, 0, 0);
        camera.farDepth = 999.9f;
    }
    // One pass of 1/16 s with the mouse at (x, y) and its buttons. Nothing is drawn under the mouse, so
    // the camera's ray reaches its far depth (10 units): the camera stands 10 depth units before `end`
    // on the pixel's ray.
    static void click(int x, int y, int buttons, CVector end) {
        setCamera(640, 480);
        gSetViewCamera.farDepth = 10.0f;
        gSetViewCamera.position = end - CVector((x - 320) / 320.0f, (y - 240) / 320.0f, 1.0f) * 10.0f;
        gMouseX = x;
        gMouseY = y;
        gMouseButtons = buttons;
        pass(1.0f / 16);
    }
    CToolkitScreen screen_{32};
    CHero* hero_ = nullptr;
};

TEST_F(MouseWalk, AClickSendsTheHeroRunningToThePointUntilItArrives) {
    click(320, 240, 1, CVector(0, 0, 20));
    EXPECT_EQ(gMouseWalk.walking, 1);
    EXPECT_EQ(gMouseWalk.running, 1); // 20 units away: more than 10
    EXPECT_FLOAT_EQ(gMouseWalk.target[2], 20.0f);
    EXPECT_EQ(record().forward, 1);
    EXPECT_EQ(record().run, 1);
    EXPECT_EQ(record().fire, 0);
    hero_->position = CVector(0, 0, 10);
    click(320, 240, 0, CVector(0, 0, 20)); // held: no new click, the walk goes on
    EXPECT_EQ(record().forward, 1);
    hero_->position = CVector(0, 0, 18.5f); // within 2 units: arrived, the action button once
    click(320, 240, 0, CVector(0, 0, 20));
    EXPECT_EQ(gMouseWalk.walking, 0);
    EXPECT_EQ(record().forward, 0);
    EXPECT_EQ(record().fire, 1);
    click(320, 240, 0, CVector(0, 0, 20));
    EXPECT_EQ(record().fire, 0);
}

// The camera stands at z = 10 looking down +z; a surface drawn 5 units ahead under the mouse ends the ray
// there, before the far depth's 20.
TEST_F(MouseWalk, TheRayStopsAtTheSurfaceDrawnUnderTheMouse) {
    ASSERT_GT(FrameBuffer.height, 240);
    ASSERT_GT(FrameBuffer.width, 320);
    std::vector<uint32_t> row(static_cast<size_t>(FrameBuffer.width), 0);
    row[320] = 0x7FFFFFFFu / 1280;
    uint32_t* const saved = FrameBuffer.zRows[240];
    FrameBuffer.zRows[240] = row.data();
    click(320, 240, 1, CVector(0, 0, 20));
    FrameBuffer.zRows[240] = saved;
    EXPECT_EQ(gMouseWalk.walking, 1);
    EXPECT_FLOAT_EQ(gMouseWalk.target[2], 15.0f);
}

TEST_F(MouseWalk, AHeroThatDoesNotMoveForASecondStops) {
    click(320, 240, 1, CVector(0, 0, 6));
    EXPECT_EQ(gMouseWalk.running, 0); // 6 units: walking pace
    EXPECT_EQ(record().run, 0);
    int passes = 1;
    while (gMouseWalk.walking && passes < 40) {
        click(320, 240, 0, CVector(0, 0, 6));
        ++passes;
    }
    EXPECT_EQ(passes, 16); // 16 passes of 1/16 s without moving
    EXPECT_EQ(record().fire, 1);
}

TEST_F(MouseWalk, NearTheEdgeTheWalkGoesFourUnitsPastThePoint) {
    click(10, 240, 1, CVector(3, 0, 4)); // 10 pixels from the left edge
    EXPECT_FLOAT_EQ(gMouseWalk.target[0], 3.0f + 4.0f * 0.6f);
    EXPECT_FLOAT_EQ(gMouseWalk.target[2], 4.0f + 4.0f * 0.8f);
    click(100, 240, 0, CVector(3, 0, 4));
    click(100, 240, 1, CVector(3, 0, 4)); // inside the margin: the point itself
    EXPECT_FLOAT_EQ(gMouseWalk.target[0], 3.0f);
}

TEST_F(MouseWalk, ASetChangeStopsTheWalkAndForgetsTheButtons) {
    click(320, 240, 1, CVector(0, 0, 20));
    ASSERT_EQ(gMouseWalk.walking, 1);
    gMouseWalk.setChanged = 1;
    click(320, 240, 1, CVector(0, 0, 20));
    EXPECT_EQ(gMouseWalk.walking, 0);
    EXPECT_EQ(gMouseWalk.setChanged, 0);
    EXPECT_EQ(gMouseButtons, 0);
    EXPECT_EQ(record().forward, 0);
    // Without a camera ray a click starts nothing.
    setCamera(0, 0);
    gMouseButtons = 0;
    pass(1.0f / 16);
    gMouseButtons = 1;
    pass(1.0f / 16);
    EXPECT_EQ(gMouseWalk.walking, 0);
}

} // namespace
