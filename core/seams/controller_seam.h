// Stand-ins for the game controllers' idle timers, which do not exist yet; the controller issue
// replaces the bodies.
#pragma once

void seamResetKeyboardIdleTime();
void seamResetMouseIdleTime();
