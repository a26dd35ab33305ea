// Stand-ins for the game loop's calls into subsystems not built yet (see the header).
#include "core/seams/game_loop_seams.h"

LoopSeamTrace gLoopSeamTrace = nullptr;

namespace {
// Passes the caller's name to the installed hook; while gLoopSeamTrace is null the functions below
// run silently.
void trace(const char* name) {
    if (gLoopSeamTrace) gLoopSeamTrace(name);
}
} // namespace

void seamSelectRendererCard() {
    trace("seamSelectRendererCard");
}

// Returns a string literal, so the text stays valid for the whole run and must not be freed.
const char* seamHeapReportLine() {
    trace("seamHeapReportLine");
    return "Heap: (no report)";
}



void seamDrawSoundList(int, int) {
    trace("seamDrawSoundList");
}

void seamDrawHeapReport(int) {
    trace("seamDrawHeapReport");
}


// The float pointer is not read, so null does no harm here.
void seamDrawFadeQuad(int, float, const float*) {
    trace("seamDrawFadeQuad");
}






void seamGiveHeroWeapons() {
    trace("seamGiveHeroWeapons");
}






void seamScaleHeads(float) {
    trace("seamScaleHeads");
}

void seamHeroPlaceUnderMouse(int, int) {
    trace("seamHeroPlaceUnderMouse");
}
