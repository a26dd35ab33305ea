// The train ground: on a set played aboard a moving train, the wrapping terrain gGround scrolls past the
// carriage at constant speed; the simulation advances the scroll and the set draws the terrain with the
// camera moved along the track by it.
#pragma once

#include "core/math/vector.h"

#include <cstdint>

constexpr int32_t kTrainGroundWrap = 1 << 27; // fixed units (x 256)
constexpr int32_t kTrainGroundSpeed = 25200;  // fixed units per second
constexpr int32_t kTrainGroundEyeX = 264192;  // 1032 world units

struct STrainGround {
    int32_t scrollOffset = 0; // world units x 256
    int32_t trainGroundActive = 0;
};
extern STrainGround gTrainGround;

// Loads the terrain of "junk.jnk" and starts the scroll at 0.
void initTrainGround();
// Releases the terrain; the ground is no longer drawn.
void clearTrainGround();
// Per frame: frameTicks is the frame step in 1/65536 s.
void scrollTrainGround(int32_t frameTicks);
// The velocity (world units per second) at which the passing ground carries what is left loose in a
// travelling set: the scroll's speed along +z while the train ground is active, else none.
CVector trainGroundVelocity();
// Draws the terrain when active; the pass does not change what is drawn. The camera is left as found.
void drawTrainGround(int pass);
