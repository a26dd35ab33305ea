// The game controller and the four-slot layer over test joysticks: axis scaling, reads, latches,
// idle times.
#include "engine/ini/ini.h"
#include "platform/joystick.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/controller/controllers.h"
#include "wincore/controller/joystick.h"

#include <climits>
#include <gtest/gtest.h>

namespace {
// Joysticks, controller slots, idle times and the joystick globals outlive a single test, so SetUp
// puts each of them back to a known state and no test depends on the one that ran before it.
class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clearTestJoysticks();
        // The slots are cleared one by one because a slot left configured would keep ageing in
        // advanceIdleTimes and spoil the idle sums of a later test.
        for (int s = 0; s < kControllerSlots; ++s)
            clearController(s);
        gControllerCalibrating = 0;
        resetIdleTimes();
        // Presence starts at 1 so that a test can tell initJoystick clearing it from initJoystick
        // never touching it.
        gJoystickPresent = 1;
        gJoystickButtons = gJoystickX = gJoystickY = 0;
    }
    // Sticks left plugged would still be there for other suites run in the same process.
    void TearDown() override { platform::clearTestJoysticks(); }

    // Registers a stick by its capabilities alone. Passing a null pointer to setTestJoystick for
    // the same index is how the tests unplug it again.
    static void plug(int index, int buttons, bool z, bool r, bool pov) {
        platform::JoystickCaps caps;
        caps.buttonCount = buttons;
        caps.hasZ = z;
        caps.hasR = r;
        caps.hasPov = pov;
        platform::setTestJoystick(index, &caps);
    }
    // Replaces the whole state of a stick. Z and R default to 32767, the middle of 0..65535, so a
    // test that moves only X and Y leaves the other axes at rest.
    static void move(int index, int x, int y, uint32_t buttons, int z = 32767, int r = 32767) {
        platform::JoystickState s;
        s.axes[0] = x;
        s.axes[1] = y;
        s.axes[2] = z;
        s.axes[3] = r;
        s.buttons = buttons;
        platform::setTestJoystickState(index, s);
    }
};
} // namespace

TEST_F(ControllerTest, AxisScalingTable) {
    // The calibration stands twice, before and after, because scaleAxis takes it by reference and
    // may widen its ends while scaling.
    struct Case {
        SAxisCalibration calibration;
        int value;
        float lo, hi;
        float expected;
        SAxisCalibration after;
    };
    const Case cases[] = {
        {{0, 65535, 32767}, 0, -1, 1, -1.0f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 32767, -1, 1, 0.0f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 65535, -1, 1, 1.0f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 16383, -1, 1, -0.5f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 49151, -1, 1, 0.5f, {0, 65535, 32767}},
        // Beyond the maximum: the calibration widens and the value maps to the top.
        {{0, 60000, 30000}, 65535, -1, 1, 1.0f, {0, 65535, 30000}},
        {{100, 60000, 30000}, 0, -1, 1, -1.0f, {0, 60000, 30000}},
        // Centre equal to the minimum: a value below it widens the minimum first, so it reads as the bottom.
        {{1000, 65535, 1000}, 999, -1, 1, -1.0f, {999, 65535, 1000}},
        {{1000, 65535, 1000}, 1000, -1, 1, 0.0f, {1000, 65535, 1000}},
        // Centre at the maximum: everything from the centre up is the middle.
        {{0, 40000, 40000}, 40000, -1, 1, 0.0f, {0, 40000, 40000}},
        // Z's range 0..1.
        {{0, 65535, 32767}, 0, 0, 1, 0.0f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 32767, 0, 1, 0.5f, {0, 65535, 32767}},
        {{0, 65535, 32767}, 65535, 0, 1, 1.0f, {0, 65535, 32767}},
        // A fresh calibration (extremes of int) takes the first value as both ends.
        {{INT_MAX, INT_MIN + 1, 0}, 20000, -1, 1, 1.0f, {20000, 20000, 0}},
    };
    for (const Case& c : cases) {
        // The table is const and scaleAxis writes to its calibration, so each case works on a
        // copy.
        SAxisCalibration cal = c.calibration;
        // The two halves are scaled separately about the centre, so they need not be equally long.
        // 16383 lies 16384 below 32767 on a lower half of 32767 steps, which gives about -0.500015
        // and needs the tolerance; 49151 lies 16384 up an upper half of 32768 and gives 0.5
        // exactly.
        EXPECT_NEAR(scaleAxis(c.value, cal, c.lo, c.hi), c.expected, 1e-4)
            << "value " << c.value << " calibration " << c.calibration.min << "," << c.calibration.max << ","
            << c.calibration.centre;
        EXPECT_EQ(cal.min, c.after.min);
        EXPECT_EQ(cal.max, c.after.max);
        EXPECT_EQ(cal.centre, c.after.centre);
    }
}

