// Game controllers: up to four joysticks with their capabilities, axes in 0..65535, buttons and the
// hat. In a window session they come from the system's joystick interface; headless, from tests.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kMaxJoysticks = 4;
constexpr int kJoystickAxisCount = 4; // X, Y, Z, R
constexpr int kPovCentred = -1;

struct JoystickCaps {
    int buttonCount = 0;
    bool hasZ = false, hasR = false, hasPov = false;
};

struct JoystickState {
    int axes[kJoystickAxisCount] = {32767, 32767, 32767, 32767}; // X, Y, Z, R: 0..65535, 32767 centred
    uint32_t buttons = 0;                                        // bit 0 is button 1
    int pov = kPovCentred; // hat direction in hundredths of a degree clockwise from up, or centred
};

// False when the joystick (0..3) is not connected. Main thread only.
bool joystickCaps(int index, JoystickCaps& caps);
bool readJoystick(int index, JoystickState& state);

// Test hooks, any backend: a connected test joystick replaces the system's at that index; null caps
// disconnect it. clearTestJoysticks gives every index back to the system.
void setTestJoystick(int index, const JoystickCaps* caps);
void setTestJoystickState(int index, const JoystickState& state);
void clearTestJoysticks();

} // namespace platform
