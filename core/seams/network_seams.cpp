#include "core/seams/network_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
SHeroControls gStandInControls[2];
SHeroControls gStandInLocal;
} // namespace

void seamNetShowError(const char* text) {
    char line[400];
    std::snprintf(line, sizeof line, "[seam] network error box: %s", text);
    platform::debugOutput(line);
}

void seamNetShowStatus(const char* text) {
    char line[400];
    std::snprintf(line, sizeof line, "[seam] network status: %s", text);
    platform::debugOutput(line);
}

bool seamNetPump() {
    return true;
}

void seamNetSetHeroControls(int index, const SHeroControls& controls) {
    if (index >= 0 && index < 2) gStandInControls[index] = controls;
}

SHeroControls* seamNetLocalHeroControls() {
    return &gStandInLocal;
}
int seamNetHeroKind() {
    return 0;
}
int seamNetGameSetting() {
    return 0;
}
