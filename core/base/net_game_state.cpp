/*
 * Answers from a default state in mode none; server and client both count as networked.
 */
#include "core/base/net_game_state.h"

namespace {
CNetGameState gDefaultNetGameState;
} // namespace

CNetGameState* gNetGameState = &gDefaultNetGameState;

bool inNetworkGame() {
    return gNetGameState->mode != CNetGameState::kModeNone;
}
