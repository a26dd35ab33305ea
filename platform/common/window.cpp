/*
 * Keeps the process's single window as one static object and an open flag: openWindow sets the
 * flag only once the backend has succeeded, and closeWindow and raiseWindow ignore a closed window
 * or a foreign pointer.
 */
#include "platform/window.h"

#include "platform/common/backend.h"

namespace platform {
struct Window {
    int unused = 0;
};

namespace {
Window gWindow;
bool gWindowOpen = false;
} // namespace

Window* openWindow(const char* title) {
    if (gWindowOpen) return &gWindow;
    if (!detail::backend().openWindow(title ? title : "")) return nullptr;
    gWindowOpen = true;
    return &gWindow;
}

void closeWindow(Window* window) {
    if (window != &gWindow || !gWindowOpen) return;
    detail::backend().closeWindow();
    gWindowOpen = false;
    Event destroyed;
    destroyed.type = EventType::Destroyed;
    detail::queueEvent(destroyed);
}

Window* currentWindow() {
    return gWindowOpen ? &gWindow : nullptr;
}

void setWindowed(bool windowed) {
    detail::backend().setWindowed(windowed);
}
void showSystemCursor(bool show) {
    detail::backend().showCursor(show);
}
void warpMouse(int x, int y) {
    detail::backend().warpMouse(x, y);
}

void raiseWindow(Window* window) {
    if (window == &gWindow && gWindowOpen) detail::backend().raise();
}

namespace detail {
// Queues no Destroyed event and leaves the backend alone; shutdownPlatform has already closed the
// backend's window by then.
void resetWindow() {
    gWindowOpen = false;
}
} // namespace detail

} // namespace platform
