// The one view camera: the set points it at its current camera; whatever draws into or picks from the
// current view reads it. Main thread only.
#pragma once

#include "core/camera/light_buffer.h" // CVantorCamera

extern CVantorCamera gSetViewCamera;
