// The window session's joysticks over SDL2's joystick interface, opened on first use.
#include "platform/joystick.h"

#include "platform/sdl/sdl_library.h"

namespace platform::detail {
namespace {
// Joystick support is brought up once, at the first joystickAt call, and stays up.
bool gStarted = false;
// Latches a failed start, so later calls return at once instead of trying SDL again.
bool gStartFailed = false;
// Open handles by joystick index, kept between calls and closed only when the device is found
// detached.
SDL_Joystick* gOpen[kMaxJoysticks] = {};

// Hands out the open joystick at index, or null when SDL did not start or nothing is there. The
// index goes straight into gOpen, so callers must keep it within 0 to kMaxJoysticks - 1.
SDL_Joystick* joystickAt(int index) {
    if (!gStarted && !gStartFailed) {
        gStarted = sdl().loaded && sdl().SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        gStartFailed = !gStarted;
    }
    if (!gStarted) return nullptr;
    // Refreshes SDL's joystick state, so the attachment test below and the caller's axis, button
    // and hat reads are current without an event loop.
    sdl().SDL_JoystickUpdate();
    // A detached handle is dropped first, so the empty slot can take a newly connected device in
    // this same call.
    if (gOpen[index] && !sdl().SDL_JoystickGetAttached(gOpen[index])) {
        sdl().SDL_JoystickClose(gOpen[index]);
        gOpen[index] = nullptr;
    }
    if (!gOpen[index] && index < sdl().SDL_NumJoysticks()) gOpen[index] = sdl().SDL_JoystickOpen(index);
    return gOpen[index];
}

// SDL's -32768..32767 to the 0..65535 of the game's controller code.
int rawAxis(SDL_Joystick* j, int axis) {
    return static_cast<int>(sdl().SDL_JoystickGetAxis(j, axis)) + 32768;
}

// Hundredths of a degree clockwise from up, so right is 9000; a centred hat takes the default.
int povFromHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}
} // namespace

bool systemJoystickCaps(int index, JoystickCaps& caps) {
    SDL_Joystick* j = joystickAt(index);
    if (!j) return false;
    int axes = sdl().SDL_JoystickNumAxes(j);
    caps.buttonCount = sdl().SDL_JoystickNumButtons(j);
    caps.hasZ = axes > 2;
    caps.hasR = axes > 3;
    caps.hasPov = sdl().SDL_JoystickNumHats(j) > 0;
    return true;
}

bool systemReadJoystick(int index, JoystickState& state) {
    SDL_Joystick* j = joystickAt(index);
    if (!j) return false;
    int axes = sdl().SDL_JoystickNumAxes(j);
    // An axis the device lacks reads 32767, the middle of the range, so it looks untouched rather
    // than pushed to one end.
    for (int a = 0; a < kJoystickAxisCount; ++a)
        state.axes[a] = a < axes ? rawAxis(j, a) : 32767;
    state.buttons = 0;
    int buttons = sdl().SDL_JoystickNumButtons(j);
    // The mask has 32 bits, so further buttons are ignored; button 5 sets 0x20.
    for (int b = 0; b < buttons && b < 32; ++b)
        if (sdl().SDL_JoystickGetButton(j, b)) state.buttons |= 1u << b;
    state.pov = sdl().SDL_JoystickNumHats(j) > 0 ? povFromHat(sdl().SDL_JoystickGetHat(j, 0)) : kPovCentred;
    return true;
}

} // namespace platform::detail
