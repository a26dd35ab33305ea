// Debug slew: the local hero flown freely through the set with the numeric keypad while the world
// stands still.
#pragma once

#include "core/math/vector.h"

struct SSlew {
    CVector position{0.0f, 0.0f, 0.0f};
    float pitch = 0.0f, heading = 0.0f, bank = 0.0f; // radians
};

void initSlew(SSlew& slew);
// Moves the record by the held keys over gGame.frameTime.
void applySlewKeys(SSlew& slew);
