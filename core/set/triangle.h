#pragma once

#include "core/path/triangle.h"
