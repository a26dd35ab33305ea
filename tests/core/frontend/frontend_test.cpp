#include <gtest/gtest.h>

#include "core/font/font_set.h"
#include "core/frontend/backdrop.h"
#include "core/frontend/frontend.h"
#include "core/frontend/frontend_local.h"
#include "core/game/game.h"
#include "core/game/game_loop.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/ini/settings.h"
#include "engine/render/renderer.h"
#include "platform/input_script.h"
#include "engine/toolkit/toolkit_frame.h"
#include "sound/sndmain.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/frontend_art.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/controller/joystick.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/input_name.h"
#include "wincore/window.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The test screen with the menus' fonts, the game object, the graphic settings, the renderer's view and
// the set's colour scale and fog override (the menus' backdrop sets its own) put back afterwards.
// Keys reach the menus through an input script: one press every three frames from frame 2, and the
// window closes at frame 400 should a menu not end.
class FrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_[0] = gThemeFont;
        saved_[1] = gDebugFont;
        saved_[2] = gMediumFont;
        gThemeFont = gDebugFont = gMediumFont = &screen.font;
        savedGame_ = gGame;
        savedSettings_[0] = useDirect3D;
        savedSettings_[1] = currentBoard;
        savedSettings_[2] = particleDensity;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
    }
    void TearDown() override {
        platform::clearInputScript();
        gThemeFont = saved_[0];
        gDebugFont = saved_[1];
        gMediumFont = saved_[2];
        gGame = savedGame_;
        useDirect3D = savedSettings_[0];
        currentBoard = savedSettings_[1];
        particleDensity = savedSettings_[2];
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        gMoon.freeFrames();
        gMoon.position = 0;
        gFixedView = savedView_;
        *gRenderer = savedRenderer_;
        std::memcpy(gSet->colorScale, savedSetLook_.colorScale, sizeof savedSetLook_.colorScale);
        gSet->fogOverride = savedSetLook_.fogOverride;
        std::memcpy(gSet->fogOverrideBounds, savedSetLook_.fogOverrideBounds,
                    sizeof savedSetLook_.fogOverrideBounds);
        gSet->fogOverrideDistance = savedSetLook_.fogOverrideDistance;
    }
    // Key codes pressed one after the other; a negative entry -c types the character c instead.
    static void keys(const std::vector<int>& codes) {
        std::string script;
        int frame = 2;
        for (int code : codes) {
            if (code < 0)
                script += std::to_string(frame) + " char " + std::to_string(-code) + "\n";
            else
                script += std::to_string(frame) + " keydown " + std::to_string(code) + "\n" +
                          std::to_string(frame + 1) + " keyup " + std::to_string(code) + "\n";
            frame += 3;
        }
        script += "400 close\n";
        std::string error;
        ASSERT_TRUE(platform::loadInputScript(script, error)) << error;
    }
    CToolkitScreen screen{32};
    CBitFont* saved_[3] = {};
    CGame savedGame_;
    int savedSettings_[3] = {};
    char savedPath_[sizeof rendererDLLPath] = {};
    SFixedView savedView_ = gFixedView;
    CVantorRenderer savedRenderer_ = *gRenderer;
    struct {
        int32_t colorScale[3], fogOverride, fogOverrideBounds[3], fogOverrideDistance;
    } savedSetLook_{{gSet->colorScale[0], gSet->colorScale[1], gSet->colorScale[2]},
                    gSet->fogOverride,
                    {gSet->fogOverrideBounds[0], gSet->fogOverrideBounds[1], gSet->fogOverrideBounds[2]},
                    gSet->fogOverrideDistance};
};

enum : int { kEsc = 1, kEnter = 28, kUp = 328, kLeft = 331, kRight = 333, kDown = 336, kA = 30, kS = 31 };

