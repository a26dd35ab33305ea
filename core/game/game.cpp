#include "core/game/game.h"

#include "core/math/random.h"
#include "engine/toolkit/strlist.h"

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

