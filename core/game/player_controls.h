// The per-pass input state the player controls keep (core/game/player_controls.cpp); the control record
// they fill is core/character/hero_controls.h.
#pragma once

#include "core/character/hero_controls.h"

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
