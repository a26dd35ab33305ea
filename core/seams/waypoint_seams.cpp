/*
 * Counts requested lines without consulting gWayPointLinesOn, so callers test the switch
 * themselves.
 */
#include "core/seams/waypoint_seams.h"

int gWayPointLinesOn = 0;

namespace {
int lines = 0;
} // namespace

void waypointDrawDebugLine(const CVector&, const CVector&) {
    ++lines;
}
int waypointDebugLineCount() {
    return lines;
}
