// The game's controller: the first system joystick's buttons and X/Y position, read once per frame by
// the player controls and directly by the calibration screens.
#pragma once

extern int gJoystickPresent; // cleared by initJoystick when joystick 0 cannot be queried
extern int gJoystickHasPOV;
extern int gJoystickButtons;       // bit 0 is button 1
extern int gJoystickX, gJoystickY; // raw positions, 0..65535
// Whether the extended read (with the hat) is available; the plain read gives buttons, X and Y only.
extern int gJoystickExtendedRead;

// Main thread only.
void initJoystick();
void closeJoystick();
// Reads joystick 0 into the globals; nothing while gJoystickPresent is 0. A failed read leaves them.
void pollJoystick();
