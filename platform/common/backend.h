// The bottom of the platform layer that differs between a window session (SDL2) and headless runs.
#pragma once

#include "platform/display.h"
#include "platform/events.h"
#include "platform/message_box.h"
#include "platform/platform.h"

#include <memory>
#include <string>

namespace platform::detail {

class Backend {
  public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    virtual bool openWindow(const char* title) = 0;
    virtual void closeWindow() = 0;
    // Moves pending window-system input into the event queue.
    virtual void readInput() = 0;
    // Queues a key as the window system would deliver it (keyCode already mapped from usage).
    virtual void systemKey(int usage, int keyCode, bool down) = 0;
    // Shows a frame of 0x00RRGGBB pixels.
    virtual void present(const PresentedFrame& frame) = 0;
    // Shows a dialog; headless answers without one. Returns false when no dialog could be shown.
    virtual bool messageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                            MessageBoxIcon icon, MessageBoxAnswer& answer) = 0;
    virtual void warpMouse(int x, int y) = 0;
    virtual void showCursor(bool show) = 0;
    virtual void raise() = 0;
    virtual void setWindowed(bool windowed) = 0;
    // The window system's clipboard; only a window session has one.
    virtual bool setClipboardText(const char*) { return false; }
    virtual bool getClipboardText(std::string& text) {
        text.clear();
        return false;
    }
};

// The running backend; starts the platform on first use.
Backend& backend();
std::unique_ptr<Backend> makeHeadlessBackend();
// The headless backend's answer to closeWindowOnSignals.
void closeOnSignals();
// Null when SDL2 cannot open a display.
std::unique_ptr<Backend> makeSdlBackend();

// Queue access for backends.
void queueEvent(const Event& event);
// Polls the single-instance socket (raises the window on a request).
void serviceSingleInstance();
// Tear-down at shut-down: display state, the window record and the queued events.
void resetDisplay();
void resetWindow();
void resetEvents();

} // namespace platform::detail