TEST_F(FrontEnd, MenuListKeysWrapAndLeftRightOnlyOnSettings) {
    const char* const plain[] = {"START", "OPTIONS", "LOAD", "QUIT"};
    const char* const valued[] = {"Sound : On", "Music", "Dialog : Off"};
    struct {
        const char* const* items;
        int count, selected, key;
        int result, selectedAfter, direction; // direction -1: unchanged
    } cases[] = {
        {plain, 4, 0, kUp, -1, 3, -1},    // Up on the first wraps to the last
        {plain, 4, 3, kDown, -1, 0, -1},  // Down on the last wraps to the first
        {plain, 4, 1, kLeft, -1, 1, -1},  // no ':' in the item: Left does nothing
        {plain, 4, 1, kRight, -1, 1, -1}, // ... nor Right
        {plain, 4, 2, kEnter, 2, 2, 0},   // Enter chooses
        {valued, 3, 0, kLeft, 0, 0, 1},   // Left on a setting: chosen, direction 1
        {valued, 3, 2, kRight, 2, 2, 0},  // Right: direction 0
        {valued, 3, 1, kLeft, -1, 1, -1}, // the middle item has no value
        {valued, 3, 0, kUp, -1, 2, -1},
    };
    for (const auto& c : cases) {
        gMenuDirection = 7;
        gKeyDown[c.key & 127] = 1;
        int selected = c.selected;
        EXPECT_EQ(processMenuList(c.items, c.count, selected, 290, "Title"), c.result) << c.key;
        EXPECT_EQ(selected, c.selectedAfter) << c.key;
        EXPECT_EQ(gMenuDirection, c.direction < 0 ? 7 : c.direction) << c.key;
        std::memset(gKeyDown, 0, sizeof gKeyDown);
    }
}

TEST_F(FrontEnd, ResolutionStepsFollowTheVideoMemory) {
    struct {
        unsigned memory;
        int direction;
        std::vector<int> heights; // each the step from the one before
    } cases[] = {
        {8000000, 0, {480, 240, 384, 480, 240}},            // Right: nothing above 640x480
        {8000000, 1, {240, 480, 384, 240}},                 // Left from 320x240 to 640x480
        {30000000, 0, {240, 384, 480, 600, 768, 960, 240}}, // the whole cycle, 400x300 never reached
        {30000000, 1, {240, 960, 768, 600, 480, 384, 240}},
        {20000000, 1, {240, 768}}, // above 12,000,000 only
        {20000000, 0, {768, 240}},
        {30000000, 0, {300, 384}}, // 400x300 from the settings file steps on as 320x240 would
        {30000000, 1, {300, 240}},
    };
    for (const auto& c : cases) {
        int width = c.heights[0] * 4 / 3, height = c.heights[0];
        for (size_t i = 1; i < c.heights.size(); ++i) {
            stepResolution(width, height, c.direction, c.memory);
            EXPECT_EQ(height, c.heights[i]) << c.memory << " dir " << c.direction << " step " << i;
            EXPECT_EQ(width, c.heights[i] * 4 / 3);
        }
    }
    struct {
        unsigned vendor, device;
        bool forced;
    } cards[] = {{0x121A, 5, true},      {0x121A, 6, false},      {0x121A, 0, true},
                 {0x8086, 0x7800, true}, {0x8086, 0x7801, false}, {0x12D2, 0x18, true},
                 {0x12D2, 0x19, true},   {0x12D2, 0x20, false},   {0x10DE, 5, false}};
    for (const auto& c : cards)
        EXPECT_EQ(cardForcesLowMode(c.vendor, c.device), c.forced) << std::hex << c.vendor << " " << c.device;
}

TEST_F(FrontEnd, TurningHardwareOffBringsTheResolutionDownTo640x480) {
    useDirect3D = 1;
    gGame.gamePIXX = 1024;
    gGame.gamePIXY = 768;
    gGame.tessockFlag = 0;
    keys({kDown, kEnter, kEsc});
    graphicOptionsMenu();
    EXPECT_EQ(useDirect3D, 0);
    EXPECT_EQ(gGame.gamePIXX, 640);
    EXPECT_EQ(gGame.gamePIXY, 480);
    EXPECT_STREQ(rendererDLLPath, "zandx7.dll");
}

TEST_F(FrontEnd, GraphicMenuTogglesAndTheRatingSetsAllThreeFlags) {
    useDirect3D = 0;
    gGame.gamePIXX = 640;
    gGame.gamePIXY = 480;
    gGame.gameBPP = 32;
    gGame.subtitleMode = 1;
    gGame.nudityFlag = gGame.bloodFlag = gGame.foulLanguageFlag = 1;
    gGame.tessockFlag = 0;
    // Bits per pixel (item 4), Subtitles (6), Rating (7).
    keys({kDown, kDown, kDown, kDown, kEnter, kDown, kDown, kEnter, kDown, kRight, kEsc});
    graphicOptionsMenu();
    EXPECT_EQ(gGame.gameBPP, 16);
    EXPECT_EQ(gGame.subtitleMode, 0);
    EXPECT_EQ(gGame.nudityFlag, 0);
    EXPECT_EQ(gGame.bloodFlag, 0);
    EXPECT_EQ(gGame.foulLanguageFlag, 0);
}

