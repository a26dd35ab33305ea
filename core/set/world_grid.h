#pragma once

#include "core/path/world_grid.h"
