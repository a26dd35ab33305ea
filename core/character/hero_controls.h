// The control record through which a hero is steered and which a network game sends to its peers.
#pragma once

#include <cstdint>

// Ints are 1 while held (forward, back, run, fire) or 1 in the one pass in which the key went down.
struct SPlayerControls {
    int32_t forward = 0, back = 0, run = 0, fire = 0;
    int32_t useItem = 0, light = 0, draw = 0;
    int32_t reserved = 0; // not written by the control schemes
    int32_t spare = 0;
    float strafe = 0.0f; // -1 left .. 1 right
    float turn = 0.0f;   // -0.25 left .. 0.25 right
    float pitch = 0.0f;  // -0.25 up .. 0.25 down
    int32_t drop = 0;
};
static_assert(sizeof(SPlayerControls) == 52, "the control record travels in network packets");
using SHeroControls = SPlayerControls;
