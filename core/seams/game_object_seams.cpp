/*
 * Prints a "[seam]" line to the debug output for each camera request and changes no view, so the
 * choice answers 0.
 */
#include "core/seams/game_object_seams.h"

#include "platform/system.h"

#include <string>

namespace {
void trace(const std::string& what) {
    platform::debugOutput(("[seam] " + what + "\n").c_str());
}
} // namespace

int seamChooseCameraForFocus(int mode) {
    trace("CVantorSet::chooseCamera (focus actor, " + std::to_string(mode) + ")");
    return 0;
}

void seamRefreshCameraView() {
    trace("CVantorSet current camera view again");
}