// The sound channels' state is put back.
class SoundMenu : public FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        for (int c = 0; c < 3; ++c) {
            enabled_[c] = isSfxChannelEnabled(c);
            volume_[c] = getSfxChannelVol(c);
        }
    }
    void TearDown() override {
        for (int c = 0; c < 3; ++c) {
            enableSfxChannel(c, enabled_[c]);
            setSfxChannelVol(c, volume_[c]);
        }
        FrontEnd::TearDown();
    }
    int enabled_[3] = {};
    float volume_[3] = {};
};

TEST_F(SoundMenu, DialogVolumeStepsThroughOffAndBack) {
    // The dialog channel's full volume is 1.0; its item is the third.
    struct {
        int enabled;
        float volume;
        int key;
        int enabledAfter;
        float volumeAfter;
    } cases[] = {
        {1, 1.0f, kRight, 0, 0.0f}, // 100% goes Off on Right
        {0, 0.0f, kRight, 1, 0.2f}, // and comes back at 20%
        {1, 0.2f, kLeft, 0, 0.0f},  // 20% less 20% is Off
        {0, 0.0f, kLeft, 1, 1.0f},  // Off to 100% on Left
        {1, 0.8f, kRight, 1, 1.0f}, // 80% to 100%
        {1, 0.6f, kEnter, 1, 0.8f}, // Enter steps up as Right does
    };
    for (const auto& c : cases) {
        enableSfxChannel(2, c.enabled);
        setSfxChannelVol(2, c.volume);
        keys({kDown, kDown, c.key, kEsc});
        soundOptionsMenu();
        EXPECT_EQ(isSfxChannelEnabled(2) != 0, c.enabledAfter != 0) << c.volume << " key " << c.key;
        EXPECT_NEAR(getSfxChannelVol(2), c.volumeAfter, 1e-5) << c.volume << " key " << c.key;
    }
}

