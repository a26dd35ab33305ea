/*
 * Gives the keyboard and mouse idle-time resets empty bodies.
 */
#include "core/seams/controller_seam.h"

void seamResetKeyboardIdleTime() {}
void seamResetMouseIdleTime() {}
