/*
 * Stores control records for players 0 and 1, ignoring other indices, and hands out one shared
 * local record that callers can change in place.
 */
#include "core/seams/network_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
SHeroControls gStandInControls[2];
SHeroControls gStandInLocal;
} // namespace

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