TEST(SoundMenuRules, OutputRatesCycleAndLockWithHardwareMixing) {
    struct {
        int rate, direction, hardware, next;
    } cases[] = {
        {11050, 0, 0, 22050}, {22050, 0, 0, 44100}, {44100, 0, 0, 11050}, {11025, 0, 0, 11050},
        {22050, 1, 0, 11050}, {44100, 1, 0, 22050}, {11050, 1, 0, 44100}, {11050, 0, 1, 44100},
        {44100, 0, 1, 44100}, {22050, 1, 1, 44100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextOutputRate(c.rate, c.direction, c.hardware), c.next) << c.rate << " " << c.direction;
}

TEST_F(FrontEnd, ControlTypeWrapsAndAimingAlternatesAutoAndManual) {
    gGame.gameControl = 0;
    gGame.aimMode = 1;
    gGame.alwaysRun = 0;
    // Left from Keyboard wraps to Mouse, Right from Mouse back to Keyboard, Left again to Mouse; then
    // Always run and Aiming (Kindof auto -> Auto -> Manual).
    keys({kLeft, kRight, kLeft, kDown, kDown, kEnter, kDown, kEnter, kEnter, kEsc});
    controlOptionsMenu();
    EXPECT_EQ(gGame.gameControl, 3);
    EXPECT_EQ(gGame.alwaysRun, 1);
    EXPECT_EQ(gGame.aimMode, 2);
}

TEST_F(FrontEnd, EscapeOnGamepadWithoutCalibrationCalibratesAndCancellingKeepsTheMenu) {
    gGame.gameControl = 2;
    gGame.xCenter = 0;
    // Escape: the calibration; Escape: cancelled (Keyboard), the menu stays; Escape leaves.
    keys({kEsc, kEsc, kEsc});
    controlOptionsMenu();
    EXPECT_EQ(gGame.gameControl, 0);
    EXPECT_EQ(gGame.xCenter, 0);
    EXPECT_EQ(gQuitRequested, 0) << "the menu did not end by its keys";
}

TEST_F(FrontEnd, GamepadCalibrationStoresTheCentreAndTheRange) {
    const int saved[3] = {gJoystickX, gJoystickY, gJoystickPresent};
    gJoystickPresent = 0; // no stick is read: the readings stay as set here
    gJoystickX = 30000;
    gJoystickY = 31000;
    gGame.gameControl = 2;
    keys({kEnter, kEnter});
    EXPECT_TRUE(calibrateGamepad());
    EXPECT_EQ(gGame.xCenter, 30000);
    EXPECT_EQ(gGame.yCenter, 31000);
    EXPECT_EQ(gGame.xStickMin, 30000);
    EXPECT_EQ(gGame.xStickMax, 30000);
    EXPECT_EQ(gGame.yStickMin, 31000);
    EXPECT_EQ(gGame.yStickMax, 31000);
    EXPECT_EQ(gGame.gameControl, 2);
    // Escape in the second step cancels: no calibration, Keyboard.
    keys({kEnter, kEsc});
    EXPECT_FALSE(calibrateGamepad());
    EXPECT_EQ(gGame.xCenter, 0);
    EXPECT_EQ(gGame.gameControl, 0);
    gJoystickX = saved[0];
    gJoystickY = saved[1];
    gJoystickPresent = saved[2];
}

TEST_F(FrontEnd, SliderFollowsKeysAndMouseAndStoresOnTheLeftButton) {
    struct {
        std::string script;
        int start, expected;
    } cases[] = {
        // Right adds 700; Enter stores.
        {"2 keydown 333\n3 keyup 333\n5 keydown 28\n6 keyup 28\n", 0x10000, 0x10000 + 700},
        // The mouse at the right edge gives the maximum; Left takes 700 off; the left button stores.
        {"2 move 639 100\n5 keydown 331\n6 keyup 331\n8 press left 639 100\n", 0x10000, 0x40000 - 700},
        // The mouse at the left edge: the minimum; Escape keeps the old value.
        {"2 move 0 100\n5 keydown 1\n6 keyup 1\n", 0x10000, 0x10000},
        // A value below the range starts at the minimum; Left cannot go lower.
        {"2 keydown 331\n3 keyup 331\n5 keydown 28\n6 keyup 28\n", 0x100, 0x4000},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(platform::loadInputScript(c.script + "300 close\n", error)) << error;
        int value = c.start;
        adjustSensitivity(value, "Adjust X-Axis sensitivity");
        EXPECT_EQ(value, c.expected) << c.script;
        EXPECT_EQ(gQuitRequested, 0) << c.script;
        gMouseButtons = 0;
    }
}

TEST_F(FrontEnd, CaptureWaitsForOneKeyAndTheOldHolderLosesIt) {
    gGame.gameControl = 1;
    gGame.setDefaultKeys();
    ASSERT_EQ(gGame.keyStrafeLeft, kA);
    // Down to "Forward", Enter; A and S held together: nothing yet; S released: A is taken; A released;
    // Escape closes the list.
    std::string error;
    ASSERT_TRUE(platform::loadInputScript("2 keydown 336\n3 keyup 336\n5 keydown 28\n6 keyup 28\n"
                                          "10 keydown 30\n10 keydown 31\n"
                                          "16 keyup 31\n"
                                          "20 keyup 30\n"
                                          "26 keydown 1\n27 keyup 1\n300 close\n",
                                          error))
        << error;
    customizeKeys();
    EXPECT_EQ(gQuitRequested, 0);
    EXPECT_EQ(gGame.keyWalk, kA);
    EXPECT_EQ(gGame.keyStrafeLeft, 599); // (none)
    EXPECT_EQ(gGame.keyBackup, 31);      // S was never the only key down
    for (const auto& record : toolkitDialogLog())
        EXPECT_NE(record.title, "Error") << record.text;
}

TEST_F(FrontEnd, KeyboardControlWithMouseBindingsRestoresTheDefaults) {
    gGame.gameControl = 1;
    gGame.setDefaultKeys(); // Fire on the left mouse button
    gGame.gameControl = 0;
    keys({kEsc, -13});
    customizeKeys();
    EXPECT_EQ(gGame.keyFire, 29);
    bool shown = false;
    for (const auto& record : toolkitDialogLog())
        shown |= record.text == "One or more keys not valid.  Restoring default controls.";
    EXPECT_TRUE(shown);
}

TEST_F(FrontEnd, InputCodesInvalidForEachControlType) {
    struct {
        int type;
        std::vector<int> invalid, valid;
    } cases[] = {
        {0, {512, 513, 514, 523, 524, 593, 596, 597, 598}, {29, 511, 599}},
        {1, {514, 523, 593, 596}, {512, 513, 524, 597, 598, 30}},
        {2, {512, 513, 524, 597, 598}, {514, 523, 593, 596, 30}},
        {3, {}, {512, 514, 593, 597, 30}},
    };
    for (const auto& c : cases) {
        gGame.gameControl = c.type;
        for (int code : c.invalid)
            EXPECT_TRUE(isInputInvalidForControl(code)) << c.type << " " << code;
        for (int code : c.valid)
            EXPECT_FALSE(isInputInvalidForControl(code)) << c.type << " " << code;
    }
}

TEST_F(FrontEnd, ReadSingleKeyAnswersNoneOneOrSeveral) {
    gGame.gameControl = 0;
    EXPECT_EQ(readSingleKey(), -1);
    gKeyDown[30] = 1;
    EXPECT_EQ(readSingleKey(), 30);
    gKeyDown[512] = 1;
    EXPECT_EQ(readSingleKey(), -2);
    std::memset(gKeyDown, 0, sizeof gKeyDown);
}

TEST_F(FrontEnd, AThirtyNinthCustomKeyIsFatal) {
    ScopedFatalThrow fatal;
    int binding = 0;
    // The dialog's table holds its 24 actions after a pass; fill it to 38.
    keys({kEsc});
    gGame.gameControl = 3;
    customizeKeys();
    for (int i = 24; i < kMaxCustomKeys; ++i)
        addCustomKey(&binding, "extra");
    try {
        addCustomKey(&binding, "one too many");
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("Too many custom keys!"), std::string::npos) << e.what();
    }
}

