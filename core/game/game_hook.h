// The game hook's switches moved to core/base/game_hook.h; the flow's hook (its banner and pick list) is
// core/game/game_hook.cpp.
#pragma once

#include "core/base/game_hook.h"
