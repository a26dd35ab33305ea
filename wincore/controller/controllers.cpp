/*
 * Turns raw joystick readings into scaled axes, button states and idle times for a fixed array of
 * slots. configureController resets a slot and fills in its capabilities, which updateController
 * then uses to choose the optional axes. Readings pass through scaleAxis, which also widens the
 * slot's calibration, so reading and calibrating share one path. Idle times grow in
 * advanceIdleTimes, and a joystick slot's drops to zero when updateController sees activity.
 */
#include "wincore/controller/controllers.h"

#include "core/base/game_state.h"
#include "platform/joystick.h"
#include "wincore/controller/joystick.h"

#include <algorithm>
#include <climits>
#include <iterator>

SController gControllers[kControllerSlots];
float gKeyboardIdleTime = 0.0f, gMouseIdleTime = 0.0f;
int gControllerCalibrating = 0;

namespace {
bool validSlot(int slot) {
    return slot >= 0 && slot < kControllerSlots;
}

bool joystickSlot(const SController& c) {
    return c.type != kControllerTypeNone && c.type != kControllerTypeKeyboard;
}
} // namespace

float scaleAxis(int value, SAxisCalibration& c, float lo, float hi) {
    c.min = std::min(c.min, value);
    c.max = std::max(c.max, value);
    if (gControllerCalibrating) c.centre = value;
    // Differences in 64 bits: a fresh calibration holds the extremes of int.
    const double v = value, min = c.min, max = c.max, centre = c.centre;
    const double mid = (lo + hi) * 0.5;
    double answer;
    // With the default calibration and a range of -1 to 1, raw 49151 gives 1 + (-16384 * -1) /
    // -32768 = 0.5. The comparisons with min and max return the middle where a side has no width,
    // which avoids dividing by zero.
    if (v < centre)
        answer = min >= centre ? mid : lo + (v - min) * (mid - lo) / (centre - min);
    else
        answer = centre >= max ? mid : hi + (v - max) * (mid - hi) / (centre - max);
    return static_cast<float>(std::clamp(answer, static_cast<double>(lo), static_cast<double>(hi)));
}

void updateController(int slot) {
    if (!validSlot(slot)) return;
    SController& c = gControllers[slot];
    if (!joystickSlot(c)) return;
    // Saved before the read, so after a failed read both arrays match and no press or release
    // appears.
    std::copy(std::begin(c.button), std::end(c.button), std::begin(c.previousButton));
    platform::JoystickState state;
    if (!platform::readJoystick(c.pcStick, state)) {
        c.connected = 0;
        return;
    }
    c.connected = 1;
    c.axis[0] = scaleAxis(state.axes[0], c.calibration[0], -1.0f, 1.0f);
    c.axis[1] = scaleAxis(state.axes[1], c.calibration[1], -1.0f, 1.0f);
    if (c.hasZ) c.axis[2] = scaleAxis(state.axes[2], c.calibration[2], 0.0f, 1.0f);
    if (c.hasR && gJoystickExtendedRead) c.axis[3] = scaleAxis(state.axes[3], c.calibration[3], -1.0f, 1.0f);
    bool busy = false;
    for (int b = 0; b < kControllerButtons; ++b) {
        c.button[b] = (state.buttons >> b) & 1;
        if (c.button[b] != c.previousButton[b]) c.latch[b] = c.button[b];
        if (c.button[b]) busy = true;
    }
    for (float a : c.axis)
        if (a > 0.1f || a < -0.1f) busy = true;
    if (busy) c.idleTime = 0.0f;
}

void startCalibration(int slot) {
    if (!validSlot(slot)) return;
    gControllerCalibrating = 0;
    // Inverted extremes make the first reading both min and max: 30000 gives 30000..30000.
    for (SAxisCalibration& a : gControllers[slot].calibration)
        a = {INT_MAX, INT_MIN + 1, 0};
    updateController(slot);
}

void calibrateCentre(int slot) {
    if (!validSlot(slot)) return;
    // The flag is global and scaleAxis obeys it for any slot, so it is on for this single update.
    gControllerCalibrating = 1;
    updateController(slot);
    gControllerCalibrating = 0;
}

void resetIdleTimes() {
    gKeyboardIdleTime = gMouseIdleTime = 0.0f;
    for (SController& c : gControllers)
        c.idleTime = 0.0f;
}

void advanceIdleTimes(float seconds) {
    gKeyboardIdleTime += seconds;
    gMouseIdleTime += seconds;
    for (SController& c : gControllers) {
        if (c.type == kControllerTypeNone) continue;
        if (c.type == kControllerTypeKeyboard)
            c.idleTime = gKeyboardIdleTime;
        else
            c.idleTime += seconds;
    }
}

float leastIdleTime() {
    float least = std::min(gKeyboardIdleTime, gMouseIdleTime);
    // Empty slots are skipped: their idle time is not advanced and would hold the result down.
    for (const SController& c : gControllers)
        if (c.type != kControllerTypeNone) least = std::min(least, c.idleTime);
    return least;
}

void initControllers() {
    // Goes first because it sets gJoystickExtendedRead, which updateController tests before
    // reading the fourth axis.
    initJoystick();
    for (int slot = 0; slot < kControllerSlots; ++slot)
        updateController(slot);
    // Ticks are 65536ths of a second, so 32768 adds 0.5.
    advanceIdleTimes(static_cast<float>(gGameState->frameTicks) / 65536.0f);
}

void clearController(int slot) {
    if (validSlot(slot)) gControllers[slot] = SController{};
}

void configureController(int slot, int type, int pcStick) {
    if (!validSlot(slot)) return;
    clearController(slot);
    SController& c = gControllers[slot];
    c.type = type;
    c.pcStick = pcStick;
    c.hasX = c.hasY = 1;
    if (!joystickSlot(c)) return;
    platform::JoystickCaps caps;
    // A failed query keeps the type and stick number, so later updates still try to read the
    // joystick.
    if (!platform::joystickCaps(pcStick, caps)) {
        c.connected = 0;
        return;
    }
    c.buttonCount = caps.buttonCount;
    c.hasZ = caps.hasZ ? 1 : 0;
    c.hasR = caps.hasR ? 1 : 0;
    c.hasPOV = caps.hasPov ? 1 : 0;
}

void resetKeyboardIdleTime() {
    gKeyboardIdleTime = 0.0f;
}

void resetMouseIdleTime() {
    gMouseIdleTime = 0.0f;
}
