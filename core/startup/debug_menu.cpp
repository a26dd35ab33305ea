/*
 * Runs a blocking text menu that is redrawn in full after each key, plays a mission or shows a
 * heap report, and returns on Escape or once the window has gone.
 */
#include "core/seams/startup_seams.h"
#include "core/startup/startup.h"
#include "wincore/input.h"
#include "wincore/window.h"

void debugEditorMenu() {
    seamFlushInput2D();
    for (;;) {
        seamClearFrameBuffer();
        seamDrawString2D("Morvale(R) Debug/editor Menu", 0, 0);
        seamDrawString2D("1. Play a mission", 0, 22);
        seamDrawString2D("Z. Display memory usage info", 0, 187);
        seamPresentFrame();
        seamFlushInput2D();
        int c = waitForTypedKey();
        // Folds letters to upper case, so z and Z pick the same entry.
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (c == '1') {
            seamPlayMission(0);
        } else if (c == 'Z') {
            char report[512];
            seamGetHeapReport(report, sizeof report);
            seamShowMessage(report);
        } else if (c == 27) {
            seamFlushInput2D();
            return;
        } else if (c == 0 && gQuitRequested) {
            return; // the window is gone: nothing more can be typed
        }
    }
}
