// The frame clock every layer reads: the current frame step, which the game loop publishes each frame.
#pragma once

// The current frame step in 1/65536 s, published by CGame::updateFrameTimer and slamDT.
extern int gFrameTicks;
