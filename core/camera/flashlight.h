// The flashlight: the 256 x 256 shadow-map light that the hero's lamps, the sight lights and the muzzle
// flashes aim each frame.
#pragma once

#include "core/camera/light_buffer.h"

extern CVantorLight gFlashlightLight;
