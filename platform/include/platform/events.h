// The one input event queue: timestamped window, keyboard and mouse events, filled by the backend and by
// tests.
#pragma once

#include <cstdint>

namespace platform {

enum class EventType : uint8_t {
    None,
    Activate,        // the application gained (active = true) or lost the input focus
    KeyDown,         // keyCode; repeat for auto-repeat; altDown when Alt is held (a system key)
    KeyUp,           // keyCode; altDown as for KeyDown
    Char,            // character: one typed character, 1..255
    MouseMove,       // x, y in frame pixels
    MouseButtonDown, // button, x, y
    MouseButtonUp,   // button, x, y
    Close,           // the window is asked to close
    Paint,           // the window's content must be drawn again
    Destroyed,       // the window is gone (queued by closeWindow)
};

enum class MouseButton : uint8_t { Left, Right, Middle };

// Key codes are PC set-1 scan codes with 256 added for extended keys (right Ctrl and Alt, the cursor
// block, keypad Enter and "/", ...): 0..511. Keys without a set-1 code never produce events.
constexpr int kExtendedKey = 256;

struct Event {
    EventType type = EventType::None;
    uint32_t timeMs = 0; // platform millisecond clock when the event was queued
    int keyCode = 0;
    bool altDown = false;
    bool repeat = false;
    int character = 0;
    int x = 0, y = 0;
    MouseButton button = MouseButton::Left;
    bool active = false;
};

// Takes the oldest queued event; reads the backend's pending input first. Main thread only.
bool pollEvent(Event& event);
// Queues an event as if the window system had sent it (tests, replays). The time is filled in when 0.
void pushEvent(const Event& event);
// Drops every queued event.
void flushEvents();

// Short forms for tests and replays.
Event keyEvent(EventType type, int keyCode, bool altDown = false, bool repeat = false);
Event charEvent(int character);
Event mouseMoveEvent(int x, int y);
Event mouseButtonEvent(EventType type, MouseButton button, int x, int y);
Event activateEvent(bool active);
Event closeEvent();

// Feeds a key press or release (by USB HID usage) through the window system's own input queue where there
// is one, so its translation runs too; headless it queues the mapped key event. False for unmapped keys.
bool pushSystemKey(int usage, bool down);

// Maps a USB HID keyboard usage (the numbering SDL2's scancodes follow) to a key code; -1 when the key
// has no set-1 code. One table for the whole program.
int keyCodeFromUsage(int usage);
// The reverse: the usage of a key code, -1 when none.
int usageFromKeyCode(int keyCode);

} // namespace platform
