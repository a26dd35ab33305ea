/*
 * Leaves painting, input flushing and 2D drawing empty; only the screen flip acts, by pumping the
 * window messages.
 */
#include "core/seams/display_seam.h"

#include "wincore/window.h"

void seamVideoPaint() {}
void seamVideoRestore() {}
void seamVideoMinimize() {}
void seamFlushInput() {}
void seamShutdown2D() {}
void seamFlipScreen() {
    pumpMessages();
}
void seamDrawCharColored(int, int, char, int) {}
void seamDrawLine(int, int, int, int, int) {}
void seamPlotClippedPixel(int, int, int) {}
