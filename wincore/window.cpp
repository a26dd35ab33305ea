/*
 * Turns the platform's queued events into the program's shared input and activation state.
 * pumpMessages drives it: it applies the key releases noted by the previous pump, then hands each
 * queued event to windowProc, which offers it to the hooks, updates the state and passes what
 * remains to defaultWindowProc. Closing takes two events: Close closes the window, and Destroyed
 * sets gQuitRequested, which also ends the pump's wait.
 */
#include "wincore/window.h"

#include "core/base/fatal.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "wincore/controller/controllers.h"
#include "wincore/input.h"

SWindowDisplay gWindowDisplay;
platform::Window* gMainWindow = nullptr;
int gAppActive = -1;
int gFocusRegained = 0;
int gPauseWhenInactive = 1;
int gQuitRequested = 0;

namespace {
constexpr int kMaxHooks = 3;
constexpr int kKeyF4 = 62;
WindowsMessageHook gHooks[kMaxHooks];
int gHookCount = 0;

using platform::EventType;

void storeMouse(const platform::Event& m) {
    // Keeps the low 16 bits, so a negative coordinate wraps: x = -1 is stored as 65535.
    gMouseX = m.x & 0xFFFF;
    gMouseY = m.y & 0xFFFF;
}

int buttonBit(platform::MouseButton b) {
    return b == platform::MouseButton::Left ? 1 : b == platform::MouseButton::Right ? 2 : 4;
}

int buttonKey(platform::MouseButton b) {
    return b == platform::MouseButton::Left    ? kKeyLeftMouse
           : b == platform::MouseButton::Right ? kKeyRightMouse
                                               : kKeyMiddleMouse;
}

// The key code of a key message; -1 for a code outside the scan-code range.
int keyCodeOf(const platform::Event& m) {
    if (m.keyCode < 0 || m.keyCode > 511) return -1;
    return m.keyCode & gKeyCodeMask;
}

void activationChanged(bool active) {
    int old = gAppActive;
    gAppActive = active ? 1 : 0;
    // A repeated message with the same state stops here, so the display is not restored or
    // minimized twice. From the initial -1, either state counts as a change.
    if (old == gAppActive) return;
    platform::Thread* self = platform::currentThread();
    if (active) {
        platform::setThreadPriority(self, platform::ThreadPriority::AboveNormal);
        if (gWindowDisplay.restore) gWindowDisplay.restore();
        // The first activation is start-up rather than a return, so it neither flushes input nor
        // sets gFocusRegained.
        if (old != -1) {
            flushInput();
            gFocusRegained = 1;
        }
    } else {
        if (gWindowDisplay.minimize) gWindowDisplay.minimize();
        platform::setThreadPriority(self, platform::ThreadPriority::Idle);
        gFocusRegained = 0;
    }
}
} // namespace

int addWindowsMessageHook(WindowsMessageHook hook) {
    if (gHookCount >= kMaxHooks) FATAL("addWindowsMessageHook - too many!");
    gHooks[gHookCount] = hook;
    return gHookCount++;
}

int defaultWindowProc(platform::Window* window, const platform::Event& message) {
    switch (message.type) {
    case EventType::Close:
        platform::closeWindow(window);
        break;
    case EventType::KeyDown:
        if (message.altDown && message.keyCode == kKeyF4) platform::pushEvent(platform::closeEvent());
        break;
    default:
        break;
    }
    return 0;
}

int windowProc(platform::Window* window, const platform::Event& message) {
    // The null test matters while gMainWindow is still null: the comparison alone would let a null
    // window through to the hooks.
    if (!window || window != gMainWindow) return defaultWindowProc(window, message);
    for (int i = 0; i < gHookCount; ++i)
        if (gHooks[i] && gHooks[i](window, message)) return 0;

    switch (message.type) {
    case EventType::Destroyed:
        gQuitRequested = 1;
        break;
    case EventType::Paint:
        if (gWindowDisplay.paint) gWindowDisplay.paint();
        break;
    case EventType::Activate:
        activationChanged(message.active);
        break;
    case EventType::KeyDown: {
        int code = keyCodeOf(message);
        if (code < 0) return 0;
        gKeyDown[code] = 1;
        resetKeyboardIdleTime();
        if (code == kKeyF4) return 0; // Alt+F4 does not close the window
        break;
    }
    case EventType::KeyUp: {
        int code = keyCodeOf(message);
        if (code < 0) return 0;
        // The key stays down until the next pumpMessages, so a press and release handled in one
        // pump still leave gKeyDown at 1 for the caller.
        gKeyReleased[code] = 1;
        resetKeyboardIdleTime();
        break;
    }
    case EventType::Char:
        if (message.character & 0xFF) pushTypedKey(message.character & 0xFF);
        break;
    case EventType::MouseMove:
        storeMouse(message);
        resetMouseIdleTime();
        return 0;
    case EventType::MouseButtonDown:
        storeMouse(message);
        gMouseButtons |= buttonBit(message.button);
        gKeyDown[buttonKey(message.button)] = 1;
        resetMouseIdleTime();
        return 0;
    case EventType::MouseButtonUp:
        storeMouse(message);
        // The button mask changes at once, unlike gKeyDown: with left and right held it is 3, and
        // releasing left gives 3 & ~1 = 2.
        gMouseButtons &= ~buttonBit(message.button);
        gKeyReleased[buttonKey(message.button)] = 1;
        resetMouseIdleTime();
        return 0;
    default:
        break;
    }
    return defaultWindowProc(window, message);
}

void pumpMessages() {
    // Must run before the dispatch below, or releases from this pump would clear their keys before
    // the caller saw them.
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (gKeyReleased[code] == 1) gKeyDown[code] = 0;
        gKeyReleased[code] = 0;
    }
    for (;;) {
        runPostedFatalError(); // another thread's fatal error ends the process here
        platform::Event message;
        while (platform::pollEvent(message))
            windowProc(gMainWindow, message);
        // Only 0 waits; the initial -1 returns, so start-up is not held up before the first
        // activation.
        if (gAppActive != 0 || gQuitRequested || gPauseWhenInactive == 0) return;
        platform::sleepMilliseconds(20);
    }
}
