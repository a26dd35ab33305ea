#pragma once

#include "core/path/triangle_tests.h"
