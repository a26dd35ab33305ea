// The one program window: open, close, cursor, mouse placement, screen-saver refusal, single instance.
#pragma once

namespace platform {

struct Window; // opaque; at most one exists

// Opens the borderless window with the title; it takes its size from the display mode (see display.h).
// Keeps the screen saver and monitor power-off away while open. Returns null when it cannot be created.
// In headless mode a window object exists but nothing is shown. Main thread only.
Window* openWindow(const char* title);
// Closes the window and queues a Destroyed event.
void closeWindow(Window* window);
Window* currentWindow();

// Shows the frame in a window of the frame's size times the scale instead of on the full screen.
void setWindowed(bool windowed);

void showSystemCursor(bool show);
// Moves the pointer to (x, y) in frame pixels.
void warpMouse(int x, int y);
// Brings the window to the top, restored when minimised, and gives it the focus.
void raiseWindow(Window* window);

// The single-instance test. The first process to claim `name` (per user) gets true and from then on
// answers "come forward" requests by raising its window (during pollEvent). A later process gets false
// after it has sent the first one such a request. The claim ends with the process or releaseInstance().
bool claimSingleInstance(const char* name);
void releaseInstance();
// How many come-forward requests this process has answered (for tests).
int comeForwardRequests();

} // namespace platform
