// Start and stop of the platform layer: picks the backend once (SDL2 window or headless) for the process.
#pragma once

namespace platform {

enum class BackendKind { None, Sdl, Headless };

// Chooses and starts the backend: headless when MORVALE_HEADLESS=1 or when no display can be opened,
// SDL2 otherwise (MORVALE_HEADLESS=0 asks for SDL2 and fails when it cannot start). Main thread only.
// Calling it again while started does nothing. Returns false only when no backend could start.
bool initPlatform();
// Closes the window and every display object; the layer may be started again afterwards, with the same
// backend (it lives as long as the process), or with SDL2 when MORVALE_HEADLESS=0 asks for it where the
// backend was headless (the old backend stays allocated).
void shutdownPlatform();
BackendKind activeBackend();
// The game's entry, once started: SIGTERM and SIGINT ask the window to close, as the window system's
// close would (an SDL2 session already does so by itself). Test programs leave the signals alone.
void closeWindowOnSignals();

} // namespace platform
