#include "core/game/game.h"

#include "core/game/game_loop_local.h"
#include "core/math/random.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "shape/strlist.h"

// Built in this order, one translation unit: the game, the network menu.
CGame gGame;
// The layers below the game read its state from here on.
[[maybe_unused]] static const bool gGameStateLent = (gGameState = &gGame, true);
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
