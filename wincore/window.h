// The window procedure over the platform's events, the message pump, the message hooks and the
// application state they keep (activation, focus regained, quit request).
#pragma once

#include "platform/events.h"
#include "platform/window.h"

// The one main window; set by the program entry. Message boxes of the program are owned by it.
extern platform::Window* gMainWindow;

extern int gAppActive;         // -1 until the first activation, then 1 active / 0 inactive
extern int gFocusRegained;     // set on reactivation, cleared on deactivation; the game loop reads it
extern int gPauseWhenInactive; // while 1 the pump waits as long as the program is inactive
extern int gQuitRequested;     // set once the window is destroyed or the timer set-up was cancelled

// What the window procedure and the input waits ask of the display; the display lends it at start-up
// (static initialisation). Unset, the waits only pump the messages and the window's activation and
// paint touch no display.
struct SWindowDisplay {
    void (*present)() = nullptr; // flipScreen: presents the frame and pumps the messages
    void (*restore)() = nullptr; // videoRestore
    void (*minimize)() = nullptr;
    void (*paint)() = nullptr;
};
extern SWindowDisplay gWindowDisplay;

// A hook sees every message of the main window first; a nonzero result ends the handling.
using WindowsMessageHook = int (*)(platform::Window* window, const platform::Event& message);
// Adds a hook (at most 3; a fourth is fatal). Returns its index.
int addWindowsMessageHook(WindowsMessageHook hook);

// Handles one message; returns the result the window system would get. Main thread only.
int windowProc(platform::Window* window, const platform::Event& message);
// The window system's own handling: a close request destroys the window, Alt+F4 asks to close.
int defaultWindowProc(platform::Window* window, const platform::Event& message);

// Applies the releases of the last frame, then dispatches every queued message; while the program is
// inactive (and gPauseWhenInactive is 1) it waits until activation or quit. Main thread only.
void pumpMessages();