// While the calibrating flag is set, the value read becomes the centre before it is scaled, so
// 40000 reads as 0 instead of the small positive value the old centre of 32767 would give.
TEST_F(ControllerTest, CalibratingTakesTheValueAsCentre) {
    SAxisCalibration cal{0, 65535, 32767};
    gControllerCalibrating = 1;
    EXPECT_FLOAT_EQ(scaleAxis(40000, cal, -1, 1), 0.0f);
    EXPECT_EQ(cal.centre, 40000);
}

TEST_F(ControllerTest, WithoutAJoystickNothingIsRead) {
    initJoystick();
    EXPECT_EQ(gJoystickPresent, 0);
    // Arbitrary marks: a poll that finds no stick must leave them alone instead of writing zeros.
    gJoystickX = 11;
    gJoystickY = 22;
    gJoystickButtons = 5;
    gJoystickPresent = 2; // the player controls set it before each read
    pollJoystick();
    EXPECT_EQ(gJoystickX, 11);
    EXPECT_EQ(gJoystickY, 22);
    EXPECT_EQ(gJoystickButtons, 5);
}

TEST_F(ControllerTest, FirstJoystickGivesButtonsPositionAndHat) {
    plug(0, 4, false, false, true);
    // Bits 1 and 3 are set, and the poll must hand over the mask and both positions raw, without
    // any scaling.
    move(0, 100, 65535, 0b1010);
    initJoystick();
    EXPECT_EQ(gJoystickPresent, 1);
    EXPECT_EQ(gJoystickHasPOV, 1);
    pollJoystick();
    EXPECT_EQ(gJoystickX, 100);
    EXPECT_EQ(gJoystickY, 65535);
    EXPECT_EQ(gJoystickButtons, 0b1010);

    // Unplugged: the last state stays.
    platform::setTestJoystick(0, nullptr);
    pollJoystick();
    EXPECT_EQ(gJoystickX, 100);
    EXPECT_EQ(gJoystickButtons, 0b1010);
}

// Follows one slot through configuring, a pushed stick, button changes and unplugging. The order
// matters, since the latch and previous-button checks depend on the update before them.
TEST_F(ControllerTest, SlotReadsScalesLatchesAndTracksIdleTime) {
    plug(1, 6, true, true, false);
    // The arguments are slot, type and stick number, so slot 2 reads stick 1. The stick is plugged
    // in first because its button count and axes are taken over here.
    configureController(2, 1, 1);
    EXPECT_EQ(gControllers[2].buttonCount, 6);
    EXPECT_EQ(gControllers[2].hasZ, 1);
    EXPECT_EQ(gControllers[2].hasR, 1);

    move(1, 0, 65535, 0, 65535, 32767);
    advanceIdleTimes(2.0f);
    EXPECT_FLOAT_EQ(gControllers[2].idleTime, 2.0f);
    updateController(2);
    // A reference, so the checks below see what each later updateController writes into the slot.
    const SController& c = gControllers[2];
    EXPECT_EQ(c.connected, 1);
    EXPECT_FLOAT_EQ(c.axis[0], -1.0f);
    EXPECT_FLOAT_EQ(c.axis[1], 1.0f);
    EXPECT_FLOAT_EQ(c.axis[2], 1.0f);
    EXPECT_NEAR(c.axis[3], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.idleTime, 0.0f); // the stick is pushed

    // The button mask 0b101 presses buttons 0 and 2, and a first press sets the latch together
    // with the button.
    move(1, 32767, 32767, 0b101, 0, 32767);
    updateController(2);
    EXPECT_EQ(c.button[0], 1);
    EXPECT_EQ(c.button[1], 0);
    EXPECT_EQ(c.button[2], 1);
    EXPECT_EQ(c.latch[0], 1);
    EXPECT_EQ(c.latch[2], 1);
    // Button 0 is let go while button 2 stays down. The same update drops latch 0 and keeps latch
    // 2, and previousButton still holds the 1 of the update before.
    move(1, 32767, 32767, 0b100, 0, 32767);
    updateController(2);
    EXPECT_EQ(c.previousButton[0], 1);
    EXPECT_EQ(c.button[0], 0);
    EXPECT_EQ(c.latch[0], 0);
    EXPECT_EQ(c.latch[2], 1);

    platform::setTestJoystick(1, nullptr);
    updateController(2);
    EXPECT_EQ(c.connected, 0);
}

