// The network game's mode that the game's classes read (whether this machine serves, joins or plays
// alone). The network game (gNetGame, core/net/net_game.h) is this state with its players, sockets and
// frame history around it and lends itself at static initialisation; before that, and in a program
// without the network game, a state of its own answers that no network game runs.
#pragma once

class CNetGameState {
  public:
    enum : int { kModeNone = 0, kModeServer = 1, kModeClient = 2 };

    int mode = kModeNone;
};

extern CNetGameState* gNetGameState;

// Whether a network game runs: this machine serves or joins one.
bool inNetworkGame();
