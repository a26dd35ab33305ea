// Joysticks: test joysticks first, then the window session's, none headless.
#include "platform/joystick.h"

#include "platform/platform.h"

namespace platform {
namespace detail {
// The window session's joysticks (sdl/sdl_joystick.cpp).
bool systemJoystickCaps(int index, JoystickCaps& caps);
bool systemReadJoystick(int index, JoystickState& state);
} // namespace detail

namespace {
struct TestJoystick {
    bool connected = false;
    JoystickCaps caps;
    JoystickState state;
};
TestJoystick gTest[kMaxJoysticks];
// Set by the first setTestJoystick, even one with null caps; from then on real joysticks are
// hidden at each index until clearTestJoysticks.
bool gAnyTest = false;

bool validIndex(int index) {
    return index >= 0 && index < kMaxJoysticks;
}
} // namespace

bool joystickCaps(int index, JoystickCaps& caps) {
    if (!validIndex(index)) return false;
    if (gAnyTest) {
        // An unconnected test index fails here instead of falling through to the system's
        // joystick.
        if (!gTest[index].connected) return false;
        caps = gTest[index].caps;
        return true;
    }
    if (activeBackend() != BackendKind::Sdl) return false;
    return detail::systemJoystickCaps(index, caps);
}

bool readJoystick(int index, JoystickState& state) {
    if (!validIndex(index)) return false;
    if (gAnyTest) {
        if (!gTest[index].connected) return false;
        state = gTest[index].state;
        return true;
    }
    if (activeBackend() != BackendKind::Sdl) return false;
    return detail::systemReadJoystick(index, state);
}

// Null caps mark the joystick as unplugged: with no other test joystick set, index 0 and null give
// a run without joysticks.
void setTestJoystick(int index, const JoystickCaps* caps) {
    if (!validIndex(index)) return;
    gAnyTest = true;
    gTest[index].connected = caps != nullptr;
    if (caps) gTest[index].caps = *caps;
    // Clears the state on each call, so setTestJoystickState has to come after this one.
    gTest[index].state = JoystickState{};
}

void setTestJoystickState(int index, const JoystickState& state) {
    // Does not set gAnyTest, so on its own it changes nothing that readJoystick returns.
    if (validIndex(index)) gTest[index].state = state;
}

void clearTestJoysticks() {
    for (TestJoystick& t : gTest)
        t = TestJoystick{};
    gAnyTest = false;
}

} // namespace platform
