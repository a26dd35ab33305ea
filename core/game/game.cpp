#include "core/game/game.h"

#include "core/game/game_loop_local.h"
#include "core/math/random.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "shape/strlist.h"

// Built in this order, one translation unit: the flashlight, the game, the network menu.
CVantorLight gFlashlightLight(256, 256);
CGame gGame;
CPickList gNetMenu;
int netMenuOpen = 0;
char lastFileName[256] = {};
SSavedLightStates gSavedLightStates;
uint8_t gPreviousKeyDown[kKeyCodeCount] = {};
const C3DSCamera* gLastControlCamera = nullptr;
char gTypedHistory[kTypedHistorySize] = {};
SMovieRecorder gMovieRecorder;
SScreenTransition gScreenTransition;
int gTimingStartTick = 0;

// The fade starts from 0 to 1 over 5 s, black, without texture, inactive (the initialisers above).
CGame::CGame() {
    setDefaultKeys();
}

void CGame::setHeadView(int on) {
    if (headView == on) return;
    headView = on;
    if (!on) headViewClosed();
}

void CGame::setHeadView2(int on) {
    if (monsterVision == on) return;
    monsterVision = on;
    if (!on) headViewClosed();
}

// A full pass of the director for the script's focus; a kept camera shows its backdrop again (a set
// showing no camera has none to show).
void CGame::headViewClosed() {
    const int switched = gSet->chooseCamera(focusActor(), 1);
    gScript.focusChanged = 0;
    if (!switched && gSet->currentCamera >= 0) gSet->refreshCameraView();
}

// The random numbers take the seeded generator while the simulation step runs.
[[maybe_unused]] static const bool gSimulationRunningLent = [] {
    gSimulationRunning = [] { return gGame.inSimulate != 0; };
    return true;
}();
