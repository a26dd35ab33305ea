// The loading indicator moved to core/set/loading_indicator.h, beside the set that steps it.
#pragma once

#include "core/set/loading_indicator.h"
