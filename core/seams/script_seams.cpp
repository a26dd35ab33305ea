/*
 * Turns script requests for cameras, light filters and hero controls into fixed trace lines,
 * leaving the arguments out of the text.
 */
#include "core/seams/script_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
void trace(const char* what) {
    char line[160];
    // The line holds 160 bytes with its terminator, so a longer message would lose its end and the
    // newline.
    std::snprintf(line, sizeof line, "[seam] script: %s\n", what);
    platform::debugOutput(line);
}
} // namespace

void seamScriptCancelCameraHold() {
    trace("director: cancel camera hold");
}
void seamScriptEnableCamera(const char*, int) {
    trace("set: enable camera");
}
void seamScriptEnableCameraGroup(int, int) {
    trace("set: enable camera group");
}
int seamScriptSetCameraGroup(const char*, int) {
    trace("set: camera group by pattern");
    return 0;
}
void seamScriptAddLightFilter(const char*, const char*, float) {
    trace("set: add light filter");
}
void seamScriptSetWeaponDrawn(CVantorActor*, int) {
    trace("hero: weapon drawn");
}
void seamScriptSetHeroButton(CVantorActor*, int, int) {
    trace("hero: control button");
}
