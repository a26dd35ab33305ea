// The screen list, the active screen and the per-step dispatch of mouse buttons.
#include "core/puzzle/puzzle.h"

#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/puzzle/audio_rec_puzzle.h"
#include "core/puzzle/example_puzzle.h"
#include "wincore/input.h"

#include <strings.h>

namespace {
CPuzzle* gPuzzles[CPuzzle::kMaxPuzzles];
int gPuzzleCount = 0;
CPuzzle* gActivePuzzle = nullptr;
int gRecordedButtons = 0; // the mouse buttons as last reported to the active screen
} // namespace

// The pointer bitmaps, then the screens in registration order ("example" is 0, "audioRec" 1). They live in
// this file so that their order is the order of definition and the list is linked wherever the functions
// below are.
CAlphaBitmap gPuzzlePointers[4];
int gPuzzleDragAnchor = -1;
CExamplePuzzle gExamplePuzzle;
CAudioRecPuzzle gAudioRecPuzzle;

CPuzzle::CPuzzle(const char* registeredName) {
    if (gPuzzleCount >= kMaxPuzzles)
        fatalError("Too many puzzle screens: no room for '%s' (at most %d)", registeredName, kMaxPuzzles);
    gPuzzles[gPuzzleCount++] = this;
}

void CPuzzle::activate(CPuzzle* screen, int open) {
    if (open) {
        gActivePuzzle = screen;
        gRecordedButtons = gMouseButtons;
    } else {
        gActivePuzzle = nullptr;
    }
    screen->setOpen(open);
    gGameState->clearControls();
}

CPuzzle* CPuzzle::active() {
    return gActivePuzzle;
}

int puzzleCount() {
    return gPuzzleCount;
}

CPuzzle* puzzleAt(int index) {
    return index >= 0 && index < gPuzzleCount ? gPuzzles[index] : nullptr;
}

CPuzzle* findPuzzle(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < gPuzzleCount; ++i)
        if (strcasecmp(gPuzzles[i]->getName(), name) == 0) return gPuzzles[i];
    return nullptr;
}

void resetPuzzles() {
    for (int i = 0; i < gPuzzleCount; ++i)
        gPuzzles[i]->reset();
}

void closeActivePuzzle() {
    if (gActivePuzzle) CPuzzle::activate(gActivePuzzle, 0);
}

void closePuzzles() {
    closeActivePuzzle();
    for (int i = 0; i < gPuzzleCount; ++i)
        gPuzzles[i]->afterClose();
}

void updateActivePuzzle() {
    for (int button = 0; button < 3 && gActivePuzzle; ++button) {
        const int bit = 1 << button;
        if ((gMouseButtons & bit) == (gRecordedButtons & bit)) continue;
        gRecordedButtons = gMouseButtons;
        CPuzzle* screen = gActivePuzzle;
        screen->mouse(gMouseX, gMouseY, button, (gMouseButtons & bit) != 0);
        if (gActivePuzzle != screen) return; // the screen closed (or replaced) itself: the step ends
    }
    if (gActivePuzzle) gActivePuzzle->update(gGameState->frameTime);
}

int openPuzzleByName(const char* name) {
    CPuzzle* screen = findPuzzle(name);
    if (!screen) return 0;
    closeActivePuzzle();
    CPuzzle::activate(screen, 1);
    return 1;
}

void truncatePuzzleList(int count) {
    if (count >= 0 && count < gPuzzleCount) gPuzzleCount = count;
}
