/*
 * Answers -1 for every rectangle; callers compare the value, since -1 used as a condition is true.
 */
#include "core/seams/shadow_light_seam.h"

int seamShadowLightRectLit(int, int, int, int) {
    return -1;
}
