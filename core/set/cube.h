#pragma once

#include "core/path/cube.h"
