// What the network game needs of subsystems still being built: the toolkit's boxes and status line, the
// screen pump, and the mission's heroes. Each stand-in says "[seam]" in its trace; the issues that build
// those subsystems replace them.
#pragma once

#include "core/game/player_controls.h"

// The toolkit's error box and status line.
void seamNetShowError(const char* text);
void seamNetShowStatus(const char* text);
// One flip of the screen with the message pump; false when the player pressed Esc.
bool seamNetPump();
// The control record of the mission's hero of player `index` (heroes are made one per player in order).
void seamNetSetHeroControls(int index, const SHeroControls& controls);
// The local hero's control record, used while not in a network game.
SHeroControls* seamNetLocalHeroControls();
// The game object's hero kind and per-player game setting.
int seamNetHeroKind();
int seamNetGameSetting();
