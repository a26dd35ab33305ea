// The one view camera the set points at its cameras.
#pragma once

#include "core/camera/light_buffer.h" // CVantorCamera, CVantorLight

#include <cstdint>

// The one camera that renders every view.
extern CVantorCamera gSetViewCamera;
