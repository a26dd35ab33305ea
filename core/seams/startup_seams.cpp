#include "core/seams/startup_seams.h"

#include "core/sound/sound.h"
#include "core/startup/startup.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "platform/system.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstdio>

namespace {
void trace(const char* what) {
    char line[512];
    std::snprintf(line, sizeof line, "[seam] %s\n", what);
    platform::debugOutput(line);
}

} // namespace

void seamMakeSpotFilters() {
    trace("spot filters");
}
void seamLoadCursors() {
    trace("CMouse::loadCursors");
}
void seamMouseShutdown() {
    trace("CMouse::shutdown");
}
void seamResetPuzzles() {
    trace("resetPuzzles");
}

void seamTitleMenu() {
    trace("titleMenu");
    gSound.startMenuMusic(); // the front end plays the menu music
    for (;;) {
        flipScreen();
        if (!typedKeyAvailable()) {
            if (gQuitRequested) return;
            platform::sleepMilliseconds(10);
            continue;
        }
        const int c = waitForTypedKey();
        if (c == 27) return;
        if (c == 4 || c == 12) debugEditorMenu(); // Ctrl+D, Ctrl+L
    }
}

void seamCalibrateMonitor() {
    trace("calibrateMonitor");
}
