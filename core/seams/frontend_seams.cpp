#include "core/seams/frontend_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
// Traced once per name, so the menus' every-pass calls do not flood the log.
void traceOnce(const char* what, bool& done) {
    if (done) return;
    done = true;
    char line[256];
    std::snprintf(line, sizeof line, "[seam] %s\n", what);
    platform::debugOutput(line);
}
} // namespace

void seamSetFogOverride(int, int, int, int) {
    static bool done = false;
    traceOnce("CVantorSet fog override", done);
}

void seamSetFogOverrideDistance(int) {
    static bool done = false;
    traceOnce("CVantorSet fog override distance", done);
}
