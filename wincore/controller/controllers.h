// The fuller controller layer: four configurable slots with calibrated axes, latched buttons and idle
// times, plus the keyboard's and mouse's idle times that the window procedure resets.
#pragma once

class CIniFile;

constexpr int kControllerSlots = 4;
constexpr int kControllerButtons = 8;
constexpr int kControllerTypeNone = 0;
constexpr int kControllerTypeKeyboard = 4;

struct SAxisCalibration {
    int min = 0, max = 65535, centre = 32767;
};

struct SController {
    int type = kControllerTypeNone; // 0 none, 4 the keyboard, anything else a system joystick
    int pcStick = 0;                // the system joystick number
    int connected = 0;
    int buttonCount = 0;
    int hasX = 1, hasY = 1, hasZ = 0, hasR = 0, hasPOV = 0;
    float axis[4] = {}; // X, Y in -1..1, Z in 0..1, R in -1..1
    SAxisCalibration calibration[4];
    int button[kControllerButtons] = {};
    int previousButton[kControllerButtons] = {};
    int latch[kControllerButtons] = {}; // each button's last changed state
    float idleTime = 0.0f;
};

extern SController gControllers[kControllerSlots];
extern float gKeyboardIdleTime, gMouseIdleTime;
extern int gControllerCalibrating;

// Scales a raw value into lo..hi against the calibration, widening it first (and taking the value as
// the centre while calibrating). Below the centre it maps min..centre onto lo..mid, above it
// centre..max onto mid..hi; the answer is clamped to lo..hi.
float scaleAxis(int value, SAxisCalibration& calibration, float lo, float hi);

// Main thread only. Slots outside 0..3 are ignored.
void initControllers();
void updateController(int slot);
void startCalibration(int slot);
void calibrateCentre(int slot);
void resetIdleTimes();
void advanceIdleTimes(float seconds);
float leastIdleTime();
void configureController(int slot, int type, int pcStick);
void clearController(int slot);
void loadControllerSettings(CIniFile& section);
void saveControllerSettings(CIniFile& section);

// Called by the window procedure on every key and mouse message.
void resetKeyboardIdleTime();
void resetMouseIdleTime();
