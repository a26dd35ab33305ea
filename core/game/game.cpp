#include "core/game/game.h"

CGame gGame;

// The fade starts from 0 to 1 over 5 s, black, without texture, inactive (the initialisers above).
CGame::CGame() {
    setDefaultKeys();
}