TEST_F(FrontEnd, MoonAdvancesLoadsOnceAndDrawsItsPicture) {
    struct {
        float start, seconds, position;
    } steps[] = {{0.0f, 1.0f, 12.0f}, {73.5f, 0.1f, 0.7f}, {73.9f, 0.0f, 73.9f}, {60.0f, 2.0f, 10.0f}};
    for (const auto& s : steps) {
        gMoon.position = s.start;
        gMoon.advance(s.seconds);
        EXPECT_NEAR(gMoon.position, s.position, 1e-4) << s.start << " + " << s.seconds;
    }
    gMoon.freeFrames(); // nothing loaded: nothing happens
    EXPECT_EQ(gMoon.loaded, 0);
    ASSERT_TRUE(writeFrontEndArt(screen.root()));
    gGame.gloomwardCheat = 666;
    gMoon.loadFrames();
    EXPECT_EQ(gMoon.loaded, 1);
    EXPECT_EQ(gGame.gloomwardCheat, 0);
    std::filesystem::remove_all(std::filesystem::path(screen.root()) / "art" / "corvastvale_05.raw");
    gMoon.loadFrames(); // loaded already: the missing file is not looked for
    gMoon.position = 5.9f;
    gMoon.draw();
    flipScreen();
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 3)
                return false;
        return true;
    };
    // Picture 5: its disc reaches 28 pixels either side of its centre, where pictures 4 and 6 show sky.
    for (int dx : {-28, 0, 28})
        EXPECT_TRUE(near(screen.pixel(moonCentreX(5) + dx, kMoonCentreY), kMoonDiscRgb))
            << dx << ": " << std::hex << screen.pixel(moonCentreX(5) + dx, kMoonCentreY);
    EXPECT_TRUE(near(screen.pixel(moonCentreX(5) + 40, kMoonCentreY), kMoonSkyRgb));
    EXPECT_EQ(screen.pixel(10, 300), 0u); // below the picture the frame was cleared
    gMoon.freeFrames();
    EXPECT_EQ(gMoon.loaded, 0);
}

// The title reads its moon pictures in order after each frame it shows, beside those drawn on demand.
TEST_F(FrontEnd, MoonReadsItsPicturesAheadInOrder) {
    ASSERT_TRUE(writeFrontEndArt(screen.root()));
    gMoon.loadFrames();
    gMoon.position = 10.0f;
    gMoon.draw(); // picture 10 is read to be drawn
    const struct {
        int count;
        int readUpTo; // pictures 0 .. readUpTo - 1 are read afterwards
    } steps[] = {{0, 0}, {4, 4}, {6, 11}, {100, kMoonFrames}, {3, kMoonFrames}};
    for (const auto& step : steps) {
        gMoon.readAhead(step.count);
        for (int i = 0; i < kMoonFrames; ++i)
            EXPECT_EQ(gMoon.frames[i].pixels != nullptr, i < step.readUpTo || i == 10)
                << "after " << step.count << ": picture " << i;
    }
    EXPECT_EQ(gMoon.frames[10].pixels[0], gMoon.frames[9].pixels[0]);
    gMoon.freeFrames();
    for (const CAlphaBitmap& frame : gMoon.frames)
        EXPECT_FALSE(frame.pixels || frame.pixelsPending());
}

