/*
 * Copies joystick 0's state from the platform layer into plain globals, with initJoystick deciding
 * whether pollJoystick reads at all.
 */
#include "wincore/controller/joystick.h"

#include "platform/joystick.h"

int gJoystickPresent = 1;
int gJoystickHasPOV = 0;
int gJoystickButtons = 0;
int gJoystickX = 0, gJoystickY = 0;
int gJoystickExtendedRead = 0;

void initJoystick() {
    // The platform's read always carries the hat, so the extended read is always there.
    gJoystickExtendedRead = 1;
    // The extended flag is already set here, so a missing joystick 0 does not stop
    // updateController reading other joysticks' fourth axis.
    platform::JoystickCaps caps;
    if (!platform::joystickCaps(0, caps)) {
        gJoystickPresent = 0;
        return;
    }
    gJoystickHasPOV = caps.hasPov ? 1 : 0;
}

void closeJoystick() {}

void pollJoystick() {
    if (!gJoystickPresent) return;
    platform::JoystickState state;
    if (!platform::readJoystick(0, state)) return;
    gJoystickButtons = static_cast<int>(state.buttons);
    gJoystickX = state.axes[0];
    gJoystickY = state.axes[1];
}