// A keyboard slot copies the keyboard's idle time, a joystick slot counts its own, and
// leastIdleTime gives the smallest among the sources in use; the unused slots at 0 must not pull
// it down.
TEST_F(ControllerTest, IdleTimesOfKeyboardMouseAndSlots) {
    configureController(0, kControllerTypeKeyboard, 0);
    plug(0, 2, false, false, false);
    configureController(1, 1, 0);
    advanceIdleTimes(1.5f);
    EXPECT_FLOAT_EQ(gKeyboardIdleTime, 1.5f);
    EXPECT_FLOAT_EQ(gMouseIdleTime, 1.5f);
    EXPECT_FLOAT_EQ(gControllers[0].idleTime, 1.5f);
    EXPECT_FLOAT_EQ(gControllers[1].idleTime, 1.5f);
    EXPECT_FLOAT_EQ(gControllers[3].idleTime, 0.0f); // unused slots do not age
    resetMouseIdleTime();
    EXPECT_FLOAT_EQ(leastIdleTime(), 0.0f);
    advanceIdleTimes(0.5f);
    resetKeyboardIdleTime();
    EXPECT_FLOAT_EQ(gControllers[0].idleTime, 2.0f); // takes the keyboard's at the next advance
    // Before this step the keyboard stands at 0, the mouse at 0.5 and slot 1 at 2.0. Adding 0.25
    // gives 0.25, 0.75 and 2.25, so the keyboard supplies the least.
    advanceIdleTimes(0.25f);
    EXPECT_FLOAT_EQ(gControllers[0].idleTime, 0.25f);
    EXPECT_FLOAT_EQ(leastIdleTime(), 0.25f);
}

TEST_F(ControllerTest, CalibrationStartsEmptyAndCentresOnTheStick) {
    plug(0, 2, false, false, false);
    configureController(0, 1, 0);
    move(0, 30000, 35000, 0);
    // The ends start empty and are taken from the stick's present position, so both become 30000
    // instead of keeping the full range.
    startCalibration(0);
    EXPECT_EQ(gControllers[0].calibration[0].min, 30000);
    EXPECT_EQ(gControllers[0].calibration[0].max, 30000);
    // The centre is taken from where the stick rests now, for each axis on its own, and the
    // calibrating flag must be off again afterwards or later updates would keep moving the centre.
    calibrateCentre(0);
    EXPECT_EQ(gControllers[0].calibration[0].centre, 30000);
    EXPECT_EQ(gControllers[0].calibration[1].centre, 35000);
    EXPECT_EQ(gControllerCalibrating, 0);
    // Both positions lie outside the one-point calibration, so the update widens it: the X minimum
    // falls from 30000 to 0 and the axis reads as fully pushed.
    move(0, 0, 65535, 0);
    updateController(0);
    EXPECT_FLOAT_EQ(gControllers[0].axis[0], -1.0f);
    EXPECT_FLOAT_EQ(gControllers[0].axis[1], 1.0f);
    EXPECT_EQ(gControllers[0].calibration[0].min, 0);
}

TEST_F(ControllerTest, ConfiguringAMissingJoystickLeavesItDisconnected) {
    // No stick is plugged in at number 2. The slot still remembers type and number, so the choice
    // is not lost when the hardware is absent.
    configureController(3, 1, 2);
    EXPECT_EQ(gControllers[3].type, 1);
    EXPECT_EQ(gControllers[3].pcStick, 2);
    EXPECT_EQ(gControllers[3].connected, 0);
    configureController(7, 1, 0); // outside the table: ignored
}

TEST_F(ControllerTest, SlotsGoThroughTheSettingsAndBack) {
    CTempTree tree;
    tree.write("system/morvale.ini", "[Control]\nController_1_type=1\nController_1_pc_port=2\n"
                                     "Controller_1_axis_0_min=100\nController_1_axis_0_max=60000\n"
                                     "Controller_1_axis_0_center=30000\nController_3_type=4\n");
    // Plugged in at the number the settings name, and before they are loaded, because loading also
    // configures the slot and picks up the button count.
    plug(2, 3, true, false, false);
    CIniFile ini("system\\morvale.ini", "Control");
    loadControllerSettings(ini);
    EXPECT_EQ(gControllers[1].type, 1);
    EXPECT_EQ(gControllers[1].pcStick, 2);
    EXPECT_EQ(gControllers[1].buttonCount, 3);
    EXPECT_EQ(gControllers[1].calibration[0].min, 100);
    EXPECT_EQ(gControllers[1].calibration[0].max, 60000);
    EXPECT_EQ(gControllers[1].calibration[0].centre, 30000);
    EXPECT_EQ(gControllers[3].type, kControllerTypeKeyboard);
    EXPECT_EQ(gControllers[0].type, kControllerTypeNone);

    // Values the file does not hold yet, so finding them in the text proves that saving wrote
    // them.
    gControllers[1].calibration[2].centre = 1234;
    gControllers[3].pcStick = 1;
    saveControllerSettings(ini);
    const std::string text = tree.read("system/morvale.ini");
    EXPECT_NE(text.find("Controller_1_axis_2_center=1234\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Controller_3_pc_port=1\n"), std::string::npos);
    EXPECT_EQ(text.find("Controller_3_axis_0_min"), std::string::npos); // the keyboard has no calibration
    EXPECT_EQ(text.find("Controller_0_pc_port"), std::string::npos);    // nor has an unused slot a number

    // Wipes the slots so that the values checked after the second load can only have come from the
    // file.
    for (int s = 0; s < kControllerSlots; ++s)
        clearController(s);
    loadControllerSettings(ini);
    EXPECT_EQ(gControllers[1].calibration[2].centre, 1234);
    EXPECT_EQ(gControllers[3].pcStick, 1);
}