TEST_F(FrontEnd, InputNamesRotateThroughTenBuffers) {
    const struct {
        int code;
        const char* name;
    } names[] = {{599, "(none)"},       {597, "Mouse X-Axis"}, {598, "Mouse Y-Axis"}, {512, "Mouse B1"},
                 {513, "Mouse B2"},     {524, "Mouse B3"},     {514, "Button 1"},     {523, "Button 10"},
                 {593, "Gamepad left"}, {596, "Gamepad back"}};
    for (const auto& n : names)
        EXPECT_STREQ(getInputName(n.code), n.name);
    const char* first = getInputName(599);
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(getInputName(512), first);
    const char* eleventh = getInputName(513);
    EXPECT_EQ(eleventh, first); // the first buffer again, now holding the new text
    EXPECT_STREQ(first, "Mouse B2");
}

TEST_F(FrontEnd, CursorClickAndSkullAnimationsRunTheirFramesAndEnd) {
    ASSERT_TRUE(writeFrontEndArt(screen.root()));
    gMouse.loadCursors();
    gMouse.state = 0;
    gMouse.time = 0;
    gMouseButtons = 0;
    gMouse.startClick(1); // no button down: nothing
    EXPECT_EQ(gMouse.state, 0);
    EXPECT_FALSE(gMouse.takeClick(2, 0));
    gMouseButtons = 3;
    gMouse.startClick(1);
    EXPECT_EQ(gMouse.state, 1);
    EXPECT_EQ(gMouseButtons, 3) << "startClick leaves the buttons";
    EXPECT_TRUE(gMouse.takeClick(2, 1)); // busy: the click goes on, the bit is taken
    EXPECT_EQ(gMouse.state, 1);
    EXPECT_EQ(gMouseButtons, 1);
    // 32 frames a second: a click of 7 frames ends after 7/32 s; each draw advances by the frame step.
    const int savedTicks = gFrameTicks;
    gFrameTicks = 65536 / 32; // one animation frame per draw
    for (int frame = 1; frame <= 6; ++frame) {
        gMouse.draw();
        EXPECT_EQ(gMouse.time, frame << 16);
    }
    gMouse.draw();
    EXPECT_EQ(gMouse.state, 0);
    EXPECT_EQ(gMouse.time, 0);
    EXPECT_TRUE(gMouse.takeClick(1, 1));
    EXPECT_EQ(gMouse.state, 2);
    for (int frame = 1; frame < 15; ++frame)
        gMouse.draw();
    EXPECT_EQ(gMouse.state, 2);
    gMouse.draw(); // the fifteenth frame ends the skull
    EXPECT_EQ(gMouse.state, 0);
    gFrameTicks = savedTicks;
    gMouseButtons = 0;
    for (CAlphaBitmap& picture : gMouse.pictures)
        picture.freeMemory();
}

TEST_F(FrontEnd, TitleMenuOnAShortScreenReturnsAtOnce) {
    ASSERT_TRUE(setScreenResolution(640, 400, 32));
    const int before = platform::presentCount();
    EXPECT_EQ(titleMenu(), 1);
    EXPECT_EQ(platform::presentCount(), before);
    EXPECT_EQ(gMoon.loaded, 0);
    ASSERT_TRUE(setScreenResolution(640, 480, 32));
}

} // namespace

// Each menu pass sets the set's fog override with the menu's colour scale around the moon (whose own
// drawing sets the distance 6500 last) and turns the override off again.
TEST_F(FrontEnd, AMenuPassSetsTheFogOverrideAroundTheMoonAndTurnsItOff) {
    gSet->setFogOverride(1, 1, 2, 3);
    gSet->setFogOverrideDistance(0);
    gSet->setColorScale(65536, 65536, 65536);
    menuPassPrologue();
    EXPECT_EQ(gSet->fogOverride, 0);
    EXPECT_EQ(gSet->fogOverrideBounds[0], -37000);
    EXPECT_EQ(gSet->fogOverrideBounds[1], -37000);
    EXPECT_EQ(gSet->fogOverrideBounds[2], 37000);
    EXPECT_EQ(gSet->fogOverrideDistance, 6500);
    EXPECT_EQ(gSet->colorScale[0], 50000);
    EXPECT_EQ(gSet->colorScale[1], 50000);
    EXPECT_EQ(gSet->colorScale[2], 65536);
    gSet->setColorScale(65536, 65536, 65536);
    gSet->setFogOverrideDistance(0);
}
