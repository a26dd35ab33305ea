#pragma once

#include "core/set/collision_type.h"
