// The control record through which a hero is steered and which a network game sends to its peers, and
// the per-pass input state the player controls keep (core/game/player_controls.cpp).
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

// 1 while the local hero's weapon-selection keys do nothing: a CRook raising or holding his flashlight.
int weaponKeysLocked();

// The previous mouse-button bits seen by the last control pass.
extern int gPreviousMouseButtons;

// The Mouse scheme's own state.
struct SMouseWalkState {
    float target[3] = {};
    int walking = 0, running = 0;
    void* targetActor = nullptr;
    float stuckTime = 0.0f;
    float lastHeroPosition[3] = {};
    int heldButtons = 0;
    int setChanged = 0; // set by the mission's set change; the next Mouse pass stops walking
};
extern SMouseWalkState gMouseWalk;

// The Mouse scheme's mouse point in the 640 x 480 camera view: above 480 lines the screen point is
// scaled down by 480 / height, then kept 2 pixels inside the view's edges.
void mouseSchemePoint(int x, int y, int screenWidth, int screenHeight, int& viewX, int& viewY);
