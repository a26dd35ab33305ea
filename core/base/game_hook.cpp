/*
 * Gives the hook pointer a do-nothing target, so readers need no null check.
 */
#include "core/base/game_hook.h"

namespace {
CGameHook gDefaultGameHook;
} // namespace

CGameHook* gGameHook = &gDefaultGameHook;
