#include "core/game/game.h"

CGame gGame;
