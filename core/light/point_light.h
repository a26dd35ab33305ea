#pragma once

#include "core/camera/point_light.h"
