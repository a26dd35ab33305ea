/*
 * Holds the shared frame step, zero until one is published.
 */
#include "core/base/frame_clock.h"

int gFrameTicks = 0;
