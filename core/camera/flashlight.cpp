/*
 * Creates the single shared 256 x 256 light during static initialisation.
 */
#include "core/camera/flashlight.h"

CVantorLight gFlashlightLight(256, 256);
