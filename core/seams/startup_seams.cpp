/*
 * Writes one debug line per call; the buffer holds 511 characters, so a longer line loses its end,
 * newline included.
 */
#include "core/seams/startup_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
void trace(const char* what) {
    char line[512];
    std::snprintf(line, sizeof line, "[seam] %s\n", what);
    platform::debugOutput(line);
}
} // namespace

void seamResetPuzzles() {
    trace("resetPuzzles");
}
