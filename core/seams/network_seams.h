// What the network game needs of subsystems still being built: the mission's heroes. Each stand-in says
// "[seam]" in its trace; the issues that build those subsystems replace them.
#pragma once

#include "core/game/player_controls.h"

// The control record of the mission's hero of player `index` (heroes are made one per player in order).
void seamNetSetHeroControls(int index, const SHeroControls& controls);
// The local hero's control record, used while not in a network game.
SHeroControls* seamNetLocalHeroControls();
// The game object's hero kind and per-player game setting.
int seamNetHeroKind();
int seamNetGameSetting();
